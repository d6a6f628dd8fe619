#!/usr/bin/env node
// 读给我听 on the page, in headless Chromium as a phone (which has no Chinese system voice, so
// espeak-ng's worker speaks): the first visit fetches none of the voice's files; turned on, it
// fetches them and the service worker keeps them; a line is heard, at its volume, paused and
// resumed with the game's clock, ended or cut off by hush(); the line on display fills the
// hidden live region; a screen reader's press of a hidden button is a tap on the game there.
// The game's own setting turned on in its panel speaks the story's next line, its readings
// fetched then with the later data. And with a zh-CN system voice listed: one that really starts speaks the text, one that never
// starts (listed, not installed) leaves the line to espeak-ng.
// Usage: speech.js OUTDIR (serves build/web itself, behind a proxy that logs every request)
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {Browser, Page, findChromium, tempProfile} = require('../../tools/web/cdp.js');
const {serve} = require('../../tools/web/serve.js');
const {openGame, kNewGame, centreOf} = require('./play.js');

const [outDir] = process.argv.slice(2);
const results = {passed: 0, failed: 0};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
function check(ok, what) {
  results[ok ? 'passed' : 'failed']++;
  console.log(`  ${ok ? 'ok  ' : 'FAIL'}  ${what}`);
  return ok;
}

// Every request the browser makes (the page's, its workers' and the service worker's), by path.
function loggingProxy(upstream) {
  const seen = [];
  const server = http.createServer((req, res) => {
    seen.push(new URL(req.url, 'http://x').pathname);
    const up = http.request(new URL(req.url, upstream), {method: req.method, headers: req.headers},
                            (r) => {
                              res.writeHead(r.statusCode, r.headers);
                              r.pipe(res);
                            });
    up.on('error', () => res.destroy());
    req.pipe(up);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    seen, url: `http://127.0.0.1:${server.address().port}/`,
    close: () => {
      server.close();
      server.closeAllConnections();
    },
  })));
}

// What reaches the speakers besides the game's own sound (its one script node): every other
// node connected to the output is also read by an analyser; `peak` is the loudest sample since
// it was last set to 0.
const listen = `
  window.onemoreHeard = {peak: 0};
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function(to, ...rest) {
    const r = connect.call(this, to, ...rest);
    if (to instanceof AudioDestinationNode && !(this instanceof ScriptProcessorNode)) {
      const a = this.context.createAnalyser();
      a.fftSize = 2048;
      connect.call(this, a);
      const buf = new Float32Array(a.fftSize);
      const look = () => {
        a.getFloatTimeDomainData(buf);
        for (const v of buf) onemoreHeard.peak = Math.max(onemoreHeard.peak, Math.abs(v));
        setTimeout(look, 15);
      };
      look();
    }
    return r;
  };`;

// A system voice list with one zh-CN voice, which starts speaking when `starts` (and ends 0.3 s
// later), or never does; what it was asked to say is in onemoreSystemSaid.
const systemVoice = (starts) => `
  window.onemoreSystemSaid = [];
  const zh = {lang: 'zh-CN', name: 'zh', voiceURI: 'zh', localService: true, default: false};
  window.SpeechSynthesisUtterance = class { constructor(text) { this.text = text; } };
  speechSynthesis.getVoices = () => [zh];
  speechSynthesis.cancel = () => {};
  speechSynthesis.speak = (u) => {
    onemoreSystemSaid.push(u.text);
    if (${starts}) {
      setTimeout(() => u.onstart && u.onstart({}), 30);
      setTimeout(() => u.onend && u.onend({}), 300);
    }
  };`;

