#!/usr/bin/env node
// The page's language, in headless Chromium as a phone whose browser speaks English: a first
// visit opens the game and the page's own texts in English; the game's language row switches
// both to Chinese at once, and the next visit keeps the player's choice over the browser's.
// Usage: language.js OUTDIR (serves build/web itself)
'use strict';
const fs = require('fs');
const path = require('path');
const {Browser, findChromium, tempProfile} = require('../../tools/web/cdp.js');
const {serve} = require('../../tools/web/serve.js');
const {openGame, kQuitGame, centreOf} = require('./play.js');

const kVeskRoute = kQuitGame;  // the third button, where 退出游戏 stands without the route

const [outDir] = process.argv.slice(2);
const results = {passed: 0, failed: 0};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
function check(ok, what) {
  results[ok ? 'passed' : 'failed']++;
  console.log(`  ${ok ? 'ok  ' : 'FAIL'}  ${what}`);
  return ok;
}

async function main() {
  fs.mkdirSync(outDir, {recursive: true});
  const log = fs.openSync(path.join(outDir, 'language.log'), 'w');
  const say = (line) => fs.writeSync(log, line + '\n');
  const server = await serve(path.join(__dirname, '../../build/web'));
  const profile = tempProfile();
  const browser = Browser.launch({exe: findChromium(), profile, log: say, lang: 'en-US'});
  const page = () => game.page.eval(`({title: document.title, lang: document.documentElement.lang,
      kept: localStorage.getItem('onemore.lang')})`);
  let game = null;
  try {
    game = await openGame(browser, true, null, say);
    // The Marro route done, so that the menu offers Vesk's, whose lines the game writes.
    await game.page.send('Page.navigate',
                         {url: server.url + 'index.html?args=--set-int%20marropass=1%20--set-str%20VeskScenes=Vesk'});
    await game.firstFrame();
    const page_ = game.page;
    const first = await game.event(0, `e.ev === 'lang'`, 'the game\'s language', 10000)
        .catch(() => null);
    await sleep(500);
    await game.page.screenshot(path.join(outDir, 'english-menu.png'));
    let p = await page();
    check(first && first.lang === 'en' && p.title === 'One More Time' && p.lang === 'en',
          `a first visit from an English browser: the game in ${first && first.lang}, the page's ` +
              `title "${p.title}", its language ${p.lang}`);

    // A story's lines come with the rest of the data, after the language was chosen: the ones
    // the game writes are shown in it too.
    await page_.until('Module.onemore.complete', 'the rest of the data', 30000);
    await sleep(1000);
    let mark = await game.mark();
    await game.tap(kVeskRoute);
    await game.event(mark, `e.ev === 'load' && e.name === 'Vesk'`, 'the Vesk route', 10000);
    await sleep(2500);
    await game.tap([540, 960]);  // its title read, on to its first line
    const line = await game.event(mark, `e.ev === 'text' && e.scene === 'Vesk' && e.text`,
                                  'the first line', 15000).catch(() => null);
    check(line && !/[\u2e80-\u9fff]/.test(line.text),
          `the story's first line is in English: ${line && JSON.stringify(line.text)}`);

    await game.page.send('Page.navigate', {url: server.url + 'index.html'});
    await game.firstFrame();
    await sleep(1500);
    await game.tap(centreOf('settings'));
    await sleep(800);
    mark = await game.mark();
    await game.tap(centreOf('setting_langtoggle'));
    const switched = await game.event(mark, `e.ev === 'lang'`, 'the switch', 5000)
        .catch(() => null);
    const relabelled = await game.event(mark, `e.ev === 'text' && e.obj === 'settingvalue_lang'`,
                                        'the row', 5000).catch(() => null);
    await sleep(300);
    p = await page();
    check(switched && switched.lang === 'zh' && relabelled && relabelled.text === '中文' &&
              p.title === '《再来一次》' && p.lang === 'zh-CN' && p.kept === 'zh',
          `the language row switches the game (${switched && switched.lang}, the row reads ` +
              `${relabelled && relabelled.text}) and the page at once (title "${p.title}", ` +
              `${p.lang}, kept ${p.kept})`);

    await game.page.send('Page.navigate', {url: server.url + 'index.html'});
    await game.firstFrame();
    await sleep(1000);
    p = await page();
    const events = await game.events(0);
    check(p.title === '《再来一次》' && p.lang === 'zh-CN' && !events.some((e) => e.ev === 'lang'),
          `the next visit keeps the player's Chinese over the browser's English (title ` +
              `"${p.title}", ${p.lang})`);
  } catch (err) {
    check(false, String(err.message || err));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.closeSync(log);
  }
  console.log(`web language: ${results.passed} passed, ${results.failed} failed`);
  process.exitCode = results.failed ? 1 : 0;
}

main();
