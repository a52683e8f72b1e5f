// Keeps the page's files so that the game starts again without a network. Online, every file is
// fetched fresh (so the .js and the .wasm of one build always travel together) and the copy kept;
// offline, or when the network does not answer in time, the kept copy answers. The clock
// (/api/...) is never kept: a stale time would be worse than none.
const CACHE = "paintbot-v1";
const FILES = ["./", "index.html", "page.css", "boot.js", "host-sim.js", "manifest.webmanifest",
  "icon-192.png", "icon-512.png", "icon-maskable-512.png", "paintbot.js", "paintbot.wasm", "paintbot.data"];
const NETWORK_WAIT_MS = 4000;

self.addEventListener("install", (ev) => {
  ev.waitUntil(caches.open(CACHE).then((c) =>
    // One missing file (a page without the game, in tests) must not stop the rest being kept.
    Promise.all(FILES.map((f) => c.add(f).catch(() => undefined)))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (ev) => {
  ev.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

function fromNetwork(req) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("network too slow")), NETWORK_WAIT_MS);
    fetch(req).then((res) => { clearTimeout(timer); resolve(res); }, (e) => { clearTimeout(timer); reject(e); });
  });
}

self.addEventListener("fetch", (ev) => {
  const req = ev.request;
  const url = new URL(req.url);
  if (req.method !== "GET" || url.origin !== self.location.origin || url.pathname.includes("/api/")) return;
  ev.respondWith(fromNetwork(req).then((res) => {
    if (res.ok && res.type === "basic") {
      const copy = res.clone();
      caches.open(CACHE).then((c) => c.put(req, copy));
    }
    return res;
  }).catch(() => caches.match(req, { ignoreSearch: true }).then((hit) => hit ||
    (req.mode === "navigate" ? caches.match("index.html") : Response.error()))));
});
