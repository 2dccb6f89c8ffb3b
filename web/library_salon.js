// Page functions the game links as C functions (--js-library).
mergeInto(LibraryManager.library, {
  // SDL's audio calls these without naming them to the linker; the video backend calls
  // this once so that they are kept.
  salon_keep_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  salon_keep_sdl_helpers: function () {},

  // A run that records (?record=NAME) offers its file: Module.saveRecording() downloads
  // what has been written so far (every line is whole: the game writes line by line).
  salon_offer_recording: function (path) {
    const file = UTF8ToString(path);
    Module.saveRecording = function () {
      const url = URL.createObjectURL(new Blob([FS.readFile(file)], { type: "text/plain" }));
      const link = document.createElement("a");
      link.href = url;
      link.download = file.split("/").pop() || "salon.rec";
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(url); }, 0);
    };
    if (Module.onRecording) Module.onRecording(file);
  },
});
