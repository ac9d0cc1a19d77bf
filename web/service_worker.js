// KOBI's service worker: it keeps one build of the page (the page, its
// script, its module, manifest and icons) so that the game plays without the
// network. Each build has a cache of its own, named after its files' contents.
// A new build is fetched in the background and checked file by file against
// the contents listed here; it takes over only when the pages of the old
// build ask it to, once they have all they need, so a game in progress never
// loses a file. The next visit plays the new build. make_service_worker.cmake
// fills in the build and its files.
'use strict';

const BUILD = '@KOBI_BUILD@';
const CACHE = 'kobi-' + BUILD;
// Each file of the build, named relative to this worker, with the SHA-256 of
// its contents; './' is the page.
const FILES = @KOBI_FILES@;

const hex = (digest) => Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');

// A file of this build, fresh from the server and with the contents of
// this build. It is first revalidated with the HTTP cache, which usually
// holds it already; a server that dates files only to the second can call a
// file just replaced unchanged, so a mismatch is fetched again in full. A
// server caught between two builds fails the install, which is tried again
// at the next look.
async function fetchChecked(name) {
  for (const mode of ['no-cache', 'reload']) {
    const response = await fetch(new Request(name, { cache: mode }));
    if (!response.ok) throw new Error('KOBI: ' + name + ' answered ' + response.status);
    const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (digest === FILES[name]) return response;
  }
  throw new Error('KOBI: ' + name + ' is not the one of build ' + BUILD);
}

// A pattern that matches exactly this address: URLPattern's own
// characters in it stand for themselves.
const exactly = (url) => url.replace(/[\\:*?+(){}]/g, '\\$&');

self.addEventListener('install', (event) => {
  // Where the browser can, it serves this build's files from its cache
  // itself, without starting this worker: a visit after a while away shows
  // the title sooner. The routes are this worker's, so they name its cache.
  if (typeof event.addRoutes === 'function') {
    const rules = Object.keys(FILES).map((name) => ({
      condition: { urlPattern: exactly(new URL(name, self.location).href), requestMethod: 'GET' },
      source: { cacheName: CACHE },
    }));
    event.waitUntil(event.addRoutes(rules).catch((error) => console.error('KOBI: no routes past the worker: ' + error)));
  }
  event.waitUntil((async () => {
    const responses = await Promise.all(Object.keys(FILES).map(fetchChecked));
    const cache = await caches.open(CACHE);
    await Promise.all(Object.keys(FILES).map((name, i) => cache.put(name, responses[i])));
  })());
});

// The old builds' caches go once this one is in charge; the pages still
// running an old build have loaded all of it already.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith('kobi-') && name !== CACHE).map((name) => caches.delete(name)));
    await self.clients.claim();
  })());
});

// A new build takes over once every page of the old one has asked it to:
// each asks when it has loaded all it needs, so that a page still loading is
// never given files of two builds. (A worker stopped while it waits forgets
// who asked; the pages ask again whenever they look for a build.)
const asked = new Set();
self.addEventListener('message', (event) => {
  if (event.data !== 'take over' || !event.source) return;
  asked.add(event.source.id);
  event.waitUntil(self.clients.matchAll({ type: 'window' }).then((pages) => {
    if (pages.every((page) => asked.has(page.id))) return self.skipWaiting();
    return undefined;
  }));
});

// The build's own files from its cache; anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' || name === 'index.html') name = './';
  if (!Object.prototype.hasOwnProperty.call(FILES, name)) return;
  event.respondWith((async () => {
    const cached = await caches.open(CACHE).then((cache) => cache.match(name));
    return cached || fetch(request);
  })());
});
