#!/usr/bin/env node
// The browser build in headless Chromium on a phone-sized screen: start menu → new game → the
// text box of "Marro" → save → reload → load the saved game, which must bring back "Marro"; then
// the same after the browser itself restarts, and a damaged store that must be moved aside.
// Also measures the time to the first frame and the cost of frames while a fade runs.
// Usage: play.js URL OUTDIR
'use strict';
const fs = require('fs');
const path = require('path');
const {Browser, findChromium, tempProfile} = require('../../tools/web/cdp.js');

const [url, outDir] = process.argv.slice(2);
const phone = {width: 390, height: 844, deviceScaleFactor: 2};  // a common phone, in CSS pixels
const results = {passed: 0, failed: 0};
fs.mkdirSync(outDir, {recursive: true});
const logFile = fs.openSync(path.join(outDir, 'browser.log'), 'w');
const log = (line) => fs.writeSync(logFile, line + '\n');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function check(ok, what) {
  results[ok ? 'passed' : 'failed']++;
  console.log(`  ${ok ? 'ok  ' : 'FAIL'}  ${what}`);
  return ok;
}

// Page coordinates of a point on the 1080 x 1920 canvas, letterboxed as the game does it.
function onScreen(cx, cy) {
  const scale = Math.min(phone.width / 1080, phone.height / 1920);
  return {
    x: (phone.width - 1080 * scale) / 2 + cx * scale,
    y: (phone.height - 1920 * scale) / 2 + cy * scale,
  };
}

const kNewGame = [540, 625];
const kLoadGame = [540, 785];
const kQuitGame = [540, 1105];
const kSaveButton = [790 + 125, 40 + 55];
const kCentre = [540, 960];

