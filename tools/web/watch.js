// What a visit looks like from the browser's side, not the game's: the main thread's tasks from
// Chromium's own trace, the frames the screen showed (a screencast, each scored for brightness
// and for how much of the settled screen's detail it has), and the bytes that crossed the link
// (a proxy in front of the server, so that the service worker's requests count too).
'use strict';
const net = require('net');
const {Page} = require('./cdp.js');

const kCategories = ['devtools.timeline', 'disabled-by-default-devtools.timeline',
                     'blink.user_timing'];
// With ONEMORE_TRACE_DIR set, each watch also samples the JavaScript and WebAssembly on the
// stack and writes the whole trace there (trace-N.json), for finding what a long task did.
const traceDir = process.env.ONEMORE_TRACE_DIR;
let traces = 0;

// A TCP proxy to 127.0.0.1:`port` that counts the bytes sent to the browser. Its `url` replaces
// the server's; `bytes` can be reset between visits.
function byteCounter(port) {
  const counter = {bytes: 0, sockets: new Set()};
  counter.server = net.createServer((client) => {
    const upstream = net.connect(port, '127.0.0.1');
    counter.sockets.add(client).add(upstream);
    upstream.on('data', (d) => {
      counter.bytes += d.length;
      client.write(d);
    });
    client.on('data', (d) => upstream.write(d));
    const end = () => {
      client.destroy();
      upstream.destroy();
      counter.sockets.delete(client);
      counter.sockets.delete(upstream);
    };
    client.on('close', end).on('error', end);
    upstream.on('close', end).on('error', end);
  });
  counter.ready = new Promise((resolve) => counter.server.listen(0, '127.0.0.1', () => {
    counter.url = `http://127.0.0.1:${counter.server.address().port}/`;
    resolve(counter);
  }));
  counter.close = () => {
    for (const s of counter.sockets) s.destroy();
    return new Promise((resolve) => counter.server.close(resolve));
  };
  return counter;
}

// Starts watching `page` (before its navigation): the trace of the whole browser and the page's
// screencast. stop() gives {tasks, frames, marks} in milliseconds from the navigation.
async function watch(browser, page) {
  const events = [];
  const frames = [];
  const take = (m) => {
    if (m.method === 'Tracing.dataCollected') events.push(...m.params.value);
  };
  browser.on(take);
  const categories = traceDir ? [...kCategories, 'disabled-by-default-v8.cpu_profiler'] :
                                kCategories;
  await browser.send('Tracing.start', {traceConfig: {includedCategories: categories},
                                       transferMode: 'ReportEvents'});
  page.on('Page.screencastFrame', (p) => {
    frames.push({wall: p.metadata.timestamp * 1000, data: p.data});
    page.send('Page.screencastFrameAck', {sessionId: p.sessionId}).catch(() => {});
  });
  await page.send('Page.startScreencast', {format: 'jpeg', quality: 70, everyNthFrame: 1});
  return {
    async stop() {
      await page.send('Page.stopScreencast').catch(() => {});
      const complete = new Promise((resolve) => browser.on((m) => {
        if (m.method === 'Tracing.tracingComplete') resolve();
      }));
      await browser.send('Tracing.end');
      await complete;
      if (traceDir)
        require('fs').writeFileSync(`${traceDir}/trace-${++traces}.json`, JSON.stringify(events));
      const origin = await page.eval('performance.timeOrigin');
      const marks = await page.eval(`performance.getEntriesByType('mark')
          .filter((m) => m.name.startsWith('onemore ')).map((m) => [m.name, m.startTime])`);
      return {...mainThread(events, marks),
              frames: frames.map((f) => ({t: f.wall - origin, data: f.data}))};
    },
  };
}

// The page's main-thread tasks, and its marks, in its own milliseconds: the renderer is the one
// whose trace holds the page's marks, and the marks tie the trace's clock to the page's.
function mainThread(events, pageMarks) {
  const marks = events.filter((e) => e.cat === 'blink.user_timing' &&
                                     e.name.startsWith('onemore ') && e.ph !== 'M');
  if (!marks.length || !pageMarks.length) throw new Error('the trace holds none of the page\'s marks');
  const pid = marks[marks.length - 1].pid;
  // A name's last mark in the page is its last in the trace (earlier ones may predate it).
  const byName = new Map(pageMarks);
  const tied = marks.filter((e) => e.pid === pid && byName.has(e.name)).pop();
  if (!tied) throw new Error('the trace holds none of the page\'s marks');
  const last = marks.filter((e) => e.pid === pid && e.name === tied.name).pop();
  const offset = last.ts / 1000 - byName.get(tied.name);
  const thread = events.find((e) => e.pid === pid && e.name === 'thread_name' &&
                                    e.args.name === 'CrRendererMain');
  const tasks = events.filter((e) => e.pid === pid && thread && e.tid === thread.tid &&
                                     e.name === 'RunTask' && e.dur > 0)
                    .map((e) => ({t: e.ts / 1000 - offset, ms: e.dur / 1000}));
  return {tasks, marks: Object.fromEntries(pageMarks)};
}

