#!/usr/bin/env node
// The browser build in headless Chromium as a phone (390 x 844 at device scale 3, touch, the
// phone's autoplay policy): the loading bar, start menu → new game (fullscreen, sound) → the text
// box of "Marro" → hidden, silent and copied to IndexedDB → save (保存中……, then 保存成功 once the
// save is in IndexedDB) → the tab closed 50 ms later → load the saved game, which must bring back
// "Marro"; the same after a reload (and a copy on pagehide) and after the browser itself
// restarts; a damaged store that must be moved aside; a damaged kept picture that must be drawn
// again; a save whose copy fails (保存失败); the goodbye after 退出游戏; the landscape overlay; a
// browser without WebAssembly or IndexedDB; the install manifest; and a second visit with no
// network at all.
// Also measures the time to the first frame and the cost of frames while a fade runs.
// Usage: play.js URL OUTDIR
// (tests/android/app_path.js takes openGame and the menu's places from here.)
'use strict';
const fs = require('fs');
const path = require('path');
const {Browser, Page, findChromium, tempProfile} = require('../../tools/web/cdp.js');
const watch = require('../../tools/web/watch.js');
const {serve} = require('../../tools/web/serve.js');

const [url, outDir] = require.main === module ? process.argv.slice(2) : [];
const phone = {width: 390, height: 844, deviceScaleFactor: 3};  // a common phone, in CSS pixels
// The emulated link of a phone on a fast 4G network (as Chromium's DevTools name it).
const fast4g = {offline: false, latency: 165, downloadThroughput: 9e6 / 8 * 0.9,
                uploadThroughput: 1.5e6 / 8 * 0.9};
const results = {passed: 0, failed: 0};
let logFile = null;
const log = (line) => logFile !== null && fs.writeSync(logFile, line + '\n');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function check(ok, what) {
  results[ok ? 'passed' : 'failed']++;
  console.log(`  ${ok ? 'ok  ' : 'FAIL'}  ${what}`);
  return ok;
}

// Page coordinates of a point on the 1080 x 1920 canvas: the page lays the canvas out as the
// 9:16 picture, and the game letterboxes inside it (by less than a pixel).
async function onScreen(page, cx, cy) {
  const r = await page.eval(`(() => { const r = Module.canvas.getBoundingClientRect();
                                      return [r.left, r.top, r.width, r.height]; })()`);
  const scale = Math.min(r[2] / 1080, r[3] / 1920);
  return {
    x: r[0] + (r[2] - 1080 * scale) / 2 + cx * scale,
    y: r[1] + (r[3] - 1920 * scale) / 2 + cy * scale,
  };
}

const kNewGame = [540, 540];
const kLoadGame = [540, 680];
const kQuitGame = [540, 820];  // with no Vesk route yet the column closes up
// The save button's centre, as the scene data places it (in the strip under the text box).
const kSaveButton = (() => {
  const scene = JSON.parse(fs.readFileSync(path.join(__dirname, '../../assets/scenes/Marro.json')));
  const o = scene.objects.find((x) => x.name === 'savebutton');
  return [o.rect[0] + o.rect[2] / 2, o.rect[1] + o.rect[3] / 2];
})();
const kCentre = [540, 960];

// The centre of a named object of the reader's overlay, on the 1080 x 1920 canvas.
function centreOf(name) {
  const scene = JSON.parse(fs.readFileSync(path.join(__dirname, '../../assets/scenes/Reader.json')));
  const find = (objects) => {
    for (const o of objects || []) {
      if (o.name === name) return o;
      const inner = find(o.children);
      if (inner) return inner;
    }
    return null;
  };
  const o = find(scene.objects);
  if (!o) throw new Error(`the overlay has no ${name}`);
  return [o.rect[0] + o.rect[2] / 2, o.rect[1] + o.rect[3] / 2];
}

// One browser tab with the game and the helpers the steps use. With `touch` the tab is a phone
// that taps; without, a desktop browser that clicks. The page's log goes to `say`.
async function openGame(browser, touch = true, page = null, say = log) {
  page = page || await browser.page();
  page.on('Runtime.consoleAPICalled', (p) =>
    say(`console.${p.type}: ${p.args.map((a) => a.value ?? a.description).join(' ')}`));
  page.on('Runtime.exceptionThrown', (p) =>
    say(`exception: ${p.exceptionDetails.exception?.description || p.exceptionDetails.text}`));
  await page.send('Runtime.enable');
  await page.send('Page.enable');
  await page.send('Emulation.setDeviceMetricsOverride', {...phone, mobile: touch});
  if (touch) await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  const game = {
    page,
    tap: async (c) => {
      const p = await onScreen(page, ...c);
      return touch ? page.tap(p.x, p.y) : page.click(p.x, p.y);
    },
    mark: () => page.eval('Module.onemore.trace.length'),
    events: (since) => page.eval(`Module.onemore.trace.slice(${since})`),
    // The first trace event from index `since` on for which `pred` (JS on e) holds.
    event: (since, pred, what, ms = 10000) =>
      page.until(`Module.onemore && Module.onemore.trace.slice(${since}).find((e) => ${pred})`,
                 what, ms),
    // Milliseconds from the navigation to the game's first frame on screen.
    firstFrame: async () => {
      await page.until('window.Module && Module.onemore && Module.onemore.firstFrameAt',
                       'the first frame', 60000);
      return page.eval('Module.onemore.firstFrameAt - performance.timeOrigin');
    },
    // Waits until every write the store asked for is in IndexedDB.
    synced: () => page.until(`Module.onemore.syncs.asked > 0 &&
                              Module.onemore.syncs.done + Module.onemore.syncs.failed ===
                              Module.onemore.syncs.asked`,
                             'the save folder to reach IndexedDB', 10000),
    // Copies of the save folder asked for: in all, and by the game's own writes (counted from
    // the first call on).
    copies: () => page.eval(`(() => {
      const o = Module.onemore;
      if (!window.onemoreWrites) {
        window.onemoreWrites = 0;
        const copy = Module.onemoreFilesChanged;
        Module.onemoreFilesChanged = () => { window.onemoreWrites++; copy(); };
      }
      return {asked: o.syncs.asked, byWrites: window.onemoreWrites};
    })()`),
  };
  return game;
}

