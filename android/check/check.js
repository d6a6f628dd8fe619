/* eslint-env browser */
// The app's check page (check.html, opened from the launcher's 设备检查): prints what this
// phone's WebView does with what no test off the phone can see. Rows that need a person (a
// sound heard, a line read aloud, the back key) come with a button or a count.
// window.onemoreCheck.rows holds each row's state for a test driving the page; it is written
// for old WebViews too (no ?. or ??).
'use strict';
(function() {
  var table = document.getElementById('results');
  var rows = {};
  window.onemoreCheck = {rows: rows};

  // A row: its state is 'wait', then 'ok', 'fail' or 'info' (nothing to judge here).
  function row(key, label) {
    var tr = table.insertRow();
    var cells = [tr.insertCell(), tr.insertCell(), tr.insertCell()];
    cells[0].className = 'state';
    cells[2].className = 'detail';
    cells[1].textContent = label;
    var r = {
      set: function(state, detail) {
        rows[key] = {state: state, detail: detail};
        tr.className = state;
        cells[0].textContent = {ok: '正常', fail: '失败', info: '—', wait: '…'}[state];
        cells[2].textContent = detail;
      },
    };
    r.set('wait', '');
    return r;
  }
  function failure(err) { return String(err && err.message || err); }
  function request(r) {
    return new Promise(function(resolve, reject) {
      r.onsuccess = function() { resolve(r.result); };
      r.onerror = function() { reject(r.error); };
    });
  }

  function browser(r) {
    var chrome = /Chrome\/(\d+)/.exec(navigator.userAgent);
    r.set('info', (chrome ? 'Chrome ' + chrome[1] : '未知') + '：' + navigator.userAgent);
  }

  function origin(r) {
    var ok = location.origin === 'https://appassets.androidplatform.net' && window.isSecureContext;
    r.set(ok ? 'ok' : 'fail', location.origin + (window.isSecureContext ? '（安全来源）' : '（非安全来源）'));
  }

  // The files the game's page loads, as the app serves them: each there, of its size, with the
  // type the browser needs (WebAssembly streaming and the service worker refuse others).
  async function files(r) {
    var page = await fetch('index.html', {cache: 'no-store'}).then(function(x) { return x.text(); });
    var found = /var files = (\{.*?\});/.exec(page);
    if (!found) throw new Error('index.html 中没有文件表');
    var list = JSON.parse(found[1]);
    var want = {js: 'text/javascript', wasm: 'application/wasm', data: 'application/octet-stream'};
    var checks = Object.keys(list).map(function(k) {
      return {url: list[k].url, size: list[k].raw, type: want[list[k].url.split('.').pop()]};
    });
    checks.push({url: 'index.html', type: 'text/html'}, {url: 'sw.js', type: 'text/javascript'},
                {url: 'manifest.webmanifest', type: 'application/manifest+json'});
    var bad = [];
    for (var i = 0; i < checks.length; i++) {
      var c = checks[i];
      var x = await fetch(c.url, {cache: 'no-store'});
      var body = await x.arrayBuffer();
      var type = (x.headers.get('content-type') || '').split(';')[0].trim();
      if (x.status !== 200 || type !== c.type || (c.size && body.byteLength !== c.size))
        bad.push(c.url + '：' + x.status + ' ' + type + ' ' + body.byteLength + ' 字节');
    }
    r.set(bad.length ? 'fail' : 'ok', bad.length ? bad.join('；') : checks.length + ' 个文件，类型和大小都对');
    return list;
  }

  async function missing(r) {
    var x = await fetch('no-such-file.txt', {cache: 'no-store'});
    r.set(x.status === 404 ? 'ok' : 'fail', 'HTTP ' + x.status);
  }

  // As the game's page does: compiled while it arrives, which needs application/wasm. A WebView
  // where that throws needs the page to fall back to compiling the whole file.
  async function wasm(r, list) {
    if (typeof WebAssembly !== 'object') return r.set('fail', '没有 WebAssembly');
    var url = list.wasm.url;
    if (typeof WebAssembly.compileStreaming !== 'function') {
      await WebAssembly.compile(await fetch(url).then(function(x) { return x.arrayBuffer(); }));
      return r.set('fail', '没有 compileStreaming（整份编译可以）');
    }
    try {
      await WebAssembly.compileStreaming(fetch(url));
      r.set('ok', 'compileStreaming 可以');
    } catch (err) {
      await WebAssembly.compile(await fetch(url).then(function(x) { return x.arrayBuffer(); }));
      r.set('fail', 'compileStreaming 失败（' + failure(err) + '），整份编译可以');
    }
  }

  // A count kept in IndexedDB: it goes up by one on each visit, across the app being killed.
  // And the game's own save, read where IDBFS keeps it, without making the database if the
  // game has not.
  async function storage(r, saved) {
    var open = indexedDB.open('onemore-check', 1);
    open.onupgradeneeded = function() { open.result.createObjectStore('visits'); };
    var db = await request(open);
    var tx = db.transaction('visits', 'readwrite');
    var visits = ((await request(tx.objectStore('visits').get('count'))) || 0) + 1;
    tx.objectStore('visits').put(visits, 'count');
    await new Promise(function(resolve, reject) {
      tx.oncomplete = resolve;
      tx.onerror = function() { reject(tx.error); };
    });
    db.close();
    var persisted = navigator.storage && navigator.storage.persisted ?
        await navigator.storage.persisted() : '未知';
    r.set('ok', '此页第 ' + visits + ' 次打开；存储' + (persisted === true ? '已' : '未') + '设为持久');

    var names = indexedDB.databases ? await indexedDB.databases() : null;
    if (!names) return saved.set('info', '此 WebView 无法列出数据库');
    if (!names.some(function(d) { return d.name === '/save'; }))
      return saved.set('info', '还没有存档（先玩一次并存档）');
    var save = await request(indexedDB.open('/save'));
    var entry = null;
    if (save.objectStoreNames.contains('FILE_DATA'))
      entry = await request(save.transaction('FILE_DATA').objectStore('FILE_DATA')
                                .get('/save/progress.kv'));
    save.close();
    if (!entry || !entry.contents) return saved.set('info', '还没有存档（先玩一次并存档）');
    var text = new TextDecoder().decode(entry.contents);
    var scene = /^\S+ s Scenes (\S+)$/m.exec(text);
    saved.set('ok', (scene ? '存档场景 ' + scene[1] : '没有存档场景') + '，写于 ' +
                        new Date(entry.timestamp).toLocaleString());
  }

  async function worker(r) {
    if (!navigator.serviceWorker) return r.set('fail', '没有 service worker');
    var reg = await navigator.serviceWorker.getRegistration('./');
    if (!reg || !reg.active) return r.set('info', '尚未安装（开始一次游戏后再看）');
    r.set('ok', '已安装，' + reg.active.state);
  }

  function screenSize(r) {
    r.set('info', '页面 ' + innerWidth + ' × ' + innerHeight + '，屏幕 ' + screen.width + ' × ' +
                      screen.height + '，像素比 ' + devicePixelRatio);
  }

  // The back key comes to the page once a tap has given it a history entry of its own, as the
  // game's does: each one counted here.
  function back(r) {
    var count = 0, armed = false;
    r.set('info', '轻触页面，再按返回键');
    document.addEventListener('click', function() {
      if (armed) return;
      armed = true;
      history.pushState({check: 'back'}, '');
      r.set('info', '按返回键：已收到 0 次');
    });
    window.addEventListener('popstate', function() {
      history.pushState({check: 'back'}, '');
      r.set('ok', '按返回键：已收到 ' + ++count + ' 次');
    });
  }

  function sound(r) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return r.set('fail', '没有 Web Audio');
    r.set('info', '按“播放声音”，应听到一声');
    document.getElementById('sound').addEventListener('click', function() {
      var ctx = new Context();
      var tone = ctx.createOscillator(), gain = ctx.createGain();
      tone.frequency.value = 660;
      gain.gain.value = 0.2;
      tone.connect(gain).connect(ctx.destination);
      tone.start();
      tone.stop(ctx.currentTime + 0.4);
      setTimeout(function() {
        r.set(ctx.state === 'running' ? 'ok' : 'fail', '声音 ' + ctx.state + '（应听到一声）');
      }, 200);
    });
  }

  // The app's TextToSpeech bridge (android/smali/.../Speech.smali).
  function speech(r) {
    var voice = window.onemoreAppVoice;
    if (!voice) return r.set('info', '不在应用中：没有朗读接口');
    voice.start();
    var until = Date.now() + 10000;
    (function poll() {
      var state = voice.state();
      if (state === 'starting' && Date.now() < until) return setTimeout(poll, 200);
      var said = {ready: '中文语音就绪', starting: '引擎 10 秒内没有回应', 'no engine': '没有文字转语音引擎',
                  'no Chinese voice': '没有中文语音（在系统设置中安装）'};
      r.set(state === 'ready' ? 'ok' : 'fail', said[state] || state);
    })();
    document.getElementById('speak').addEventListener('click', function() {
      var ok = voice.speak('再来一次。这是朗读测试。');
      r.set(ok ? 'ok' : 'fail', ok ? '正在朗读（应听到一句中文）' : '无法朗读：' + voice.state());
    });
  }

  var on = {
    browser: row('browser', 'WebView 版本'),
    app: row('app', '应用接口'),
    origin: row('origin', '来源'),
    files: row('files', '游戏文件'),
    missing: row('missing', '缺少的文件'),
    wasm: row('wasm', 'WebAssembly'),
    storage: row('storage', 'IndexedDB'),
    saved: row('saved', '游戏存档'),
    worker: row('worker', '离线缓存'),
    screen: row('screen', '屏幕'),
    back: row('back', '返回键'),
    sound: row('sound', '声音'),
    speech: row('speech', '朗读'),
  };
  function guarded(r, step) {
    return Promise.resolve().then(step).catch(function(err) { r.set('fail', failure(err)); });
  }
  browser(on.browser);
  on.app.set(window.onemoreApp ? 'ok' : 'info', window.onemoreApp ? '在应用中' : '不在应用中（浏览器）');
  origin(on.origin);
  screenSize(on.screen);
  back(on.back);
  sound(on.sound);
  speech(on.speech);
  window.onemoreCheck.done = Promise.all([
    guarded(on.files, function() {
      return files(on.files).then(function(list) {
        return guarded(on.wasm, function() { return wasm(on.wasm, list); });
      });
    }),
    guarded(on.missing, function() { return missing(on.missing); }),
    guarded(on.storage, function() { return storage(on.storage, on.saved); }),
    guarded(on.worker, function() { return worker(on.worker); }),
  ]);
  // A row after a failed one is left unchecked: said so rather than left waiting.
  window.onemoreCheck.done.then(function() {
    ['wasm', 'saved'].forEach(function(k) {
      if (rows[k].state === 'wait') on[k].set('fail', '前一项失败，没有检查');
    });
  });
})();
