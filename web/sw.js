// The phone build's service worker: keeps whole builds of the game and serves them first, so a
// start needs no network. The game's files are named by their content (web/stamp.js fills in the
// names and the build id), so a new build is recognised by this script changing; it is then fetched
// in the background (a file an older build already had is copied, not fetched), marked whole once
// every file is in, and from then on each start loads the newest whole build: a page that began
// with a build finds all of that build's files, so none ever runs half of one.
'use strict';
const BUILD = 'BUILD_ID';
const CACHE = `busline-${BUILD}`;
const VERSIONED = [/*VERSIONED*/];
// Not named by content: fetched anew (or revalidated) for each build.
const PLAIN = ['index.html', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];
// An entry that says its build is whole, with when it became so.
const WHOLE = 'busline-build-whole';
const scoped = (name) => new URL(name, self.registration.scope).href;

async function fill() {
  const cache = await caches.open(CACHE);
  for (const name of VERSIONED) {
    const url = scoped(name);
    if (await cache.match(url)) continue;
    // A copy under this name in an older build's cache is this very file; else the browser's own
    // cache has it where the page fetched it already (the first visit), else the network.
    let response = await caches.match(url);
    if (!response) response = await fetch(url, { cache: 'force-cache' });
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    await cache.put(url, response);
  }
  // The page as the browser already has it where a page of the game is open (the first visit): a
  // revalidation, not a second download.
  const open = (await self.clients.matchAll({ type: 'window', includeUncontrolled: true }))
    .map((c) => new URL(c.url)).find((u) => u.origin === location.origin && /\/(index\.html)?$/.test(u.pathname));
  for (const name of PLAIN) {
    const from = name === 'index.html' && open ? open.href : scoped(name);
    const response = await fetch(from, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    // The page must be this build's: one deployed while this worker was fetched names other files.
    if (name === 'index.html' && !(await response.clone().text()).includes(`"${VERSIONED[0]}"`))
      throw new Error('index.html is of another build');
    await cache.put(scoped(name), response);
  }
  await cache.put(scoped(WHOLE), new Response(String(Date.now())));
}

// The whole builds kept, newest first.
async function wholeBuilds() {
  const found = [];
  for (const key of await caches.keys()) {
    if (!key.startsWith('busline-')) continue;
    const cache = await caches.open(key);
    const mark = await cache.match(scoped(WHOLE));
    if (mark) found.push({ key, cache, at: Number(await mark.text()) });
  }
  return found.sort((a, b) => b.at - a.at);
}

self.addEventListener('install', (e) => {
  // A build not kept whole is not kept at all; the browser tries again at a later start.
  e.waitUntil(fill().then(() => self.skipWaiting(), async (err) => {
    await caches.delete(CACHE);
    throw err;
  }));
});

// The newest whole build and the one before it stay (a page that began with the older one may still
// be loading); older ones and any not whole go.
self.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    const keep = new Set([CACHE, ...(await wholeBuilds()).slice(0, 2).map((b) => b.key)]);
    for (const key of await caches.keys())
      if (key.startsWith('busline-') && !keep.has(key)) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== location.origin) return;
  // The game's page, whatever its address says after the path (?test, ?memory=...).
  const page = e.request.mode === 'navigate' && (url.pathname.endsWith('/') || url.pathname.endsWith('/index.html'));
  e.respondWith((async () => {
    for (const { cache } of await wholeBuilds()) {
      const kept = await cache.match(page ? scoped('index.html') : e.request, { ignoreSearch: true });
      if (kept) return kept;
    }
    return fetch(e.request);
  })());
});