// One browser tab with the game and the helpers the steps use. With `touch` the tab is a phone
// that taps; without, a desktop browser that clicks.
async function openGame(browser, touch = true) {
  const page = await browser.page();
  page.on('Runtime.consoleAPICalled', (p) =>
    log(`console.${p.type}: ${p.args.map((a) => a.value ?? a.description).join(' ')}`));
  page.on('Runtime.exceptionThrown', (p) =>
    log(`exception: ${p.exceptionDetails.exception?.description || p.exceptionDetails.text}`));
  await page.send('Runtime.enable');
  await page.send('Page.enable');
  await page.send('Emulation.setDeviceMetricsOverride', {...phone, mobile: touch});
  if (touch) await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  const game = {
    page,
    tap: (c) => {
      const p = onScreen(...c);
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

async function main() {
  const exe = findChromium();
  const profile = tempProfile();
  let browser = Browser.launch({exe, profile, log});
  let game;
  const bench = {};
  try {
    game = await openGame(browser);
    const {page} = game;

    // 1. A fresh profile: the start menu, filling the phone's screen.
    await page.send('Page.navigate', {url});
    bench.firstFrameMs = Math.round(await game.firstFrame());
    check(await page.eval('Module.onemore.scene') === 'Start', 'the game starts in the start menu');
    const title = await page.eval('document.title');
    check(title === '《再来一次》', `the page is titled ${title}`);
    const box = await page.eval(
        '[innerWidth, innerHeight, Module.canvas.width, Module.canvas.height, devicePixelRatio]');
    check(box[2] === Math.round(box[0] * box[4]) && box[3] === Math.round(box[1] * box[4]),
          `the canvas fills the screen (${box[2]} x ${box[3]} pixels for ${box[0]} x ${box[1]})`);
    bench.renderer = await page.eval(`Module.canvas.getContext('webgl') ||
                                      Module.canvas.getContext('webgl2') ? 'WebGL' : 'software'`);
    await sleep(300);
    await page.screenshot(path.join(outDir, 'start.png'));
    // What a step costs while nothing moves: the page calls one every display refresh.
    await page.eval('Module.onemore.frameCosts.length = 0; Module.onemore.frameStarts.length = 0');
    await sleep(1000);
    bench.idle = stats(await page.eval('Module.onemore.frameCosts.slice()'));

    // 2. New game: the menu fades to black, then "Marro" loads. The fade's steps are timed.
    let mark = await game.mark();
    await page.eval('Module.onemore.frameCosts.length = 0; Module.onemore.frameStarts.length = 0');
    await game.tap(kNewGame);
    await game.event(mark, `e.ev === 'press' && e.obj === 'newgame'`, 'the press of 新的游戏');
    const loaded = await game.event(mark, `e.ev === 'load' && e.name === 'Marro'`, 'Marro');
    check(Boolean(loaded), 'a tap on 新的游戏 starts the scene Marro');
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

    // 3. Page 0's lines, tapped through until the save button shows; the text box is shot once.
    mark = await game.mark();
    await game.event(mark, `e.ev === 'show' && e.obj === 'Text_0'`, 'the first text box');
    let shot = false, saveShown = false, taps = 0;
    for (let i = 0; i < 12 && !saveShown; i++, taps++) {
      const before = await game.mark();
      await game.tap(kCentre);
      await game.event(before, `e.ev === 'tap'`, 'the tap', 5000);
      await sleep(100);
      const all = await game.events(before);
      saveShown = all.some((e) => e.ev === 'show' && e.obj === 'savebutton');
      const line = all.find((e) => e.ev === 'text' && e.obj.startsWith('Text_'));
      if (!shot && line) {
        await sleep(700);  // the box fades in over half a second
        await page.screenshot(path.join(outDir, 'textbox.png'));
        shot = true;
        check(/[\u4e00-\u9fff]/.test(line.text), `the text box shows Chinese text: ${line.text}`);
      }
      await sleep(600);
    }
    check(shot, 'a tap shows a line in the text box');
    check(saveShown, `the save button appears after page 0 (${taps} taps)`);
    const answered = (await game.events(mark)).filter((e) => e.ev === 'tap').length;
    check(answered === taps, `each touch is one tap for the game (${answered} for ${taps})`);
    await sleep(1200);  // the button fades in

    // 4. Save, and wait until the browser has the file.
    mark = await game.mark();
    await game.tap(kSaveButton);
    const saved = await game.event(mark, `e.ev === 'set' && e.key === 'Scenes'`, 'the save');
    check(saved.value === 'Marro', 'the save button stores the scene Marro');
    await game.synced();
    check(await page.eval('Module.onemore.syncs.failed') === 0, 'the save reached IndexedDB');

    // 5. Reload, and load the saved game from the menu.
    // The old document answers until the new one replaces it: wait for the new one.
    await page.eval('window.onemoreBeforeReload = true');
    await page.send('Page.reload');
    await page.until('!window.onemoreBeforeReload', 'the reloaded page', 60000);
    bench.firstFrameAfterReloadMs = Math.round(await game.firstFrame());
    check(await page.eval('Module.onemore.scene') === 'Start', 'after a reload the menu is back');
    await loadSaved(game, 'after a reload');
    await page.screenshot(path.join(outDir, 'loaded.png'));

    // 6. The browser closes and starts again on the same profile: the save is still there.
    // This time the pointer is a mouse.
    await browser.close();
    browser = Browser.launch({exe, profile, log});
    game = await openGame(browser, false);
    await game.page.send('Page.navigate', {url});
    await game.firstFrame();
    await loadSaved(game, 'after a browser restart, with a mouse click');

    // 7. A damaged file in IndexedDB: moved aside with a message, and the game starts with what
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
                  '/save/progress.db');
        files.delete('/save/progress.db-wal');
        tx.oncomplete = () => resolve(true);
        tx.onerror = () => reject(tx.error);
      };
    })`);
    await game.page.send('Page.navigate', {url});
    await sleep(100);
    await game.firstFrame();
    const messages = await game.page.eval('Module.onemore.storeMessages');
    check(messages.some((m) => /is damaged; moved it to \/save\/progress\.db\.damaged-/.test(m)),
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
    check(kept.some((k) => /^\/save\/progress\.db\.damaged-/.test(k)) &&
              kept.includes('/save/progress.db'),
          `the damaged file is kept beside a new store (${kept.join(', ')})`);

    // 8. 退出游戏 cannot close a tab: the page says goodbye, and a click starts again.
    const mark8 = await game.mark();
    await sleep(500);
    await game.tap(kQuitGame);
    await game.event(mark8, `e.ev === 'quit'`, 'the game to quit', 5000);
    const bye = await game.page.eval(`getComputedStyle(document.getElementById('status')).display
                                      !== 'none' && document.getElementById('status-text')
                                      .textContent`);
    check(/感谢游玩/.test(bye || ''), `after 退出游戏 the page says: ${bye}`);
    await game.page.click(100, 100);
    await sleep(300);
    await game.firstFrame();
    check(await game.page.eval('Module.onemore.scene') === 'Start', 'a click starts the game again');

    const f = bench.fade, iv = bench.fadeIntervals;
    console.log(`  time to first frame ${bench.firstFrameMs} ms (after a reload ` +
                `${bench.firstFrameAfterReloadMs} ms), ${bench.renderer}`);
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
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.closeSync(logFile);
  }
  if (results.failed) console.log(`  browser and page log: ${path.join(outDir, 'browser.log')}`);
  console.log(`web: ${results.passed} passed, ${results.failed} failed`);
  process.exitCode = results.failed ? 1 : 0;
}

main();
