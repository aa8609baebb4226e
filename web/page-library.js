// C functions the game calls on its page (linked with --js-library).
mergeInto(LibraryManager.library, {
  // autoResumeAudioContext and dynCall: what the EM_ASM code of SDL2 built from its own
  // sources calls (emscripten's SDL2 port would pull them in).
  qr_page_persist__deps: ['$FS', '$autoResumeAudioContext', '$dynCall'],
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
  // Four floats at out: the page's safe-area insets (left, top, right, bottom) in page pixels.
  qr_page_safe_area: function (out) {
    var insets = Module.qrPage.insets;
    for (var i = 0; i < 4; i++) HEAPF32[(out >> 2) + i] = insets[i];
  },
  qr_page_finished: function (exitCode) {
    Module.qrPage.finished(exitCode);
  },
});
