// Page functions the game links as C functions (--js-library).
mergeInto(LibraryManager.library, {
  // SDL's audio calls these without naming them to the linker; the video backend calls
  // this once so that they are kept.
  salon_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  salon_keep_sdl_helpers: function () {},
});