// The longest task that runs in [from, to) (one that starts before and runs into it counts).
function longest(tasks, from, to) {
  let best = {t: from, ms: 0};
  for (const k of tasks)
    if (k.t < to && k.t + k.ms > from && k.ms > best.ms) best = k;
  return best;
}

// Scores the screencast's frames in a page of their own (not slowed): each frame's mean
// brightness (0..255) over the whole screen, and the share of the settled frame's detail (its
// edges: text, buttons) that it shows at half their strength or more. The last frame is the
// settled one.
async function score(browser, frames) {
  if (!frames.length) return [];
  const judge = await browser.newPage();
  try {
    const out = [];
    // A few frames at a time: the protocol's messages stay small.
    const settled = frames[frames.length - 1].data;
    for (let i = 0; i < frames.length; i += 8) {
      const part = frames.slice(i, i + 8).map((f) => f.data);
      const got = await judge.eval(`(async () => {
        const grey = async (b64) => {
          const blob = await (await fetch('data:image/jpeg;base64,' + b64)).blob();
          const img = await createImageBitmap(blob);
          const w = 130, h = Math.round(img.height * 130 / img.width);
          const c = new OffscreenCanvas(w, h), g = c.getContext('2d');
          g.drawImage(img, 0, 0, w, h);
          const d = g.getImageData(0, 0, w, h).data, y = new Float32Array(w * h);
          for (let p = 0; p < w * h; p++)
            y[p] = 0.299 * d[4 * p] + 0.587 * d[4 * p + 1] + 0.114 * d[4 * p + 2];
          return {w, h, y};
        };
        const edges = (f) => {
          const e = new Float32Array(f.w * f.h);
          for (let r = 1; r < f.h - 1; r++)
            for (let c = 1; c < f.w - 1; c++) {
              const p = r * f.w + c;
              e[p] = Math.abs(f.y[p + 1] - f.y[p - 1]) + Math.abs(f.y[p + f.w] - f.y[p - f.w]);
            }
          return e;
        };
        const s = await grey(${JSON.stringify(settled)}), se = edges(s);
        const res = [];
        for (const b64 of ${JSON.stringify(part)}) {
          const f = await grey(b64);
          if (f.w !== s.w || f.h !== s.h) { res.push({brightness: 0, detail: 0}); continue; }
          const fe = edges(f);
          let sum = 0, strong = 0, kept = 0;
          for (let p = 0; p < f.y.length; p++) {
            sum += f.y[p];
            if (se[p] >= 48) { strong++; if (fe[p] >= se[p] / 2) kept++; }
          }
          res.push({brightness: sum / f.y.length, detail: strong ? kept / strong : 1});
        }
        return res;
      })()`, 60000);
      out.push(...got);
    }
    return frames.map((f, i) => ({t: f.t, ...out[i]}));
  } finally {
    await judge.close();
  }
}

// When the screen first showed the settled screen readably: at least half its brightness and
// half its detail. `from`: ignore frames before (the page's own loading screen).
function readableAt(scored, from = 0) {
  const settled = scored[scored.length - 1];
  const f = scored.find((s) => s.t >= from && s.brightness >= settled.brightness / 2 &&
                               s.detail >= 0.5);
  return f ? f.t : null;
}

// When the screen stopped changing: the first frame from which on every frame looks like the
// last one.
function settledAt(scored) {
  const last = scored[scored.length - 1];
  let at = last ? last.t : 0;
  for (let i = scored.length - 1; i >= 0; i--) {
    const s = scored[i];
    if (Math.abs(s.brightness - last.brightness) > 1 || s.detail < 0.97) break;
    at = s.t;
  }
  return at;
}

// A phone's page in a browser context of its own: 390 x 844 at scale 3, touch, the CPU slowed
// `slow` times, on a fast 4G link.
async function phonePage(browser, contextId, {slow = 4, link = true} = {}) {
  const {targetId} = await browser.send('Target.createTarget',
                                        {url: 'about:blank', browserContextId: contextId});
  const {sessionId} = await browser.send('Target.attachToTarget', {targetId, flatten: true});
  const page = new Page(browser, sessionId);
  page.targetId = targetId;
  await page.send('Page.enable');
  await page.send('Runtime.enable');
  await page.send('Network.enable');
  await page.send('Emulation.setDeviceMetricsOverride',
                  {width: 390, height: 844, deviceScaleFactor: 3, mobile: true});
  await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  if (slow > 1) await page.send('Emulation.setCPUThrottlingRate', {rate: slow});
  if (link)
    await page.send('Network.emulateNetworkConditions',
                    {offline: false, latency: 165, downloadThroughput: 9e6 / 8 * 0.9,
                     uploadThroughput: 1.5e6 / 8 * 0.9});
  return page;
}

module.exports = {byteCounter, watch, longest, score, readableAt, settledAt, phonePage};
