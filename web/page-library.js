// C functions the game calls on its page (linked with --js-library).
mergeInto(LibraryManager.library, {
  qr_page_persist__deps: ['$FS'],
  qr_page_persist: function () {
    Module.qrPage.persist();
  },
  qr_page_read_only: function () {
    return Module.qrPage.readOnly ? 1 : 0;
  },
  qr_page_show_text: function (text, isError) {
    Module.qrPage.showText(UTF8ToString(text), !!isError);
  },
  qr_page_frame: function (milliseconds, loadedScene) {
    Module.qrPage.frame(milliseconds, loadedScene);
  },
  qr_page_finished: function (exitCode) {
    Module.qrPage.finished(exitCode);
  },
});
