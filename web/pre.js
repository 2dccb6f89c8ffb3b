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

// The customer models and the level kits are not in the preloaded data: each is a file
// of the game's file system that fills itself from the site the first time the game
// reads it (only the customer a scene draws is read, and a kit only when its level is
// built), so the first frame waits for one model, not fifteen.
// The game reads files synchronously, so that first read is a synchronous request;
// the others are fetched in the background once the game has drawn (fetchRest), and
// a page run offline fills them from the service worker's cache of this build first.
Module.preRun.push(function () {
  const site = Module.salonSite;
  const models = site ? site.models.concat(site.later || []) : [];
  if (!models.length) return;
  const files = [];
  function fill(file, bytes) {
    file.bytes = bytes;
    if (Module.onModelLoaded) Module.onModelLoaded(file.url, bytes.length);
  }
  function readNow(file) {
    Module.salonModels.readsNow.push(file.url);
    const request = new XMLHttpRequest();
    request.open("GET", file.url, false);
    request.overrideMimeType("text/plain; charset=x-user-defined");  // bytes as they are
    try {
      request.send(null);
    } catch (e) {
      console.error("models: " + file.url + " cannot be loaded: " + e);
      return new Uint8Array(0);  // not kept: the next read asks again
    }
    if (request.status !== 200) {
      console.error("models: " + file.url + " cannot be loaded: status " + request.status);
      return new Uint8Array(0);
    }
    const text = request.responseText;
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
    fill(file, bytes);
    return bytes;
  }
  for (const model of models) {
    const slash = model.path.lastIndexOf("/");
    FS.mkdirTree(model.path.substring(0, slash));
    const node = FS.createFile(model.path.substring(0, slash), model.path.substring(slash + 1), null, true, false);
    const file = { url: model.url, bytes: null };
    const bytes = () => file.bytes || readNow(file);
    // MEMFS reads a file's contents and size from these two fields.
    Object.defineProperty(node, "contents", { get: bytes, set: value => { file.bytes = value; }, configurable: true });
    Object.defineProperty(node, "usedBytes", { get: () => bytes().length, set: () => {}, configurable: true });
    files.push(file);
  }
  // The first customer, which the page fetched beside the game's code: the game starts
  // once it is in (or has failed, and is then read when needed).
  const first = Module.salonFirstModel && files.find(f => f.url === Module.salonFirstModel.url);
  if (first) {
    addRunDependency("salon-first-model");
    Module.salonFirstModel.bytes.then(bytes => { if (!first.bytes) fill(first, bytes); })
      .catch(e => console.warn("models: " + first.url + " not fetched ahead: " + e.message))
      .finally(() => removeRunDependency("salon-first-model"));
  }
  let fetching = false;
  Module.salonModels = {
    files: files,
    readsNow: [],  // the models the game had to wait for, in the order it read them
    fetchRest: async function () {
      if (fetching) return;
      fetching = true;
      for (const file of files) {  // one at a time: the game's frames come first
        if (file.bytes) continue;
        try {
          const response = await fetch(file.url);
          if (!response.ok) throw new Error("status " + response.status);
          const bytes = new Uint8Array(await response.arrayBuffer());
          if (!file.bytes) fill(file, bytes);
        } catch (e) {
          console.warn("models: " + file.url + " not fetched ahead: " + e.message);
        }
      }
    },
  };
  // Offline (or simply kept): this build's cached models, before main.
  if (typeof caches === "undefined" || !navigator.serviceWorker || !navigator.serviceWorker.controller) return;
  addRunDependency("salon-models");
  const kept = "salon-" + site.version;
  caches.has(kept).then(async has => {
    if (!has) return;
    const cache = await caches.open(kept);
    for (const file of files) {
      const kept = await cache.match(file.url);
      if (kept && !file.bytes) fill(file, new Uint8Array(await kept.arrayBuffer()));
    }
  }).catch(e => console.warn("models: the kept models cannot be read: " + e))
    .finally(() => removeRunDependency("salon-models"));
});
