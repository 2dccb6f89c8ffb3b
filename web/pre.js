// Runs before the game's main: mounts the durable storage (emscripten's IDBFS) at
// /persistent and loads it from the page's IndexedDB, so the game finds the files a
// previous visit of this browser saved. Module.salonStorage.persist() copies what
// changed back; the game runs no frame while a copy is in flight
// (platform/storage/web_storage.h).
//
// Every tab of the game in one browser shares that IndexedDB, and each would copy its
// own files over the others'. So the storage is one tab's at a time: the tab holds the
// Web Lock "salon-data" for its whole life, and a tab that finds it taken loads nothing
// and starts nothing; it tells the player the game is open in another tab, and starts
// by itself once that tab has gone (the lock is freed when its page closes).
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
    ms: 0,  // spent saving, all told
    // "waiting" for the lock, "held", "elsewhere" (another tab has it), or "unlocked"
    // (a browser without Web Locks: the storage is shared as before).
    lock: "waiting",
    persist: function () {
      if (storage.lock !== "held" && storage.lock !== "unlocked") return;  // never another tab's files
      if (storage.busy) {
        storage.again = true;  // what is written meanwhile goes with the next copy
        return;
      }
      storage.busy = true;
      const start = performance.now();
      FS.syncfs(false, function (err) {
        storage.ms += performance.now() - start;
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

  function load(lock) {
    storage.lock = lock;
    if (Module.onStorageLock) Module.onStorageLock(lock);
    FS.syncfs(true, function (err) {
      if (err) console.error("storage: the saved files could not be read: " + err);
      removeRunDependency("salon-storage");
    });
  }
  // Held until the page goes: the promise given back to the lock never settles.
  const forever = () => new Promise(function () {});
  const locks = typeof navigator !== "undefined" && navigator.locks;
  if (!locks) {
    console.warn("storage: this browser has no Web Locks; two tabs of the game would share its storage");
    load("unlocked");
    return;
  }
  locks.request("salon-data", { ifAvailable: true }, function (lock) {
    if (lock) {
      load("held");
      return forever();
    }
    storage.lock = "elsewhere";
    if (Module.onStorageLock) Module.onStorageLock("elsewhere");
    locks.request("salon-data", function () {
      load("held");
      return forever();
    });
  });
});
