// The game's service worker (VERSION and FILES, name -> SHA-256, are stamped above by
// web/make_site.py). It keeps one build's files in one cache, "salon-" + VERSION, and
// answers the page's requests for them from that cache only, so the game plays offline
// and never mixes files of two builds:
// - install downloads every file afresh, checks it against its hash and fails whole on
//   any miss (a host half way through a deployment): the old build stays as it was;
// - a newer build waits until a page asks it to take over (at its start, before it
//   loads anything, with no other window of the site open), then drops every other
//   build's cache;
// - its answers carry the cross-origin isolation headers, so the game's threads run
//   on a host that does not send them;
// - anything not in FILES (the connectivity probe above all) goes to the network, never
//   to a cache. The saved game lives in IndexedDB, which none of this touches.
const CACHE = "salon-" + VERSION;
const SCOPE = new URL(self.registration.scope).pathname;

async function sha256(buffer) {
  const bytes = new Uint8Array(await crypto.subtle.digest("SHA-256", buffer));
  return Array.from(bytes, b => b.toString(16).padStart(2, "0")).join("");
}

async function download(cache, name) {
  const response = await fetch(new Request(name, { cache: "no-cache" }));
  if (!response.ok) throw new Error(name + ": status " + response.status);
  const body = await response.arrayBuffer();
  if ((await sha256(body)) !== FILES[name]) throw new Error(name + ": not the file of build " + VERSION);
  const headers = new Headers({ "Content-Type": response.headers.get("Content-Type") || "application/octet-stream" });
  await cache.put(name, new Response(body, { status: 200, headers: headers }));
}

self.addEventListener("install", event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      await Promise.all(Object.keys(FILES).map(name => download(cache, name)));
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
  })());
});

self.addEventListener("activate", event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("salon-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// A page starting asks a waiting build to take over; it does so only when no other
// window of the site is open (a game there runs on the old files and may still read
// some), and answers on the port given whether it did.
self.addEventListener("message", event => {
  if (event.data !== "take-over" || !event.ports[0]) return;
  event.waitUntil((async () => {
    const windows = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
    const alone = windows.every(w => w.id === event.source.id);
    if (alone) await self.skipWaiting();
    event.ports[0].postMessage(alone);
  })());
});

// With the isolation headers whatever the host sent; the body is already decoded.
function isolated(response) {
  const headers = new Headers(response.headers);
  headers.delete("Content-Encoding");
  headers.delete("Content-Length");
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  headers.set("Cross-Origin-Resource-Policy", "same-origin");
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers: headers });
}

// The cached file a request names: the page at the scope's root is index.html.
function fileOf(request) {
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== self.location.origin || !url.pathname.startsWith(SCOPE)) return null;
  const name = url.pathname.substring(SCOPE.length) || "index.html";
  return Object.prototype.hasOwnProperty.call(FILES, name) ? name : null;
}

async function answer(request, name) {
  const cached = await (await caches.open(CACHE)).match(name);
  return isolated(cached || await fetch(request));
}

self.addEventListener("fetch", event => {
  const name = fileOf(event.request);
  if (name) event.respondWith(answer(event.request, name));
});