async function main() {
  fs.mkdirSync(outDir, {recursive: true});
  const log = fs.openSync(path.join(outDir, 'speech.log'), 'w');
  const say = (line) => fs.writeSync(log, line + '\n');
  const server = await serve(path.join(__dirname, '../../build/web'));
  const proxy = await loggingProxy(server.url);
  const profile = tempProfile();
  const browser = Browser.launch({exe: findChromium(), profile, log: say});
  const voiceFile = (p) => /\/voice\.[0-9a-f]{10}\.(js|wasm|data)$/.test(p);
  try {
    const game = await openGame(browser, true, null, say);
    const {page} = game;
    await page.send('Page.addScriptToEvaluateOnNewDocument', {source: listen});
    await page.send('Page.navigate', {url: proxy.url + 'index.html'});
    await game.firstFrame();
    await page.until('Module.onemore.complete', 'the rest of the data', 30000);
    await page.until('navigator.serviceWorker.controller !== null', 'the service worker', 30000);
    await sleep(1500);

    // 1. The first visit, the service worker's install included, asks for none of the voice.
    const api = await page.eval(`['enable', 'say', 'hush', 'pause', 'speaking', 'mirror',
        'controls'].filter((k) => typeof (window.onemoreSpeech || {})[k] !== 'function')`);
    check(api.length === 0, `the page offers the game its speech (missing: ${api.join(', ') || 'none'})`);
    const early = proxy.seen.filter(voiceFile);
    check(early.length === 0 && proxy.seen.length > 4,
          `the first visit fetched none of the voice's files (${proxy.seen.length} requests: ` +
              `${[...new Set(proxy.seen)].join(' ')})`);

    // 2. The line on display, for a screen reader.
    const region = (text) => page.eval(`(() => {
      onemoreSpeech.mirror(${JSON.stringify(text)});
      const r = document.querySelector('[aria-live]');
      const box = r.getBoundingClientRect();
      return {text: r.textContent, live: r.getAttribute('aria-live'), id: r.id,
              seen: box.width > 1 || box.height > 1};
    })()`);
    const shown = await region('Marro停下了脚步。');
    const cleared = await region('');
    check(shown.text === 'Marro停下了脚步。' && shown.live === 'polite' && !shown.seen &&
              cleared.text === '',
          `mirror() fills the hidden live region #${shown.id} (${shown.text}) and '' clears it`);

    // 3. On: a phone's tap first (its browser plays sound only after one), then the voice.
    await game.tap([540, 250]);
    await sleep(300);
    await page.eval('onemoreSpeech.enable(true), true');
    const pinyin = 'Marro ting2 xia4 le5 jiao3 bu4 ， hui2 tou2 kan4 le5 yi4 yan3 。';
    const heard = async (volume, whole = false) => {
      await page.eval(`onemoreHeard.peak = 0, onemoreSpeech.say('Marro停下了脚步，回头看了一眼。',
                                                                 ${JSON.stringify(pinyin)}, 1,
                                                                 ${volume}), true`);
      const speaking = await page.eval('onemoreSpeech.speaking()');
      const t0 = Date.now();
      await page.until('onemoreHeard.peak > 0.005', 'the line to be heard', 20000).catch(() => {});
      const ms = Date.now() - t0;
      if (whole) await page.until('!onemoreSpeech.speaking()', 'the line to end', 15000);
      return {speaking, ms, peak: await page.eval('onemoreHeard.peak')};
    };
    const first = await heard(1);
    check(first.speaking && first.peak > 0.05,
          `say() speaks at once (speaking() true) and is heard ${first.ms} ms later, the voice ` +
              `fetched first (peak ${first.peak.toFixed(3)})`);
    const fetched = [...new Set(proxy.seen.filter(voiceFile))];
    check(fetched.length === 3, `turned on without a system voice, the page fetched the voice: ` +
                                    `${fetched.join(' ')}`);
    await sleep(400);
    const stillOn = await page.eval('onemoreSpeech.speaking()');
    await page.eval('onemoreSpeech.hush(), true');
    const afterHush = await page.eval('onemoreSpeech.speaking()');
    await sleep(100);
    await page.eval('onemoreHeard.peak = 0, true');
    await sleep(600);
    const hushed = await page.eval('onemoreHeard.peak');
    check(stillOn && !afterHush && hushed === 0,
          `hush() stops it at once: speaking() ${stillOn} → ${afterHush}, then silence ` +
              `(peak ${hushed})`);

    // 4. The volume the game gives: a quarter as loud at 0.25 (the same line, the same samples).
    await sleep(200);
    const full = (await heard(1, true)).peak;
    const quiet = (await heard(0.25, true)).peak;
    await heard(1);
    await sleep(1000);
    check(quiet / full > 0.2 && quiet / full < 0.3,
          `at volume 0.25 the line peaks at ${(quiet / full).toFixed(3)} of its loudness at 1`);

    // 5. The game's clock paused: silent but still speaking; resumed, heard again; then it
    // ends by itself.
    await page.eval('onemoreSpeech.pause(true), true');
    await sleep(100);
    await page.eval('onemoreHeard.peak = 0, true');
    await sleep(700);
    const pausedPeak = await page.eval('onemoreHeard.peak');
    const pausedSpeaking = await page.eval('onemoreSpeech.speaking()');
    await page.eval('onemoreSpeech.pause(false), true');
    await page.until('onemoreHeard.peak > 0.005', 'the line again', 3000).catch(() => {});
    const resumedPeak = await page.eval('onemoreHeard.peak');
    const ended = await page.until('!onemoreSpeech.speaking()', 'the line to end', 15000)
                      .then(() => true, () => false);
    check(pausedPeak === 0 && pausedSpeaking && resumedPeak > 0.005 && ended,
          `paused it is silent and still speaking (peak ${pausedPeak}), resumed it goes on ` +
              `(peak ${resumedPeak.toFixed(3)}), and speaking() is false once it has ended`);

    // 6. The service worker keeps the voice for play without a network.
    await sleep(500);
    const kept = await page.eval(`caches.keys().then((ks) => Promise.all(ks.map((k) =>
        caches.open(k).then((c) => c.keys())))).then((all) => all.flat().map((r) =>
        new URL(r.url).pathname).filter((p) => /voice\\./.test(p)))`);
    check(fetched.every((f) => kept.includes(f)),
          `the service worker keeps the voice's files (${kept.length} of ${fetched.length})`);

    // 7. A screen reader's press of the hidden 开始游戏 is a tap there: the game starts.
    const [cx, cy] = kNewGame;
    const rect = {name: 'newgame', caption: '开始游戏', x: (cx - 230) / 1080, y: (cy - 50) / 1920,
                  w: 460 / 1080, h: 100 / 1920};
    const mark = await game.mark();
    const button = await page.eval(`(() => {
      onemoreSpeech.controls([${JSON.stringify(rect)}]);
      const b = [...document.querySelectorAll('button')].find((x) => x.textContent === '开始游戏');
      if (!b) return null;
      const r = b.getBoundingClientRect(), c = Module.canvas.getBoundingClientRect();
      const at = [(r.left + r.width / 2 - c.left) / c.width * 1080,
                  (r.top + r.height / 2 - c.top) / c.height * 1920];
      b.click();
      return {at, hidden: getComputedStyle(b).opacity === '0', role: b.tagName};
    })()`);
    const pressed = await game.event(mark, `e.ev === 'press'`, 'the press', 5000).catch(() => null);
    check(button && Math.abs(button.at[0] - cx) < 2 && Math.abs(button.at[1] - cy) < 2 &&
              button.hidden && pressed && pressed.obj === 'newgame',
          `controls() puts an unseen button 开始游戏 over its place ` +
              `(${button ? button.at.map(Math.round).join(', ') : '-'}), and pressing it ` +
              `presses ${pressed ? pressed.obj : 'nothing'} in the game`);
    await page.eval('onemoreSpeech.controls([]), true');
    const left = await page.eval(`document.querySelectorAll('#speech-controls button').length`);
    check(left === 0, `controls([]) leaves no button (${left})`);

    // 7b. The game's own setting: 读给我听 turned on in its panel (on its second page), the
    // story's next line is spoken, its reading fetched with the later data.
    await game.event(mark, `e.ev === 'load' && e.name === 'Marro'`, 'the story', 10000);
    await sleep(2500);
    const seenBefore = proxy.seen.length;
    await game.tap([978, 1839]);  // the gear, at the right of the reading bar
    await sleep(800);
    for (const name of ['settingspages', 'setting_speechtoggle', 'close']) {
      await game.tap(centreOf(name));
      await sleep(500);
    }
    await page.eval('onemoreHeard.peak = 0, true');
    await game.tap([540, 960]);
    const spoke = await page.until('onemoreSpeech.speaking() && onemoreHeard.peak > 0.005',
                                   'the line spoken', 20000).then(() => true, () => false);
    const laterData = proxy.seen.slice(seenBefore).filter((p) => /\/onemore\.[0-9a-f]{10}\.data$/.test(p));
    check(spoke && laterData.length === 1,
          `读给我听 turned on in the game's panel: the next ` +
              `line is heard, its readings fetched with the later data (${laterData.join(' ')})`);
    await page.eval('onemoreSpeech.hush(), true');

    // 8. A listed zh-CN system voice counts only once it has really started speaking.
    for (const starts of [true, false]) {
      const {browserContextId} = await browser.send('Target.createBrowserContext');
      const {targetId} = await browser.send('Target.createTarget',
                                            {url: 'about:blank', browserContextId});
      const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
      const other = await openGame(browser, true, new Page(browser, sessionId), say);
      await other.page.send('Page.addScriptToEvaluateOnNewDocument', {source: systemVoice(starts)});
      const from = proxy.seen.length;
      await other.page.send('Page.navigate', {url: proxy.url + 'index.html'});
      await other.firstFrame();
      await other.page.eval(`onemoreSpeech.enable(true), onemoreSpeech.say('回头看了一眼。',
                             'hui2 tou2 kan4 le5 yi4 yan3 。', 1, 1), true`);
      await sleep(2500);
      const said = await other.page.eval('onemoreSystemSaid');
      const over = !(await other.page.eval('onemoreSpeech.speaking()'));
      const voice = proxy.seen.slice(from).filter(voiceFile);
      check(starts ? said.includes('回头看了一眼。') && voice.length === 0 && over :
                     !said.includes('回头看了一眼。') && voice.length === 3,
            `a listed zh-CN system voice that ${starts ? 'starts' : 'never starts'} when probed: ` +
                `the system was asked to say ${JSON.stringify(said)}, the page fetched ` +
                `${voice.length} voice files${starts ? `, and the line ${over ? 'ended' : 'did NOT end'}` : ''}`);
      await browser.send('Target.disposeBrowserContext', {browserContextId});
    }
  } catch (err) {
    check(false, String(err.message || err));
  } finally {
    await browser.close();
    proxy.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.closeSync(log);
  }
  console.log(`web speech: ${results.passed} passed, ${results.failed} failed`);
  process.exitCode = results.failed ? 1 : 0;
}

main();