// From the menu: 读取存档 must bring back the saved scene and its page.
async function loadSaved(game, when) {
  await sleep(500);
  const mark = await game.mark();
  await game.tap(kLoadGame);
  const back = await game.event(mark, `e.ev === 'load' && e.name !== 'Start'`, 'the saved scene');
  check(back.name === 'Marro', `${when}: 读取存档 brings back the saved scene (${back.name})`);
  const page1 = await game.event(mark, `e.ev === 'show' && e.obj === 'page1'`, 'the saved page',
                                 5000).catch(() => null);
  check(Boolean(page1), `${when}: the saved page (page1) is shown again`);
}

const stats = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))] || 0;
  return {n: s.length, median: at(0.5), p95: at(0.95), max: s[s.length - 1] || 0};
};

// Counts the game's audio callbacks, and those that carried sound, from now on.
const countAudio = `(() => {
  const node = Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
  if (!node) return false;
  const c = window.onemoreAudio = {calls: 0, loud: 0};
  if (!node.onemoreCounted) {
    const real = node.onaudioprocess;
    node.onaudioprocess = (e) => {
      real(e);
      const w = window.onemoreAudio;
      w.calls++;
      if (e.outputBuffer.getChannelData(0).some((v) => v !== 0)) w.loud++;
    };
    node.onemoreCounted = true;
  }
  return true;
})()`;

