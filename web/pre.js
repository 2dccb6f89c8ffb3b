// Runs before the game's main: mounts the durable storage (emscripten's IDBFS) at
// /persistent and loads it from the page's IndexedDB, so the game finds the files a
// previous visit of this browser saved. Module.salonStorage.persist() copies what
// changed back; the game runs no frame while a copy is in flight
// (platform/storage/web_storage.h).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const root = "/persistent";
  FS.mkdir(root);
  FS.mount(IDBFS, {}, root);
  const storage = {
    busy: false,
    again: false,
    saved: 0,
    failed: 0,
    persist: function () {
      if (storage.busy) {
        storage.again = true;  // what is written meanwhile goes with the next copy
        return;
      }
      storage.busy = true;
      FS.syncfs(false, function (err) {
        if (err) {
          storage.failed++;
          console.error("storage: the files could not be saved in this browser: " + err);
        } else {
          storage.saved++;
        }
        storage.busy = false;
        if (storage.again) {
          storage.again = false;
          storage.persist();
        }
      });
    },
  };
  Module.salonStorage = storage;
  addRunDependency("salon-storage");
  FS.syncfs(true, function (err) {
    if (err) console.error("storage: the saved files could not be read: " + err);
    removeRunDependency("salon-storage");
  });
});
