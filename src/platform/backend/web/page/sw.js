// Keeps the game playable offline once it has loaded: every file the page fetches from its
// own origin is kept, and the network is asked first so a new build shows when online.
const kCache = 'candy-v1';

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(kCache).then((c) => c.addAll([
        './', 'index.html', 'candy.js', 'candy.wasm', 'candy.data', 'manifest.webmanifest',
        'icon-192.png', 'icon-512.png',
    ])).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
    event.respondWith(fetch(event.request).then((response) => {
        if (response.ok) {
            const copy = response.clone();
            caches.open(kCache).then((c) => c.put(event.request, copy));
        }
        return response;
    }).catch(() => caches.match(event.request, {ignoreSearch: true})));
});
