// Keeps the build in the browser's cache so the game starts without a network (against the
// computer and on one device). The page's files are fetched network-first, so a new build is
// picked up whenever the server answers, and the cached copy serves when it does not.
const CACHE = "binquake-build";
const FILES = ["./", "index.html", "index.js", "index.wasm", "index.data", "index.worker.js",
               "manifest.webmanifest", "icons/256.png", "icons/512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    fetch(event.request)
      .then((response) => {
        if (response.ok && new URL(event.request.url).origin === self.location.origin) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(event.request, copy));
        }
        return response;
      })
      .catch(() => caches.match(event.request)));
});
