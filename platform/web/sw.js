// The service worker: keeps the page's files so that gor starts offline once
// it has been visited. Every file is served from the cache of this version;
// a new version (another build) replaces the cache when it installs.
'use strict';

const VERSION = '@@VERSION@@';
// Each file with the SHA-256 of the bytes of this version.
const FILES = @@FILES@@;

async function sha256(response) {
  const digest = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The first visit has just loaded the page's files: they are taken from the
// browser's own cache where they are there and are this version's, so that
// the visit costs their bytes once; anything else comes from the server.
async function keep(cache, [url, digest]) {
  let response = await fetch(url, {cache: 'force-cache'});
  if (!response.ok || await sha256(response.clone()) !== digest) response = await fetch(url, {cache: 'reload'});
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  await cache.put(url, response);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(VERSION)
    .then((cache) => Promise.all(FILES.map((file) => keep(cache, file))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== VERSION).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(VERSION).then((cache) =>
    cache.match(event.request, {ignoreSearch: true}).then((hit) => hit || fetch(event.request))));
});
