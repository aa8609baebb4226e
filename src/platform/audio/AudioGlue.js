// Linked into the web build with the audio layer: SDL's Web Audio backend calls these two
// functions of emscripten's library, which a page built from SDL's own sources does not pull
// in by itself.
mergeInto(LibraryManager.library, {
  qr_audio_glue__deps: ['$autoResumeAudioContext', '$dynCall'],
  qr_audio_glue: function() {},
});
