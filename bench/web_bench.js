#!/usr/bin/env node
// The browser build on an emulated phone: 390 x 844 at device scale 3, touch, the CPU slowed 4x,
// a fast 4G link (165 ms, 9 Mbit/s down). Times the first frame of a first visit (cold: empty
// caches) and of the visit after it (warm: what the service worker and the caches kept), and
// counts the bytes of the first visit as they came over the link.
// Usage: web_bench.js URL RUNS   Prints one JSON object.
'use strict';
const {Browser, Page, findChromium, tempProfile} = require('../tools/web/cdp.js');
const fs = require('fs');

const [url, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 3);
const phone = {width: 390, height: 844, deviceScaleFactor: 3, mobile: true};
const fast4g = {offline: false, latency: 165, downloadThroughput: 9e6 / 8 * 0.9,
                uploadThroughput: 1.5e6 / 8 * 0.9};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function phonePage(browser, contextId) {
  const {targetId} = await browser.send('Target.createTarget',
                                        {url: 'about:blank', browserContextId: contextId});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const page = new Page(browser, sessionId);
  page.targetId = targetId;
  await page.send('Page.enable');
  await page.send('Runtime.enable');
  await page.send('Network.enable');
  await page.send('Emulation.setDeviceMetricsOverride', phone);
  await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  await page.send('Emulation.setCPUThrottlingRate', {rate: 4});
  await page.send('Network.emulateNetworkConditions', fast4g);
  return page;
}

async function firstFrame(page) {
  await page.until('window.Module && Module.onemore && Module.onemore.firstFrameAt',
                   'the first frame', 60000);
  return page.eval('Module.onemore.firstFrameAt - performance.timeOrigin');
}

// Where a start went, in milliseconds from the navigation: the page's own marks and the end of
// each file's arrival.
function phases(page) {
  return page.eval(`(() => {
    const out = {};
    for (const m of performance.getEntriesByType('mark'))
      if (m.name.startsWith('onemore ')) out[m.name.slice(8)] = Math.round(m.startTime);
    for (const r of performance.getEntriesByType('resource')) {
      const m = /onemore\\.[0-9a-f]{10}\\.(\\w+)$/.exec(r.name);
      if (m) out[m[1] + ' in' + (out[m[1] + ' in'] !== undefined ? ' (2)' : '')] =
          Math.round(r.responseEnd);
    }
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav) out['page in'] = Math.round(nav.responseEnd);
    out['first frame'] = Math.round(Module.onemore.firstFrameAt - performance.timeOrigin);
    return out;
  })()`);
}

async function main() {
  const profile = tempProfile();
  const browser = Browser.launch({exe: findChromium(), profile, log: () => {}});
  const out = {cold: [], warm: [], bytes: [], requests: [], coldPhases: [], warmPhases: []};
  try {
    for (let i = 0; i < runs; i++) {
      // A browser context of its own: no cache, no storage, no service worker from before.
      const {browserContextId} = await browser.send('Target.createBrowserContext');
      const cold = await phonePage(browser, browserContextId);
      let bytes = 0, requests = 0;
      cold.on('Network.loadingFinished', (p) => {
        bytes += p.encodedDataLength;
        requests++;
      });
      await cold.send('Page.navigate', {url});
      out.cold.push(Math.round(await firstFrame(cold)));
      out.coldPhases.push(await phases(cold));
      await sleep(300);
      out.bytes.push(bytes);
      out.requests.push(requests);
      // The service worker takes its files in once the game is up.
      await cold.until(`navigator.serviceWorker.controller !== null &&
                        caches.keys().then((k) => Promise.all(k.map((n) => caches.open(n)
                            .then((c) => c.keys())))).then((l) => l.some((x) => x.length >= 5))`,
                       'the service worker to keep the game', 60000);
      await cold.close();
      const warm = await phonePage(browser, browserContextId);
      await warm.send('Page.navigate', {url});
      out.warm.push(Math.round(await firstFrame(warm)));
      out.warmPhases.push(await phases(warm));
      await warm.close();
      await browser.send('Target.disposeBrowserContext', {browserContextId});
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(JSON.stringify(out));
}

main().catch((err) => {
  console.error(`web bench: ${err.message || err}`);
  process.exitCode = 1;
});