async function main() {
  fs.mkdirSync(outDir, {recursive: true});
  logFile = fs.openSync(path.join(outDir, 'browser.log'), 'w');
  const exe = findChromium();
  const profile = tempProfile();
  let browser = Browser.launch({exe, profile, log});
  let game, server2;
  const bench = {};
  try {
    game = await openGame(browser);
    let {page} = game;

    // 1. A fresh profile on a phone's 4G link: one bar over the whole download, then 准备中……,
    //    then the start menu, filling the phone's screen.
    await page.send('Network.enable');
    await page.send('Network.emulateNetworkConditions', fast4g);
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `
      window.onemoreLoading = [];
      const look = () => {
        const bar = document.getElementById('progress');
        const text = document.getElementById('status-text');
        if (bar && text) {
          const last = onemoreLoading[onemoreLoading.length - 1];
          const now = {t: performance.now(), value: bar.value, text: text.textContent};
          if (!last || last.value !== now.value || last.text !== now.text) onemoreLoading.push(now);
        }
        if (!(window.Module && Module.onemore && Module.onemore.complete)) setTimeout(look, 10);
      };
      look();
      // What the page asks of the screen's orientation, for the check after the first tap.
      window.onemoreLocks = [];
      if (screen.orientation && screen.orientation.lock) {
        const lock = screen.orientation.lock.bind(screen.orientation);
        screen.orientation.lock = (o) => {
          onemoreLocks.push(o);
          return lock(o);
        };
      }`});
    // The first visit as the browser saw it: its tasks and the frames on screen.
    const firstVisit = await watch.watch(browser, page);
    await page.send('Page.navigate', {url});
    let loadingShot = false;
    for (let i = 0; i < 400 && !loadingShot; i++) {
      const v = await page.eval(`(document.getElementById('progress') || {}).value || 0`)
                    .catch(() => 0);
      if (v > 0.3 && v < 0.9) {
        await page.screenshot(path.join(outDir, 'loading.png'));
        loadingShot = true;
      }
      await sleep(20);
    }
    bench.firstFrameMs = Math.round(await game.firstFrame());
    await page.until('Module.onemore.complete', 'the rest of the data', 20000);
    await sleep(50);
    await page.send('Network.emulateNetworkConditions',
                    {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    const loading = await page.eval(`(() => {
      const files = performance.getEntriesByType('resource')
                        .filter((e) => /onemore\\.[0-9a-f]{10}\\./.test(e.name));
      const start = files.filter((e) => !e.name.includes(Module.locateFile('onemore-more.data')));
      return {steps: onemoreLoading, arrived: Math.max(...files.map((e) => e.responseEnd)),
              started: Math.max(...start.map((e) => e.responseEnd)),
              files: files.length,
              firstFrame: Module.onemore.firstFrameAt - performance.timeOrigin};
    })()`);
    const values = loading.steps.map((s) => s.value);
    const full = loading.steps.find((s) => s.value >= 0.999);
    check(loadingShot && values.every((v, i) => i === 0 || v >= values[i - 1]) &&
              values.filter((v) => v > 0 && v < 0.999).length >= 5,
          `the loading bar moves forward as the bytes arrive (${values.length} steps)`);
    check(loading.files === 4 && full && full.t >= loading.arrived - 100,
          `the bar is full only once all ${loading.files} files are in ` +
              `(full at ${full ? Math.round(full.t) : '-'} ms, last byte at ` +
              `${Math.round(loading.arrived)} ms)`);
    check(loading.steps.some((s) => s.text === '准备中……') &&
              loading.steps.find((s) => s.text === '准备中……').t >= loading.started - 15,
          'then 准备中…… shows while the game starts (the rest of the data may still come)');
    check(await page.eval('Module.onemore.scene') === 'Start', 'the game starts in the start menu');
    const title = await page.eval('document.title');
    check(title === '《再来一次》', `the page is titled ${title}`);
    const box = await page.eval(`(() => { const r = Module.canvas.getBoundingClientRect();
      return [innerWidth, innerHeight, Module.canvas.width, Module.canvas.height,
              devicePixelRatio, r.left, r.top, r.width, r.height]; })()`);
    check(box[7] === box[0] && Math.abs(box[8] - box[7] * 16 / 9) < 1 &&
              Math.abs(box[6] - (box[1] - box[8]) / 2) <= 1 &&
              box[2] === Math.round(box[7] * box[4]) && box[3] === Math.round(box[8] * box[4]),
          `the canvas is the 9:16 picture across the screen, at the phone's pixels ` +
              `(${box[2]} x ${box[3]} pixels for ${box[7]} x ${box[8]} of ${box[0]} x ${box[1]})`);
    bench.renderer = await page.eval(`Module.canvas.getContext('webgl') ||
                                      Module.canvas.getContext('webgl2') ? 'WebGL' : 'software'`);
    await sleep(600);
    // The bars ease into each colour read for 0.4 s: while the menu fades in, one read may have
    // come just now.
    const same = (a, b) => a && b && a.replace(/\s/g, '') === b.replace(/\s/g, '');
    const settled = (b) => b[0] && same(b[1], b[0][0]) && same(b[2], b[0][1]);
    let bars;
    for (const until = Date.now() + 1500;;) {
      bars = await page.eval(`[Module.onemore.edges,
        getComputedStyle(document.getElementById('bar-top')).backgroundColor,
        getComputedStyle(document.getElementById('bar-bottom')).backgroundColor]`);
      if (settled(bars) || Date.now() > until) break;
      await sleep(100);
    }
    check(settled(bars) && bars[1] !== 'rgb(0, 0, 0)',
          `the bars take the colours of the canvas's edges (${bars[1]} above, ${bars[2]} below)`);
    await page.screenshot(path.join(outDir, 'start.png'));
    {
      // By the browser's clock and screen (tools/web/watch.js): the first frame shows the menu
      // (not a black screen), the menu is readable soon, and no task froze the page meanwhile.
      // The limits are generous (this browser is not slowed); ./benchmark holds the tight ones.
      await page.until(`performance.getEntriesByName('onemore pictures kept').length`,
                       'the first screen kept', 20000);
      await sleep(500);
      const seen = await firstVisit.stop();
      const scored = await watch.score(browser, seen.frames);
      const menu = scored[scored.length - 1];
      const first = loading.firstFrame;
      const shownFirst = scored.find((f) => f.t >= first + 100);
      const readable = watch.readableAt(scored, first);
      const longest = watch.longest(seen.tasks, 0, (readable || first) + 1000);
      check(shownFirst && shownFirst.brightness >= menu.brightness / 2 && first < 3000,
            `the first frame, at ${Math.round(first)} ms, shows the menu (brightness ` +
                `${shownFirst ? shownFirst.brightness.toFixed(0) : '-'} of the settled ` +
                `${menu.brightness.toFixed(0)})`);
      check(readable !== null && readable < 3000,
            `the menu is readable ${readable === null ? 'never' : `at ${Math.round(readable)} ms`}`);
      check(longest.ms < 200, `no task holds the page long before it is (longest ` +
                                  `${Math.round(longest.ms)} ms, at ${Math.round(longest.t)} ms)`);
      bench.firstVisit = {first, readable, longestTask: longest.ms};
    }
    const before = await page.eval('Module.SDL2 && Module.SDL2.audioContext ? ' +
                                   'Module.SDL2.audioContext.state : "none"');
    check(before === 'suspended', `before any tap the phone's browser holds the sound (${before})`);
    // What a step costs while nothing moves: the page calls one every display refresh.
    await page.eval('Module.onemore.frameCosts.length = 0; Module.onemore.frameStarts.length = 0');
    await sleep(1000);
    bench.idle = stats(await page.eval('Module.onemore.frameCosts.slice()'));

    // 2. New game: the menu fades to black, then "Marro" loads. The fade's steps are timed.
    let mark = await game.mark();
    await page.eval('Module.onemore.frameCosts.length = 0; Module.onemore.frameStarts.length = 0');
    await game.tap(kNewGame);
    await game.event(mark, `e.ev === 'press' && e.obj === 'newgame'`, 'the press of 开始游戏');
    const loaded = await game.event(mark, `e.ev === 'load' && e.name === 'Marro'`, 'Marro');
    check(Boolean(loaded), 'a tap on 开始游戏 starts the scene Marro');
    // The steps before the one that builds the next scene are the fade's.
    const fade = await page.eval(`(() => {
      const o = Module.onemore, n = o.loadStep;
      return {costs: o.frameCosts.slice(0, n), starts: o.frameStarts.slice(0, n),
              load: o.frameCosts[n]};
    })()`);
    // A slow machine shows few frames in the 0.8 s before the scene changes; some must run.
    check(fade.costs.length >= 3, `frames ran during the fade (${fade.costs.length})`);
    bench.fade = stats(fade.costs);
    bench.fadeIntervals = stats(fade.starts.slice(1).map((t, i) => t - fade.starts[i]));
    bench.sceneBuildStepMs = fade.load;
    const audio = await page.eval('Module.SDL2 && Module.SDL2.audioContext ? ' +
                                  'Module.SDL2.audioContext.state : "none"');
    check(audio === 'running', `sound plays after the first tap (audio ${audio})`);
    const full1 = await page.eval('Boolean(document.fullscreenElement)');
    check(full1, 'the first tap makes the page fill the screen');
    const locks = await page.eval('window.onemoreLocks');
    check(locks.includes('portrait'),
          `filling the screen, the page asks to stay upright (${locks.join(', ') || 'not asked'})`);
    // As a back gesture would: the next tap asks for fullscreen again.
    await page.eval('document.exitFullscreen().then(() => true)');
    await page.until('!document.fullscreenElement', 'fullscreen to end', 5000);

    // 3. Page 0's lines, tapped through until the save button shows; the text box is shot once.
    mark = await game.mark();
    await game.event(mark, `e.ev === 'show' && e.obj === 'Text_0'`, 'the first text box');
    let shot = false, saveShown = false, taps = 0;
    const turns = await watch.watch(browser, page);
    const tapTimes = [];
    for (let i = 0; i < 12 && !saveShown; i++, taps++) {
      const tapped = await game.mark();
      tapTimes.push(await page.eval(`performance.mark('onemore tap'), performance.now()`));
      await game.tap(kCentre);
      await game.event(tapped, `e.ev === 'tap'`, 'the tap', 5000);
      await sleep(100);
      const all = await game.events(tapped);
      saveShown = all.some((e) => e.ev === 'show' && e.obj === 'savebutton');
      const line = all.find((e) => e.ev === 'text' && e.obj.startsWith('Text_'));
      if (!shot && line) {
        await sleep(700);  // the box fades in over half a second
        await page.screenshot(path.join(outDir, 'textbox.png'));
        shot = true;
        check(/[\u4e00-\u9fff]/.test(line.text),
              `the text box shows Chinese text: ${line.text.replace(/\n/g, ' / ')}`);
      }
      await sleep(600);
    }
    {
      const seen = await turns.stop();
      const worst = Math.max(...tapTimes.map((t) => watch.longest(seen.tasks, t, t + 1000).ms));
      check(worst < 150, `no task holds the page long in the second after a tap (longest ` +
                             `${Math.round(worst)} ms of ${tapTimes.length} taps)`);
      bench.longestTaskAfterTap = worst;
    }
    check(await page.eval('Boolean(document.fullscreenElement)'),
          'a tap asks for fullscreen again once the page has left it');
    check(shot, 'a tap shows a line in the text box');
    check(saveShown, `the save button appears after page 0 (${taps} taps)`);
    const answered = (await game.events(mark)).filter((e) => e.ev === 'tap').length;
    check(answered === taps, `each touch is one tap for the game (${answered} for ${taps})`);

    // The phone's back gesture opens the settings instead of leaving the game; again, it closes
    // them.
    const here = await page.eval('location.href');
    mark = await game.mark();
    await page.eval('history.back()');
    await game.event(mark, `e.ev === 'press' && e.obj === 'settings'`,
                     'the settings on the back gesture', 5000);
    await sleep(300);
    await page.screenshot(path.join(outDir, 'settings.png'));
    await page.eval('history.back()');
    await game.event(mark, `e.ev === 'press' && e.obj === 'close'`,
                     'the settings closed on a second back', 5000);
    await sleep(300);
    check(await page.eval('location.href') === here && await page.eval('Module.onemore.scene') === 'Marro',
          'the back gesture opens the settings and closes them, and the game stays');

    // 4. Hidden (another tab in front) means silent, and the save folder is copied to IndexedDB;
    // shown again, the sound comes back.
    const counting = await page.eval(countAudio);
    await sleep(1000);
    const shown = await page.eval('window.onemoreAudio');
    await game.synced();
    const copiesShown = await game.copies();
    const other = await browser.newPage();
    await page.until(`document.visibilityState === 'hidden'`, 'the page to be hidden', 5000);
    await page.eval(`window.onemoreAudio = {calls: 0, loud: 0}`);
    await sleep(1500);
    const hidden = await page.eval(`[window.onemoreAudio, Module.SDL2.audioContext.state]`);
    const copiesHidden = await game.copies();
    check(copiesHidden.asked > copiesShown.asked &&
              copiesHidden.byWrites === copiesShown.byWrites,
          `hidden, the save folder is copied to IndexedDB with no write to ask for it ` +
              `(copies ${copiesShown.asked} → ${copiesHidden.asked})`);
    await other.close();
    await page.until(`document.visibilityState === 'visible'`, 'the page to show again', 5000);
    await page.until(`Module.SDL2.audioContext.state === 'running'`, 'the sound again', 5000)
        .catch(() => {});
    await page.eval(`window.onemoreAudio = {calls: 0, loud: 0}`);
    await sleep(1000);
    const back = await page.eval(`[window.onemoreAudio, Module.SDL2.audioContext.state]`);
    check(counting && shown.calls > 0 && hidden[0].loud === 0 && hidden[0].calls === 0 &&
              hidden[1] === 'suspended',
          `hidden, the game is silent (${hidden[0].calls} audio callbacks in 1.5 s, ` +
              `${shown.calls} in 1 s while shown; audio ${hidden[1]})`);
    check(back[1] === 'running' && back[0].calls > 0,
          `shown again, the sound goes on (audio ${back[1]}, ${back[0].calls} callbacks in 1 s)`);
    await sleep(1200);  // the save button fades in

    // 5. Save, and close the tab 50 ms after 保存成功 shows. 保存成功 comes only once the copy of
    // the save folder that holds the save is in IndexedDB, 保存中…… until then.
    await page.eval(`(() => {
      const o = Module.onemore, then = o.onEvent;
      window.onemoreCaptions = [];
      o.onEvent = (e) => {
        if (e.ev === 'text' && e.obj === 'savebuttontext')
          onemoreCaptions.push({text: e.text, at: performance.now(), keptAt: o.syncs.keptAt,
                                kept: o.syncs.kept});
        if (then) then(e);
      };
      return true;
    })()`);
    mark = await game.mark();
    const pressedAt = await page.eval('performance.now()');
    await game.tap(kSaveButton);
    const saved = await game.event(mark, `e.ev === 'set' && e.key === 'Scenes'`, 'the save');
    check(saved.value === 'Marro', 'the save button stores the scene Marro');
    await game.event(mark, `e.ev === 'text' && e.text === '保存成功'`, '保存成功', 5000);
    await sleep(50);
    const [syncs, captions] = await page.eval('[Module.onemore.syncs, onemoreCaptions]');
    const done = captions.find((c) => c.text === '保存成功');
    check(captions[0].text === '保存中……' && done && done.kept === true &&
              done.keptAt > pressedAt && done.at >= done.keptAt,
          `保存成功 shows only once the save is in IndexedDB (${captions.map((c) => c.text)
              .join(' → ')}; in ${done ? Math.round(done.keptAt - pressedAt) : '-'} ms, ` +
              `shown at ${done ? Math.round(done.at - pressedAt) : '-'} ms)`);
    await page.close();
    game = await openGame(browser, true, await browser.newPage());
    page = game.page;
    await page.send('Page.navigate', {url});
    bench.firstFrameAfterCloseMs = Math.round(await game.firstFrame());
    await loadSaved(game, `after the tab was closed 50 ms after 保存成功 (copies to IndexedDB ` +
                              `asked ${syncs.asked}, done ${syncs.done}, the last in ` +
                              `${Math.round(syncs.lastMs)} ms)`);

    // 6. Reload, and load the saved game from the menu.
    // The old document answers until the new one replaces it: wait for the new one.
    await page.eval('window.onemoreBeforeReload = true');
    await page.send('Page.reload');
    await page.until('!window.onemoreBeforeReload', 'the reloaded page', 60000);
    bench.firstFrameAfterReloadMs = Math.round(await game.firstFrame());
    check(await page.eval('Module.onemore.scene') === 'Start', 'after a reload the menu is back');
    // A page that goes away (pagehide) has the save folder copied once more (here on the menu,
    // where the game writes nothing).
    await game.synced();
    const copiesBefore = await game.copies();
    await page.eval(`window.dispatchEvent(new PageTransitionEvent('pagehide')), true`);
    await game.synced();
    const copiesAfter = await game.copies();
    check(copiesAfter.asked === copiesBefore.asked + 1 &&
              copiesAfter.byWrites === copiesBefore.byWrites,
          `on pagehide the save folder is copied to IndexedDB ` +
              `(copies ${copiesBefore.asked} → ${copiesAfter.asked})`);

    await loadSaved(game, 'after a reload');
    await page.screenshot(path.join(outDir, 'loaded.png'));

    // 7. The browser closes and starts again on the same profile: the save is still there.
    // This time the pointer is a mouse.
    await browser.close();
    browser = Browser.launch({exe, profile, log});
    game = await openGame(browser, false);
    await game.page.send('Page.navigate', {url});
    await game.firstFrame();
    await loadSaved(game, 'after a browser restart, with a mouse click');

    // 7b. The whole browser killed 50 ms after 保存成功 (no pagehide, no copy on the way out):
    //     the save is there when it starts again. First the control: a save whose copy never
    //     reaches IndexedDB is gone after the same kill, so the check can fail.
    {
      const killProfile = tempProfile();
      let b = Browser.launch({exe, profile: killProfile, log});
      const start = async () => {
        const g = await openGame(b);
        await g.page.send('Page.navigate', {url});
        await g.firstFrame();
        await g.page.until('Module.onemore.complete', 'the rest of the data', 20000);
        await sleep(500);
        return g;
      };
      const kill = async () => {
        b.proc.kill('SIGKILL');
        await b.exited;
        b = Browser.launch({exe, profile: killProfile, log});
      };
      // A new game, tapped through to its save button, saved.
      const save = async (g) => {
        let m = await g.mark();
        await g.tap(kNewGame);
        await g.event(m, `e.ev === 'load' && e.name === 'Marro'`, 'Marro');
        await g.event(m, `e.ev === 'show' && e.obj === 'Text_0'`, 'the first text box');
        for (let i = 0, up = false; i < 12 && !up; i++) {
          m = await g.mark();
          await g.tap(kCentre);
          await sleep(1000);
          up = (await g.events(m)).some((e) => e.ev === 'show' && e.obj === 'savebutton');
        }
        await sleep(1200);  // the save button fades in
        m = await g.mark();
        await g.tap(kSaveButton);
        await g.event(m, `e.ev === 'set' && e.key === 'Scenes'`, 'the save');
        return m;
      };
      try {
        let g = await start();
        await g.page.eval('Module.onemoreFilesChanged = () => {}, true');  // no copy any more
        const m = await save(g);
        await sleep(300);
        const caption = (await g.events(m)).filter((e) => e.obj === 'savebuttontext').pop();
        await kill();
        g = await start();
        const asked = await g.mark();
        await g.tap(kLoadGame);
        await sleep(2000);
        const lost = !(await g.events(asked)).some((e) => e.ev === 'load' && e.name !== 'Start');
        check(lost && caption && caption.text !== '保存成功',
              `control: a save still ${caption ? caption.text : '-'} when the browser is killed ` +
                  `is not there after it starts again`);
        const pressed = await save(g);
        await g.event(pressed, `e.ev === 'text' && e.text === '保存成功'`, '保存成功', 5000);
        await sleep(50);
        await kill();
        g = await start();
        await loadSaved(g, 'after the whole browser was killed 50 ms after 保存成功');
      } finally {
        await b.close();
        fs.rmSync(killProfile, {recursive: true, force: true});
      }
    }

    // 8. A damaged file in IndexedDB: moved aside with a message, and the game starts with what
    // could be read of it (nothing, here).
    // It is damaged from another page of the site, so the game cannot write it back first.
    await game.page.send('Page.navigate', {url: new URL('icon.svg', url).href});
    await sleep(500);
    await game.page.eval(`new Promise((resolve, reject) => {
      const open = indexedDB.open('/save');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction('FILE_DATA', 'readwrite');
        const files = tx.objectStore('FILE_DATA');
        files.put({timestamp: new Date(), mode: 33206,
                   contents: new TextEncoder().encode('not a database '.repeat(300))},
                  '/save/progress.kv');
        tx.oncomplete = () => resolve(true);
        tx.onerror = () => reject(tx.error);
      };
    })`);
    await game.page.send('Page.navigate', {url});
    await sleep(100);
    await game.firstFrame();
    const messages = await game.page.eval('Module.onemore.storeMessages');
    check(messages.some((m) => /is damaged; moved it to \/save\/progress\.kv\.damaged-/.test(m)),
          `a damaged store is moved aside and said so (${messages[0] || 'no message'})`);
    const notice = await game.page.eval(`document.getElementById('notice').textContent`);
    check(/存档文件已损坏/.test(notice), `the player is told: ${notice}`);
    await game.synced();
    const kept = await game.page.eval(`new Promise((resolve) => {
      const open = indexedDB.open('/save');
      open.onsuccess = () => {
        const req = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
        req.onsuccess = () => resolve(req.result);
      };
    })`);
    check(kept.some((k) => /^\/save\/progress\.kv\.damaged-/.test(k)) &&
              kept.includes('/save/progress.kv'),
          `the damaged file is kept beside a new store (${kept.join(', ')})`);

    // 8b. The menu's pictures are kept in IndexedDB as the game drew them, and a start reads
    // them instead of drawing them again. One damaged there is never shown: the game says so,
    // draws it again, and keeps it again as it was.
    {
      const {page: p} = game;
      const keptPictures = `performance.getEntriesByName('onemore pictures kept').length > 0`;
      // A start of its own, without the game's notice of the damaged store above.
      await p.send('Page.navigate', {url});
      await game.firstFrame();
      await p.until(keptPictures, 'the menu\'s pictures to be kept', 10000);
      await p.until('Module.onemore.complete', 'the rest of the data', 20000);
      await sleep(2500);  // the cover has lifted and the bars have their colours
      // The canvas alone.
      const canvas = () => p.eval(`(() => { const r = Module.canvas.getBoundingClientRect();
          return {x: r.left, y: r.top, width: r.width, height: r.height, scale: 1}; })()`)
          .then((clip) => p.send('Page.captureScreenshot', {format: 'png', clip}))
          .then((picture) => picture.data);
      const clean = await canvas();
      // Each entry's bytes, hashed, by name; with `damage`, the largest one garbled first.
      const entries = (damage) => `new Promise((resolve, reject) => {
        const open = indexedDB.open('/pictures');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('FILE_DATA', 'readwrite');
          const files = tx.objectStore('FILE_DATA');
          const keys = files.getAllKeys(), values = files.getAll();
          const out = {};
          const hash = (b) => b.reduce((h, x) => (Math.imul(h, 31) + x) >>> 0, 7);
          let left = 2;
          keys.onsuccess = values.onsuccess = () => {
            if (--left) return;
            let big = -1;
            keys.result.forEach((k, i) => {
              out[k] = hash(values.result[i].contents);
              if (big < 0 || values.result[i].contents.length >
                                 values.result[big].contents.length) big = i;
            });
            if (${damage} && big >= 0) {
              const v = values.result[big];
              const c = v.contents.slice();
              for (let i = 64; i < c.length; i += 97) c[i] ^= 0x5a;
              files.put({...v, contents: c}, keys.result[big]);
              out.damaged = keys.result[big];
            }
          };
          tx.oncomplete = () => resolve(out);
          tx.onerror = () => reject(tx.error);
        };
      })`;
      await p.send('Page.navigate', {url: new URL('icon.svg', url).href});
      await sleep(500);
      const stored = await p.eval(entries(true));
      const said = [];
      p.on('Runtime.consoleAPICalled', (e) => said.push(e.args.map((a) => a.value).join(' ')));
      await p.send('Page.navigate', {url});
      await game.firstFrame();
      await p.until(keptPictures, 'the pictures to be kept again', 10000);
      await p.until('Module.onemore.complete', 'the rest of the data', 20000);
      await sleep(2500);
      const again = await canvas();
      const after = await p.eval(entries(false));
      const name = String(stored.damaged).replace(/.*\//, '');
      const told = said.find((l) => l.includes('the kept picture /pictures/' + name));
      const pictures = Object.keys(stored).filter((k) => k[0] === '/');
      check(pictures.some((k) => /^\/pictures\/[0-9a-f]{16}-\d+x\d+\.px$/.test(k)) &&
                /does not match its checksum; it is drawn again/.test(told || '') &&
                after[stored.damaged] === stored[stored.damaged] && again === clean,
            `the menu's pictures are kept in IndexedDB (${pictures.length} of them); one ` +
                `damaged there is said (${told || 'nothing said'}), drawn again as it was ` +
                `(${again === clean ? 'the same' : 'NOT the same'} menu) and kept again ` +
                `(${after[stored.damaged] === stored[stored.damaged] ? 'as it was' : 'DIFFERENT'})`);
    }

    // 9. 退出游戏 cannot close a tab: the page says goodbye (the release of that tap does not
    // start the game again), and a new click starts again.
    const mark8 = await game.mark();
    await game.page.eval('window.onemoreBeforeReload = true');
    await sleep(500);
    await game.tap(kQuitGame);
    await game.event(mark8, `e.ev === 'quit'`, 'the game to quit', 5000);
    await sleep(300);
    const bye = await game.page.eval(`[window.onemoreBeforeReload === true,
        getComputedStyle(document.getElementById('status')).display !== 'none' &&
        document.getElementById('status-text').textContent]`);
    check(bye[0] && /感谢你的游玩/.test(bye[1] || ''),
          `after 退出游戏 the page says: ${(bye[1] || '').replace(/\n/g, ' / ')}` +
              (bye[0] ? '' : ' (and then started again by itself)'));
    await game.page.click(100, 100);
    await game.page.until('!window.onemoreBeforeReload', 'the page to start again', 30000);
    await game.firstFrame();
    check(await game.page.eval('Module.onemore.scene') === 'Start', 'a click starts the game again');

    // A save whose copy to IndexedDB fails says so: 保存中……, then 保存失败, and the page tells.
    {
      const lost = await openGame(browser, true, await browser.newPage());
      const resume = '--scene Marro --set-str Scenes=Marro --set-int image=5 --set-int text=0 ' +
                     '--set-int saving=1';
      await lost.page.send('Page.navigate',
                           {url: url + '?args=' + encodeURIComponent(resume).replace(/%20/g, '+')});
      await lost.firstFrame();
      await lost.synced();
      await lost.page.eval(`(() => {
        const copy = FS.syncfs;
        FS.syncfs = function(populate, done) {
          if (populate) return copy.apply(this, arguments);
          setTimeout(() => done(new Error('the quota is used up')), 30);
        };
        return true;
      })()`);
      await sleep(3500);  // the save button shows with the line
      const from = await lost.mark();
      await lost.tap(kSaveButton);
      await lost.event(from, `e.ev === 'text' && e.text === '保存失败'`, '保存失败', 5000)
          .catch(() => null);
      const said = (await lost.events(from))
                       .filter((e) => e.ev === 'text' && e.obj === 'savebuttontext')
                       .map((e) => e.text);
      const told = await lost.page.eval(`document.getElementById('notice').textContent`);
      check(said[0] === '保存中……' && said[1] === '保存失败' && /无法在此浏览器中保存进度/.test(told),
            `a save whose copy to IndexedDB fails says ${said.join(' → ')}, and the page: ${told}`);
      await lost.page.close();
    }

    // 10. A choice, shot for the record (started where it is, as the headless driver would);
    // then the phone on its side: the game asks to be held upright; upright again, it plays.
    game = await openGame(browser, true, await browser.newPage());
    page = game.page;
    const choice = '--scene Marro --set-str Scenes=Marro --set-int image=22 --set-int text=0 ' +
                   '--set-int saving=1';
    await page.send('Page.navigate',
                    {url: url + '?args=' + encodeURIComponent(choice).replace(/%20/g, '+')});
    await game.firstFrame();
    await sleep(1000);
    await game.tap(kCentre);
    await sleep(1000);
    await game.tap(kCentre);
    await sleep(3500);
    await page.screenshot(path.join(outDir, 'choice.png'));
    const turnShown = `getComputedStyle(document.getElementById('turn')).display !== 'none' &&
                       document.getElementById('turn').textContent.trim()`;
    const upright = await page.eval(turnShown);
    await page.send('Emulation.setDeviceMetricsOverride',
                    {width: phone.height, height: phone.width, deviceScaleFactor: 3, mobile: true,
                     screenOrientation: {type: 'landscapePrimary', angle: 90}});
    await sleep(400);
    const sideways = await page.eval(turnShown);
    await page.screenshot(path.join(outDir, 'landscape.png'));
    await page.send('Emulation.setDeviceMetricsOverride',
                    {...phone, mobile: true, screenOrientation: {type: 'portraitPrimary', angle: 0}});
    await sleep(400);
    check(!upright && sideways === '请竖屏游玩' && !(await page.eval(turnShown)),
          `on its side the phone shows ${sideways}, upright the game`);

    // 11. The phone's notch and home indicator: the canvas and the notice bar stay clear of them.
    const insets = await page.send('Emulation.setSafeAreaInsetsOverride',
                                   {insets: {top: 47, bottom: 34}})
                       .then(() => true, () => false);
    if (insets) {
      await sleep(300);
      const clear = await page.eval(`(() => {
        const r = Module.canvas.getBoundingClientRect();
        const n = document.getElementById('notice');
        n.style.display = 'block';
        const pad = parseFloat(getComputedStyle(n).paddingBottom);
        n.style.display = 'none';
        return [r.top, r.bottom, innerHeight, pad, Module.canvas.height];
      })()`);
      check(clear[0] >= 47 && clear[1] <= clear[2] - 34 && clear[3] >= 34,
            `the canvas (${clear[0]} to ${clear[1]} of ${clear[2]}) and the notice bar ` +
                `(${clear[3]} px below its text) keep clear of the phone's insets`);
      await page.send('Emulation.setSafeAreaInsetsOverride', {insets: {}});
    } else {
      console.log('  (this Chromium cannot emulate safe-area insets: not checked)');
    }

    // 12. What a home-screen install reads: one theme colour, a maskable icon, an id.
    const install = await page.eval(`fetch('manifest.webmanifest').then((r) => r.json())
      .then((m) => [m.theme_color, document.querySelector('meta[name=theme-color]').content,
                    m.icons.filter((i) => /maskable/.test(i.purpose || '')).map((i) => i.src),
                    m.id])`);
    const icons = await Promise.all(install[2].map((src) =>
        page.eval(`fetch(${JSON.stringify(src)}).then((r) => r.ok)`)));
    check(install[0] === install[1] && install[2].length > 0 && icons.every(Boolean) &&
              typeof install[3] === 'string',
          `the manifest and the page have one theme colour (${install[0]}), a maskable icon ` +
              `(${install[2].join(', ')}) and an id (${install[3]})`);

    // 13. A browser without WebAssembly is told so; one without IndexedDB plays from memory.
    const noWasm = await browser.newPage();
    await noWasm.send('Page.enable');
    await noWasm.send('Page.addScriptToEvaluateOnNewDocument',
                      {source: 'delete window.WebAssembly;'});
    await noWasm.send('Page.navigate', {url});
    const said = await noWasm.until(`document.getElementById('status-text') &&
        /WebAssembly/.test(document.getElementById('status-text').textContent) &&
        document.getElementById('status-text').textContent`, 'the message', 10000).catch(() => '');
    check(said === '此浏览器不支持WebAssembly，请换用其他浏览器',
          `without WebAssembly the page says: ${said}`);
    await noWasm.close();
    const noDb = await openGame(browser, true, await browser.newPage());
    await noDb.page.send('Page.addScriptToEvaluateOnNewDocument', {source: `
        Object.defineProperty(window, 'indexedDB', {get: () => undefined, configurable: true});`});
    await noDb.page.send('Page.navigate', {url});
    await noDb.firstFrame();
    const memory = await noDb.page.eval(`[Module.onemore.scene, getComputedStyle(
        document.getElementById('notice')).display, document.getElementById('notice').textContent]`);
    mark = await noDb.mark();
    await sleep(500);
    await noDb.tap(kNewGame);
    const plays = await noDb.event(mark, `e.ev === 'load' && e.name === 'Marro'`, 'Marro', 5000)
                      .catch(() => null);
    check(memory[0] === 'Start' && memory[1] !== 'none' && Boolean(plays) &&
              memory[2] === '浏览器存储不可用，本次进度不会保存',
          `without IndexedDB the game plays and the page says: ${memory[2]}`);
    await noDb.page.close();

    // A damaged data package (here: one that arrives as something else) is a clear error.
    {
      const {browserContextId} = await browser.send('Target.createBrowserContext');
      const {targetId} = await browser.send('Target.createTarget',
                                            {url: 'about:blank', browserContextId});
      const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
      const bad = new Page(browser, sessionId);
      bad.targetId = targetId;
      await bad.send('Fetch.enable', {patterns: [{urlPattern: '*.data'}]});
      bad.on('Fetch.requestPaused', (p) => bad.send('Fetch.fulfillRequest', {
        requestId: p.requestId, responseCode: 200,
        body: Buffer.from('not a data package '.repeat(40)).toString('base64')}).catch(() => {}));
      await bad.send('Page.navigate', {url});
      const told = await bad.until(`document.getElementById('status-text') &&
          getComputedStyle(document.getElementById('status')).display !== 'none' &&
          /出错/.test(document.getElementById('status-text').textContent) &&
          document.getElementById('status-text').textContent`, 'the message', 15000)
                       .catch(() => '');
      check(told === '游戏出错了，请刷新页面再试', `a damaged data package: the page says ${told}`);
      await browser.send('Target.disposeBrowserContext', {browserContextId});
    }

    // 14. A second visit with no network at all: the service worker has the whole game. It
    // comes from a second server of the same build: its own origin, so its own storage and
    // service worker.
    server2 = await serve(path.join(__dirname, '../../build/web'));
    const away = await openGame(browser, true, await browser.newPage());
    await away.page.send('Network.enable');
    await away.page.send('Page.navigate', {url: server2.url + 'index.html'});
    await away.firstFrame();
    const headers = await away.page.eval(`Promise.all([
        fetch(Module.locateFile('onemore.wasm'), {cache: 'no-store'}),
        fetch('index.html', {cache: 'no-store'})]).then((r) => r.map((x) =>
        x.headers.get('cache-control')))`);
    check(headers[0] === 'max-age=31536000, immutable' && headers[1] === 'no-cache',
          `files named by their content are kept for good, the page is asked for each time ` +
              `(${headers.join('; ')})`);
    await away.page.until(`navigator.serviceWorker.controller !== null`,
                          'the service worker to take the page', 30000);
    await sleep(300);
    server2.close();
    server2 = null;
    await away.page.send('Network.emulateNetworkConditions',
                         {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    await away.page.eval('window.onemoreBeforeReload = true');
    await away.page.send('Page.reload');
    await away.page.until('!window.onemoreBeforeReload', 'the page again', 30000);
    bench.firstFrameOfflineMs = Math.round(await away.firstFrame());
    mark = await away.mark();
    await sleep(500);
    await away.tap(kNewGame);
    const offline = await away.event(mark, `e.ev === 'load' && e.name === 'Marro'`, 'Marro', 10000)
                        .catch(() => null);
    check(Boolean(offline), `with no network and no server a reload plays ` +
                                `(first frame in ${bench.firstFrameOfflineMs} ms)`);
    await away.page.close();

    const f = bench.fade, iv = bench.fadeIntervals;
    console.log(`  time to first frame ${bench.firstFrameMs} ms on fast 4G (after a reload ` +
                `${bench.firstFrameAfterReloadMs} ms, offline ${bench.firstFrameOfflineMs} ms), ` +
                `${bench.renderer}`);
    console.log(`  fade: ${f.n} steps, cost median ${f.median.toFixed(2)} ms, 95th percentile ` +
                `${f.p95.toFixed(2)} ms, worst ${f.max.toFixed(1)} ms; step interval median ` +
                `${iv.median.toFixed(1)} ms; the step that builds the next scene ` +
                `${(bench.sceneBuildStepMs || 0).toFixed(1)} ms`);
    console.log(`  idle menu: ${bench.idle.n} steps a second, cost median ` +
                `${bench.idle.median.toFixed(2)} ms`);
    fs.writeFileSync(path.join(outDir, 'bench.json'), JSON.stringify(bench, null, 2) + '\n');
  } catch (err) {
    check(false, String(err.message || err));
    if (game) await game.page.screenshot(path.join(outDir, 'failure.png')).catch(() => {});
  } finally {
    if (server2) server2.close();
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.closeSync(logFile);
  }
  if (results.failed) console.log(`  browser and page log: ${path.join(outDir, 'browser.log')}`);
  console.log(`web: ${results.passed} passed, ${results.failed} failed`);
  process.exitCode = results.failed ? 1 : 0;
}

if (require.main === module) main();

module.exports = {openGame, onScreen, centreOf, kNewGame, kQuitGame, kSaveButton, kCentre};
