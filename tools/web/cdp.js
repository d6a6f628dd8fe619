// A small DevTools-protocol client for headless Chromium over --remote-debugging-pipe: Chromium
// reads NUL-terminated JSON on fd 3 and answers on fd 4, so no WebSocket package is needed.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function findChromium() {
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser', '/usr/bin/google-chrome'])
    if (fs.existsSync(p)) return p;
  return null;
}

class Browser {
  // options: {exe, profile, log(line), lang (the browser's language: zh-CN unless said)}
  static launch(options) {
    const b = new Browser();
    const lang = options.lang || 'zh-CN';
    const args = [
      `--lang=${lang}`, `--accept-lang=${lang}`,
      '--headless', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run',
      // As on a phone: sound may start only after a tap (with user-gesture-required a new
      // AudioContext runs at once).
      '--autoplay-policy=document-user-activation-required', '--remote-debugging-pipe',
      `--user-data-dir=${options.profile}`, 'about:blank',
    ];
    // Chromium's sandbox refuses to start as root; as anyone else it stays on.
    if (process.getuid?.() === 0) args.unshift('--no-sandbox');
    b.proc = spawn(options.exe, args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    b.proc.stderr.on('data', (d) => options.log?.(String(d).trimEnd()));
    b.out = b.proc.stdio[3];
    b.nextId = 1;
    b.waiting = new Map();
    b.listeners = [];
    let buf = Buffer.alloc(0);
    b.proc.stdio[4].on('data', (chunk) => {
      buf = Buffer.concat([buf, chunk]);
      let end;
      while ((end = buf.indexOf(0)) >= 0) {
        const msg = JSON.parse(buf.subarray(0, end).toString('utf8'));
        buf = buf.subarray(end + 1);
        b.dispatch(msg);
      }
    });
    b.exited = new Promise((resolve) => b.proc.on('exit', resolve));
    b.exited.then(() => {
      for (const [, w] of b.waiting) w.reject(new Error('Chromium exited'));
      b.waiting.clear();
    });
    return b;
  }

  dispatch(msg) {
    if (msg.id !== undefined) {
      const w = this.waiting.get(msg.id);
      if (!w) return;
      this.waiting.delete(msg.id);
      if (msg.error) w.reject(new Error(`${w.method}: ${msg.error.message}`));
      else w.resolve(msg.result);
      return;
    }
    for (const l of this.listeners) l(msg);
  }

  // A page whose main thread is stuck never answers: every command gives up after a while.
  send(method, params = {}, sessionId = undefined, timeoutMs = 30000) {
    const id = this.nextId++;
    const msg = {id, method, params};
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(`${method}: no answer in ${timeoutMs / 1000} s`));
      }, timeoutMs);
      const done = (f) => (v) => {
        clearTimeout(timer);
        f(v);
      };
      this.waiting.set(id, {resolve: done(resolve), reject: done(reject), method});
      this.out.write(JSON.stringify(msg) + '\0');
    });
  }

  on(fn) { this.listeners.push(fn); }

  // A new tab in front of the others, attached with its own session.
  async newPage(url = 'about:blank') {
    const {targetId} = await this.send('Target.createTarget', {url});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, sessionId);
    page.targetId = targetId;
    return page;
  }

  // The first page target, attached with its own session.
  async page() {
    const {targetInfos} = await this.send('Target.getTargets');
    let target = targetInfos.find((t) => t.type === 'page');
    if (!target) {
      const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
      target = {targetId};
    }
    const {sessionId} = await this.send('Target.attachToTarget',
                                        {targetId: target.targetId, flatten: true});
    const page = new Page(this, sessionId);
    page.targetId = target.targetId;
    return page;
  }

  async close() {
    try {
      await this.send('Browser.close', {}, undefined, 3000);
    } catch {
    }
    const killer = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(killer);
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }
  send(method, params, timeoutMs) {
    return this.browser.send(method, params, this.sessionId, timeoutMs);
  }
  on(method, fn) {
    this.browser.on((msg) => {
      if (msg.sessionId === this.sessionId && msg.method === method) fn(msg.params);
    });
  }
  async eval(expression, timeoutMs = 15000) {
    const r = await this.send('Runtime.evaluate',
                              {expression, returnByValue: true, awaitPromise: true}, timeoutMs)
                  .catch((err) => {
                    throw new Error(`the page did not answer ${expression} (${err.message})`);
                  });
    if (r.exceptionDetails)
      throw new Error(`page: ${r.exceptionDetails.exception?.description ||
                               r.exceptionDetails.text}`);
    return r.result.value;
  }
  // Polls `expression` until it is truthy; returns its value. While a page loads it may not
  // answer at all: that is retried too, and named if it lasts.
  async until(expression, what, timeoutMs = 20000) {
    const start = Date.now();
    for (;;) {
      let v, failure = '';
      try {
        v = await this.eval(expression);
      } catch (err) {
        failure = ` (last: ${err.message})`;
      }
      if (v) return v;
      if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}${failure}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  async tap(x, y) {
    const point = {x, y, radiusX: 4, radiusY: 4, force: 1, id: 1};
    await this.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [point]});
    await this.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  }
  // SDL takes a click's position from the last move, so the pointer moves there first.
  async click(x, y) {
    await this.send('Input.dispatchMouseEvent', {type: 'mouseMoved', x, y});
    const press = {x, y, button: 'left', buttons: 1, clickCount: 1};
    await this.send('Input.dispatchMouseEvent', {type: 'mousePressed', ...press});
    await this.send('Input.dispatchMouseEvent', {type: 'mouseReleased', ...press, buttons: 0});
  }
  // Closes the tab as a player would: the page gets its pagehide and nothing more.
  close() { return this.browser.send('Target.closeTarget', {targetId: this.targetId}); }
  async screenshot(file) {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }
}

function tempProfile() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'onemore-chromium-'));
}

module.exports = {Browser, Page, findChromium, tempProfile};
