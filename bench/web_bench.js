#!/usr/bin/env node
// The browser build on an emulated phone (390 x 844 at scale 3, touch, the CPU slowed 4x, a fast
// 4G link), judged from the browser's side (tools/web/watch.js): the main thread's tasks from
// Chromium's own trace, the screen's frames scored for brightness and detail, and the bytes over
// the link (the service worker's included). Each run is a first visit (empty caches), a second
// one (the service worker's), and play: a new game and twenty taps at a player's pace, then a
// chapter (Marro1) from the menu and ten taps there.
// Usage: web_bench.js URL RUNS   Prints one JSON object.
'use strict';
const fs = require('fs');
const path = require('path');
const {Browser, findChromium, tempProfile} = require('../tools/web/cdp.js');
const watch = require('../tools/web/watch.js');

const [url, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Where an object of the menu is, on the 1080 x 1920 canvas: its rect and its parents'.
function centre(scene, name) {
  const data = JSON.parse(fs.readFileSync(path.join(__dirname, '../assets/scenes', scene + '.json')));
  const find = (list, x, y) => {
    for (const o of list) {
      const r = o.rect || [0, 0, 0, 0];
      if (o.name === name) return [x + r[0] + r[2] / 2, y + r[1] + r[3] / 2];
      const inner = find(o.children || [], x + r[0], y + r[1]);
      if (inner) return inner;
    }
    return null;
  };
  return find(data.objects, 0, 0);
}
const kNewGame = centre('Start', 'newgame');
const kChapter1 = centre('Start', 'chapter1');
const kMiddle = [540, 700];  // the page, away from the text box and the controls

async function tap(page, [cx, cy]) {
  const r = await page.eval(`(() => { const r = Module.canvas.getBoundingClientRect();
                                      return [r.left, r.top, r.width, r.height]; })()`);
  const s = Math.min(r[2] / 1080, r[3] / 1920);
  // Marked, so that a trace begun after the page's own marks can still be read in its clock.
  const t = await page.eval(`performance.mark('onemore tap'), performance.now()`);
  await page.tap(r[0] + (r[2] - 1080 * s) / 2 + cx * s, r[1] + (r[3] - 1920 * s) / 2 + cy * s);
  return t;
}

// Until the menu is settled: the game up, all its data in, what it keeps kept.
async function settle(page) {
  await page.until('window.Module && Module.onemore && Module.onemore.firstFrameAt',
                   'the first frame', 60000);
  await page.until(`Module.onemore.complete && performance.getEntriesByName('onemore pictures kept').length`,
                   'the menu to settle', 30000);
  await sleep(1500);
}

// One visit to the menu, watched: the figures of its start.
async function visit(browser, contextId, counter, address) {
  const page = await watch.phonePage(browser, contextId);
  counter.bytes = 0;
  counter.requests = 0;
  const w = await watch.watch(browser, page);
  await page.send('Page.navigate', {url: address});
  await settle(page);
  const first = await page.eval('Module.onemore.firstFrameAt - performance.timeOrigin');
  const seen = await w.stop();
  const scored = await watch.score(browser, seen.frames);
  const settled = watch.settledAt(scored);
  // The screen a little after the game's first frame: the frames the page put up before it
  // (its loading screen) may carry times just after it.
  const shown = scored.find((f) => f.t >= first + 100) || {t: first, brightness: 0};
  const last = scored[scored.length - 1] || {brightness: 1};
  const longest = watch.longest(seen.tasks, 0, Math.max(settled, first) + 200);
  return {page, first, readable: watch.readableAt(scored, first), settled, longest,
          firstBrightness: shown.brightness / Math.max(1, last.brightness),
          longTasks: seen.tasks.filter((k) => k.ms > 50 && k.t < settled + 200)
                         .map((k) => [Math.round(k.t), Math.round(k.ms)])};
}

// Taps at a player's pace, each followed by the longest task in the second after it.
async function play(browser, page, taps, first) {
  const w = await watch.watch(browser, page);
  const times = [];
  const at = await tap(page, first.at);
  times.push({t: at, what: 'scene'});
  await sleep(first.wait);
  for (let i = 0; i < taps; i++) {
    times.push({t: await tap(page, kMiddle), what: 'tap'});
    await sleep(1200);
  }
  const seen = await w.stop();
  return times.map((x) => ({what: x.what,
                            ms: watch.longest(seen.tasks, x.t, x.t + (x.what === 'scene' ? 2500 : 1000)).ms}));
}

// A visit's figures without its page.
const figures = (v) => Object.fromEntries(Object.entries(v).filter(([k]) => k !== 'page'));

async function main() {
  const server = new URL(url);
  const counter = await watch.byteCounter(Number(server.port)).ready;
  const address = counter.url + server.pathname.replace(/^\//, '');
  const profile = tempProfile();
  const browser = Browser.launch({exe: findChromium(), profile, log: () => {}});
  const out = {cold: [], warm: [], bytes: [], requests: [], turns: [], scenes: []};
  try {
    for (let i = 0; i < runs; i++) {
      const {browserContextId} = await browser.send('Target.createBrowserContext');
      const cold = await visit(browser, browserContextId, counter, address);
      // Every byte of the first visit, the service worker's own fetches included.
      await cold.page.until(`navigator.serviceWorker.controller !== null &&
          caches.keys().then((k) => Promise.all(k.map((n) => caches.open(n).then((c) => c.keys()))))
                .then((l) => l.some((x) => x.length >= 5))`, 'the service worker to keep the game', 60000);
      await sleep(1000);
      out.bytes.push(counter.bytes);
      out.cold.push(figures(cold));
      await cold.page.close();
      const warm = await visit(browser, browserContextId, counter, address);
      out.warm.push(figures(warm));
      // Play from this second visit: a new game, its scene change and page turns.
      const a = await play(browser, warm.page, 20, {at: kNewGame, wait: 4000});
      await warm.page.close();
      // A chapter from the menu: the largest scene, and its pages.
      const page = await watch.phonePage(browser, browserContextId);
      await page.send('Page.navigate', {url: address + '?args=--set-int+Marro1%3D1'});
      await settle(page);
      const b = await play(browser, page, 10, {at: kChapter1, wait: 4000});
      await page.close();
      for (const x of [...a, ...b]) (x.what === 'scene' ? out.scenes : out.turns).push(x.ms);
      await browser.send('Target.disposeBrowserContext', {browserContextId});
    }
  } finally {
    await browser.close();
    await counter.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(JSON.stringify(out));
}

main().catch((err) => {
  console.error(`web bench: ${err.message || err}`);
  process.exitCode = 1;
});
