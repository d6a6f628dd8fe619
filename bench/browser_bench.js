#!/usr/bin/env node
// The browser build on a phone-sized screen in headless Chromium with the CPU slowed four times:
// the longest main-loop step after each page turn of "Marro" (twenty taps), the longest step
// from the new game on, and the step that builds the scene. Prints one line per figure.
// Usage: browser_bench.js URL
'use strict';
const {Browser, findChromium, tempProfile} = require('../tools/web/cdp.js');

const url = process.argv[2];
const phone = {width: 390, height: 844, deviceScaleFactor: 2};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const onScreen = (cx, cy) => {
  const scale = Math.min(phone.width / 1080, phone.height / 1920);
  return {x: (phone.width - 1080 * scale) / 2 + cx * scale,
          y: (phone.height - 1920 * scale) / 2 + cy * scale};
};

async function main() {
  const exe = findChromium();
  if (!exe) throw new Error('no chromium');
  const browser = Browser.launch({exe, profile: tempProfile()});
  try {
    const page = await browser.page();
    await page.send('Runtime.enable');
    await page.send('Page.enable');
    await page.send('Emulation.setDeviceMetricsOverride', {...phone, mobile: true});
    await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
    await page.send('Emulation.setCPUThrottlingRate', {rate: 4});
    const tap = async (cx, cy) => {
      const p = onScreen(cx, cy);
      await page.tap(p.x, p.y);
    };
    // Every step's cost, kept here rather than in the page's window of the latest 600.
    const steps = async () => page.eval(`(() => {
      const o = Module.onemore, out = o.frameStarts.map((s, i) => [s, o.frameCosts[i]]);
      o.frameStarts.length = 0; o.frameCosts.length = 0; return out; })()`);
    await page.send('Page.navigate', {url});
    await page.until('window.Module && Module.onemore && Module.onemore.firstFrameAt',
                     'the first frame', 120000);
    await sleep(2000);
    await steps();
    const all = [];
    await tap(540, 540);  // 新的游戏: the button at 240, 480, 600 x 120 on the canvas
    await page.until(`Module.onemore.scene === 'Marro'`, 'the scene Marro', 60000);
    const load = await page.eval('Module.onemore.frameCosts[Module.onemore.loadStep] || 0');
    await sleep(3000);
    all.push(...await steps());
    const turns = [];
    for (let i = 0; i < 20; ++i) {
      const at = await page.eval('performance.now()');
      await tap(540, 960);
      await sleep(1800);
      const got = await steps();
      all.push(...got);
      const after = got.filter(([s]) => s >= at - 20 && s < at + 1500).map(([, c]) => c);
      turns.push(Math.max(0, ...after));
    }
    turns.sort((a, b) => a - b);
    const costs = all.map(([, c]) => c).sort((a, b) => a - b);
    const p95 = costs[Math.floor(costs.length * 0.95)] || 0;
    console.log(`browser: longest step at a page turn: ${turns[turns.length - 1].toFixed(1)} ms ` +
                `(median of the ${turns.length} turns' longest ${turns[turns.length >> 1].toFixed(1)} ms)`);
    console.log(`browser: longest step in play: ${costs[costs.length - 1].toFixed(1)} ms ` +
                `(95th percentile ${p95.toFixed(1)} ms, ${costs.length} steps)`);
    console.log(`browser: the step that builds the scene: ${load.toFixed(1)} ms`);
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(`browser bench: ${err.message}`);
  process.exit(1);
});
