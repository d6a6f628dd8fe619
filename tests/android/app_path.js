#!/usr/bin/env node
// The browser build as the Android app serves it, in headless Chromium as a phone: every
// request for https://appassets.androidplatform.net/ (the page's and its service worker's) is
// answered over the DevTools protocol from the APK's assets/web/, with the MIME table read out
// of the APK's own dex, as the app's Assets class answers it; and the app's bridges are there
// as stand-ins. The menu comes up, back leaves from it before any tap and goes into the page
// after one, a new game plays to its first choice, the save reaches IndexedDB, the service
// worker takes the next start, 退出游戏 asks the app to close, no fullscreen is asked for, and
// the app's check page finds nothing wrong.
// Usage: app_path.js WEB_DIR SMALI_DIR OUTDIR   (WEB_DIR: the APK's assets/web, unpacked;
//        SMALI_DIR: baksmali's disassembly of its dex)
'use strict';
const fs = require('fs');
const path = require('path');
const {Browser, findChromium, tempProfile} = require('../../tools/web/cdp.js');
const {openGame, kNewGame, kQuitGame, kCentre} = require('../web/play.js');

const [webDir, smaliDir, outDir] = process.argv.slice(2);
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

// The origin and the extension -> MIME type table, as the app's dex has them.
function appTable() {
  const assets = fs.readFileSync(path.join(smaliDir, 'org/onemore/game/Assets.smali'), 'utf8');
  const origin = /\.field static final ORIGIN:Ljava\/lang\/String; = "([^"]+)"/.exec(assets)[1];
  const types = {};
  const put = /const-string (v\d+), "([^"]*)"\s+const-string (v\d+), "([^"]*)"\s+invoke-virtual \{v\d+, \1, \3\}, Ljava\/util\/HashMap;->put/g;
  for (let m; (m = put.exec(assets));) types[m[2]] = m[4];
  return {origin, types};
}

// What Assets.respond answers for a path on the app's origin.
function respond(table, url) {
  let rel = decodeURIComponent(new URL(url).pathname);
  if (rel.endsWith('/')) rel += 'index.html';
  const missing = {code: 404, type: 'text/plain; charset=utf-8', body: Buffer.alloc(0)};
  if (rel.includes('..')) return missing;
  let body;
  try {
    body = fs.readFileSync(path.join(webDir, rel));
  } catch {
    return missing;
  }
  let type = table.types[rel.slice(rel.lastIndexOf('.') + 1)] || 'application/octet-stream';
  if (type.startsWith('text/')) type += '; charset=utf-8';
  return {code: 200, type, body};
}

// The app's back button (Game.onBackPressed): back in the WebView's history when it can go
// back, else out of the app. The app's WebView starts at the game's page: what the tab had
// before it does not count.
async function appBack(page, origin) {
  const {currentIndex, entries} = await page.send('Page.getNavigationHistory');
  const first = entries.findIndex((e) => e.url.startsWith(origin));
  if (currentIndex <= first) return false;
  await page.send('Page.navigateToHistoryEntry', {entryId: entries[currentIndex - 1].id});
  return true;
}

async function main() {
  const table = appTable();
  check(table.types.wasm === 'application/wasm' && table.types.html === 'text/html' &&
            table.origin === 'https://appassets.androidplatform.net/',
        `the app answers ${table.origin} with ${Object.keys(table.types).length} types ` +
            `(.wasm as ${table.types.wasm})`);
  const profile = tempProfile();
  const browser = Browser.launch({exe: findChromium(), profile, log});
  const asked = [];
  let game;
  try {
    // At the browser's level, so that the service worker's fetches are answered too, as the
    // app's ServiceWorkerClient does.
    browser.on((msg) => {
      if (msg.method !== 'Fetch.requestPaused') return;
      const p = msg.params;
      const r = respond(table, p.request.url);
      asked.push({url: p.request.url, code: r.code});
      browser.send('Fetch.fulfillRequest', {
        requestId: p.requestId, responseCode: r.code,
        responseHeaders: [{name: 'Content-Type', value: r.type}], body: r.body.toString('base64'),
      }, msg.sessionId).catch((err) => log(`fulfil ${p.request.url}: ${err.message}`));
    });
    await browser.send('Fetch.enable', {patterns: [{urlPattern: table.origin + '*'}]});

    game = await openGame(browser, true, null, log);
    const {page} = game;
    // The app's bridges, there before the page's scripts as addJavascriptInterface puts them.
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: `
      window.onemoreApp = {quit: () => { window.onemoreQuit = (window.onemoreQuit || 0) + 1; }};
      window.onemoreAppSaid = [];
      window.onemoreAppVoice = {start() {}, state: () => 'ready',
                                speak: (t) => (window.onemoreAppSaid.push(t), true),
                                speaking: () => false, stop() {}};`});

    // 1. The menu, from the app's origin; back before any tap leaves the app.
    await page.send('Page.navigate', {url: table.origin + 'index.html'});
    const firstMs = Math.round(await game.firstFrame());
    check(await page.eval('Module.onemore.scene') === 'Start' &&
              await page.eval('location.origin + String(isSecureContext)') ===
                  table.origin.replace(/\/$/, '') + 'true',
          `the menu comes up on the app's secure origin (first frame in ${firstMs} ms)`);
    await page.until('Module.onemore.complete', 'the rest of the data', 30000);
    const none = asked.filter((a) => a.code !== 200).map((a) => a.url);
    check(none.length === 0, `every file the page asked for is in the APK ` +
              `(${asked.length} requests${none.length ? '; missing: ' + none.join(', ') : ''})`);
    check(!(await appBack(page, table.origin)),
          'before any tap the back button leaves the app');

    // 2. A new game, played to its first choice at a quick tapping pace; on the way, back goes
    // into the page (the settings, and out of them) and the game's writes reach IndexedDB.
    await sleep(500);
    let mark = await game.mark();
    await game.tap(kNewGame);
    await game.event(mark, `e.ev === 'load' && e.name === 'Marro'`, 'Marro');
    check(!(await page.eval('document.fullscreenElement')),
          'the first tap asks for no fullscreen (the app is full screen, its WebView has none)');
    mark = await game.mark();
    await game.tap(kCentre);
    await game.event(mark, `e.ev === 'tap'`, 'the first tap in Marro', 5000);
    const backed = await appBack(page, table.origin);
    await game.event(mark, `e.ev === 'press' && e.obj === 'settings'`, 'the settings', 5000)
        .catch(() => null);
    await sleep(300);
    const again = await appBack(page, table.origin);
    const closed = await game.event(mark, `e.ev === 'press' && e.obj === 'close'`,
                                    'the settings closed', 5000).catch(() => null);
    check(backed && again && Boolean(closed) && await page.eval('Module.onemore.scene') === 'Marro',
          'in the game the back button opens the settings and closes them, and the game stays');
    const choice = (e) => e.ev === 'show' && (e.obj === 'right' || e.obj === 'left');
    const started = Date.now();
    let reached = null;
    while (!reached && Date.now() - started < 150000) {
      await game.tap(kCentre);
      await sleep(300);
      reached = (await game.events(mark)).find(choice);
    }
    check(Boolean(reached), `taps play to the first choice (${reached ? reached.obj : 'none'} ` +
              `after ${Math.round((Date.now() - started) / 1000)} s)`);
    await sleep(1500);
    await page.screenshot(path.join(outDir, 'choice.png'));
    const synced = await game.synced().then(() => true, () => false);
    check(synced, 'the game\'s writes reach IndexedDB on the app\'s origin');
    const controlled = await page.until('navigator.serviceWorker.controller !== null',
                                        'the service worker to take the page', 20000)
                           .catch(() => false);
    check(Boolean(controlled), 'the service worker, fed from the APK, takes the page');

    // 3. The next start: from the service worker; 退出游戏 asks the app to close.
    const before = asked.length;
    await page.eval('window.onemoreBeforeReload = true');
    await page.send('Page.navigate', {url: table.origin + 'index.html'});
    await page.until('!window.onemoreBeforeReload', 'the page again', 30000);
    await game.firstFrame();
    const fromApk = asked.slice(before).map((a) => new URL(a.url).pathname);
    check(!fromApk.some((p) => /\.(wasm|data)$/.test(p)),
          `the next start takes the game from the service worker (asked the app for ` +
              `${fromApk.join(', ') || 'nothing'})`);
    await page.until('Module.onemore.complete', 'the rest of the data', 30000);
    // 读给我听 in the app speaks through the app's own voice: nothing of espeak-ng is fetched.
    const voiceFrom = asked.length;
    const voiceAsked = () =>
      asked.slice(voiceFrom).filter((a) => /\/voice\.[0-9a-f]{10}\./.test(a.url)).length;
    await page.eval(`onemoreSpeech.enable(true), onemoreSpeech.say('回头看了一眼。',
                     'hui2 tou2 kan4 le5 yi4 yan3 。', 1, 1), true`);
    await page.until(`window.onemoreAppSaid.length > 0`, 'the app to be asked to speak', 5000)
        .catch(() => {});
    check((await page.eval('window.onemoreAppSaid')).includes('回头看了一眼。') && voiceAsked() === 0,
          `读给我听 speaks through the app's voice (asked for espeak-ng's files ${voiceAsked()} times)`);
    await page.eval('onemoreSpeech.enable(false), true');
    await sleep(800);
    mark = await game.mark();
    await game.tap(kQuitGame);
    await game.event(mark, `e.ev === 'quit'`, 'the game to quit', 5000);
    await sleep(300);
    const quit = await page.eval(`[window.onemoreQuit || 0,
        getComputedStyle(document.getElementById('status')).display !== 'none']`);
    check(quit[0] === 1 && !quit[1],
          `退出游戏 asks the app to close (${quit[0]} time) instead of saying goodbye`);

    // 4. The app's check page: nothing it can judge here is wrong.
    await page.send('Page.navigate', {url: table.origin + 'check.html'});
    await page.until('window.onemoreCheck && window.onemoreCheck.done', 'the check page', 10000);
    await page.eval('window.onemoreCheck.done');
    await sleep(300);
    const rows = await page.eval('window.onemoreCheck.rows');
    await page.screenshot(path.join(outDir, 'check.png'));
    const judged = Object.entries(rows).filter(([, r]) => r.state !== 'info');
    const wrong = judged.filter(([, r]) => r.state !== 'ok');
    check(judged.length >= 8 && wrong.length === 0,
          `the check page: ${judged.length} rows judged, ` +
              (wrong.length ? wrong.map(([k, r]) => `${k} ${r.state}: ${r.detail}`).join('; ') :
                              'all 正常'));
  } catch (err) {
    check(false, String(err.message || err));
    if (game) await game.page.screenshot(path.join(outDir, 'failure.png')).catch(() => {});
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.closeSync(logFile);
  }
  if (results.failed) console.log(`  browser and page log: ${path.join(outDir, 'browser.log')}`);
  console.log(`app path: ${results.passed} passed, ${results.failed} failed`);
  process.exitCode = results.failed ? 1 : 0;
}

main();
