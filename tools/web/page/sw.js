// Keeps this build's page, module and data so that the game starts without a network, and at
// once. Everything but the page is named by its content; a new build is a new worker (this file
// changes with it), which takes its files in and drops the older builds' caches.
'use strict';
const CACHE = 'onemore-@BUILD@';
const FILES = @CACHED@;
// The Mandarin voice: fetched only when a player turns 读给我听 on, and kept from then on.
const VOICE = @VOICEFILES@;

self.addEventListener('install', (event) => {
  // The page has just loaded these files; they mostly come from the browser's HTTP cache.
  event.waitUntil(caches.open(CACHE)
                      .then((c) => c.addAll(FILES).then(() => keepVoice(c)))
                      .then(() => self.skipWaiting()));
});

// A voice file this browser already has, from an older build's cache (the same name is the same
// content) or from the HTTP cache (the setting turned on before this worker took the page), is
// kept with this build; one it does not have is never fetched for it.
function keepVoice(c) {
  return Promise.all(VOICE.map((file) => c.match(file).then((kept) => kept || caches.match(file)
      .then((hit) => hit || fetch(file, {cache: 'only-if-cached', mode: 'same-origin'}))
      .then((r) => (r && r.ok ? c.put(file, r) : undefined))
      .catch(() => {}))));
}

// The page says when it has the voice: it may have fetched it before this worker took it.
self.addEventListener('message', (event) => {
  if (event.data && event.data.keepVoice) event.waitUntil(caches.open(CACHE).then(keepVoice));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('onemore-') &&
                                                                      k !== CACHE)
                                                      .map((k) => caches.delete(k))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  // The game's page as this build has it, whatever the query (a start from the home screen
  // carries one); a new build arrives with its worker and shows from the next start on.
  const page = request.mode === 'navigate' && /\/(index\.html)?$/.test(url.pathname);
  // What only an install needs (its icons) is fetched when asked for, and kept from then on.
  const icon = /\/icon[\w-]*\.png$/.test(url.pathname);
  const voice = VOICE.some((f) => url.pathname.endsWith('/' + f));
  event.respondWith(caches.open(CACHE).then(async (c) => {
    const hit = await c.match(page ? 'index.html' : request, {ignoreSearch: page});
    if (hit) return hit;
    const r = await fetch(request);
    if ((icon || voice) && r.ok) c.put(request, r.clone());
    return r;
  }));
});
