// 读给我听 in the browser, and the canvas as a screen reader sees it. The game calls
// window.onemoreSpeech (its speech backend, and its mirror of the line and the buttons on display).
// The Android app's voice or a real zh-CN system voice speaks the text; without one, espeak-ng
// speaks the pinyin in a worker (its files fetched at the first turn-on, then kept by the service
// worker), played through WebAudio. Nothing of the voice is fetched while the setting is off.
(function() {
  'use strict';
  // This build's voice files, named by content (build.sh).
  var VOICE = @VOICE@;
  var canvas = document.getElementById('canvas');
  var live = document.getElementById('speech-live');
  var layer = document.getElementById('speech-controls');

  var engine = null;  // a promise of 'system' or 'espeak', decided at the first turn-on
  var systemVoice = null;
  var worker = null, workerReady = null, failed = null;
  var audio = null;
  var current = null;  // the utterance under way: from say() until it ends or is hushed
  var paused = false;
  var serial = 0;

  function warn(what) { console.warn('onemore speech: ' + what); }

  // --- the system's voice, if it really speaks Chinese
  function voiceList(s) {
    var now = s.getVoices();
    if (now.length) return Promise.resolve(now);
    return new Promise(function(resolve) {
      var done = function() {
        s.removeEventListener('voiceschanged', done);
        resolve(s.getVoices());
      };
      s.addEventListener('voiceschanged', done);
      setTimeout(done, 1000);
    });
  }
  // Chrome can list a language whose voice is not installed, and then speaks English or nothing:
  // a listed voice counts only once a short utterance in it has really started.
  function probeSystem() {
    var s = window.speechSynthesis;
    if (!s || typeof SpeechSynthesisUtterance !== 'function') return Promise.resolve(null);
    return voiceList(s).then(function(list) {
      var zh = list.filter(function(v) { return /^(zh|cmn)[-_](cn|hans)/i.test(v.lang || ''); });
      zh.sort(function(a, b) { return (b.localService ? 1 : 0) - (a.localService ? 1 : 0); });
      if (!zh.length) return null;
      return new Promise(function(resolve) {
        var u = new SpeechSynthesisUtterance('好');
        u.voice = zh[0];
        u.lang = zh[0].lang;
        u.volume = 0;
        var settle = function(v) {
          clearTimeout(timer);
          u.onstart = u.onerror = u.onend = null;
          s.cancel();
          resolve(v);
        };
        var timer = setTimeout(function() { settle(null); }, 1500);
        u.onstart = function() { settle(zh[0]); };
        u.onerror = function() { settle(null); };
        s.speak(u);
      });
    }).catch(function() { return null; });
  }

  // --- espeak-ng in a worker
  function openVoice() {
    if (workerReady) return workerReady;
    workerReady = new Promise(function(resolve, reject) {
      try {
        worker = new Worker(VOICE.js);
      } catch (err) {
        return reject(err);
      }
      worker.onmessage = function(e) {
        var m = e.data;
        if (m.ready) {
          keep();
          return resolve(m.ready);
        }
        if (m.error && m.id === undefined) return reject(new Error(m.error));
        if (m.error) warn(m.error);
        if (current && current.id === m.id) {
          if (m.samples) play(current, m.samples, m.rate);
          else end(current);
        }
      };
      worker.onerror = function(e) {
        e.preventDefault();
        reject(new Error(VOICE.js + ': ' + (e.message || 'the voice could not start')));
      };
      var at = function(u) { return new URL(u, location.href).href; };
      worker.postMessage({open: {wasm: at(VOICE.wasm), data: at(VOICE.data)}});
    });
    workerReady.catch(function(err) {
      failed = err;
      warn('no voice: ' + (err && err.message || err));
      if (current && current.kind === 'espeak') end(current);
    });
    return workerReady;
  }

  // The service worker keeps the voice for play without a network; it may have come before the
  // worker took the page.
  function keep() {
    var sw = navigator.serviceWorker;
    if (!sw || !sw.ready) return;
    sw.ready.then(function(reg) {
      if (reg.active) reg.active.postMessage({keepVoice: true});
    }).catch(function() {});
  }

  // The game's own sound context where it has one (the page suspends it while hidden), else one
  // of the voice's own.
  function context() {
    if (audio) return audio;
    var sdl = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    var Ctx = window.AudioContext || window.webkitAudioContext;
    audio = sdl || (Ctx ? new Ctx() : null);
    return audio;
  }

  function play(u, samples, rate) {
    var ctx = context();
    if (!ctx || !samples.length) return end(u);
    var buffer = ctx.createBuffer(1, samples.length, rate);
    buffer.getChannelData(0).set(samples);
    u.buffer = buffer;
    u.offset = 0;
    if (ctx.state === 'suspended' && document.visibilityState === 'visible')
      ctx.resume().catch(function() {});
    if (!paused) start(u);
  }
  function start(u) {
    var ctx = context();
    var source = ctx.createBufferSource();
    var gain = ctx.createGain();
    source.buffer = u.buffer;
    gain.gain.value = u.volume;
    source.connect(gain);
    gain.connect(ctx.destination);
    source.onended = function() {
      if (u.source === source) end(u);
    };
    u.source = source;
    u.startedAt = ctx.currentTime - u.offset;
    source.start(0, u.offset);
  }
  function stop(u) {
    var source = u.source;
    if (!source) return;
    u.source = null;
    u.offset = Math.min(u.buffer.duration, context().currentTime - u.startedAt);
    try {
      source.stop();
    } catch (err) {}
    source.disconnect();
  }

  function end(u) {
    if (u.kind === 'espeak') stop(u);
    if (current === u) current = null;
  }

  function clampRate(rate) { return Math.min(2, Math.max(0.5, Number(rate) || 1)); }
  function clampVolume(v) { return Math.min(1, Math.max(0, Number(v) >= 0 ? Number(v) : 1)); }

  function sayWith(kind, u) {
    if (current !== u) return;  // hushed, or another line, while the voice was chosen
    u.kind = kind;
    if (kind === 'app') {
      // It says the text itself, at its own speed and loudness; when it is done is asked.
      if (paused) return;
      if (!window.onemoreAppVoice.speak(u.text)) return end(u);
      var started = Date.now();
      (function watch() {
        if (current !== u || u.kind !== 'app') return;
        if (Date.now() - started > 500 && !window.onemoreAppVoice.speaking()) return end(u);
        setTimeout(watch, 150);
      })();
      return;
    }
    if (kind === 'system') {
      var s = window.speechSynthesis;
      var said = new SpeechSynthesisUtterance(u.text);
      said.voice = systemVoice;
      said.lang = systemVoice.lang;
      said.rate = u.rate;
      said.volume = u.volume;
      said.onend = said.onerror = function() {
        if (current === u) current = null;
      };
      u.said = said;
      s.speak(said);
      if (paused) s.pause();
      return;
    }
    if (failed || !u.pinyin) return end(u);
    // espeak-ng's 175 words a minute are its syllables, the voice's normal speed.
    var wpm = Math.round(Math.min(450, Math.max(80, 175 * u.rate)));
    openVoice().then(function() {
      if (current === u) worker.postMessage({say: u.pinyin, wpm: wpm, id: u.id});
    }, function() {});
  }

  // The Android app's own voice (android/smali/.../Speech.smali), once its engine says it is
  // ready with Chinese: its WebView has no speechSynthesis, and its TextToSpeech is on the phone.
  function probeApp() {
    var app = window.onemoreAppVoice;
    if (!app) return Promise.resolve(false);
    app.start();
    var until = Date.now() + 10000;
    return new Promise(function(resolve) {
      (function poll() {
        var state = app.state();
        if (state === 'ready') return resolve(true);
        if (state === 'starting' && Date.now() < until) return setTimeout(poll, 200);
        resolve(false);
      })();
    });
  }

  function chooseEngine() {
    if (!engine)
      engine = probeApp().then(function(app) {
        if (app) return 'app';
        return probeSystem().then(function(v) {
          systemVoice = v;
          if (v) return 'system';
          openVoice();
          return 'espeak';
        });
      });
    return engine;
  }

  function hush() {
    var u = current;
    current = null;
    if (!u) return;
    if (u.kind === 'system') window.speechSynthesis.cancel();
    if (u.kind === 'app') window.onemoreAppVoice.stop();
    if (u.kind === 'espeak') stop(u);
  }

  // --- the screen reader's view: the line on display, and the buttons as real ones
  function tapAt(fx, fy) {
    var r = canvas.getBoundingClientRect();
    var x = r.left + fx * r.width, y = r.top + fy * r.height;
    // As a mouse: SDL takes the press's place from the move before it.
    [['mousemove', canvas, 0], ['mousedown', canvas, 1], ['mouseup', canvas, 0]].forEach(
        function(e) {
          e[1].dispatchEvent(new MouseEvent(e[0], {bubbles: true, cancelable: true, view: window,
                                                   clientX: x, clientY: y, button: 0,
                                                   buttons: e[2]}));
        });
  }
  function placeLayer() {
    var r = canvas.getBoundingClientRect();
    var s = layer.style;
    s.left = r.left + 'px';
    s.top = r.top + 'px';
    s.width = r.width + 'px';
    s.height = r.height + 'px';
  }
  if (window.ResizeObserver) new ResizeObserver(placeLayer).observe(canvas);
  // The voice's own sound context, where the game has none, is silent while the page is hidden,
  // as the game's is.
  document.addEventListener('visibilitychange', function() {
    var sdl = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (!audio || audio === sdl) return;
    if (document.visibilityState === 'hidden') audio.suspend().catch(function() {});
    else audio.resume().catch(function() {});
  });
  window.addEventListener('resize', placeLayer);

  var shown = [];
  window.onemoreSpeech = {
    enable: function(on) {
      if (!on) return hush();
      chooseEngine();
    },
    say: function(text, pinyin, rate, volume) {
      hush();
      var u = current = {id: ++serial, text: String(text || ''), pinyin: String(pinyin || ''),
                         rate: clampRate(rate), volume: clampVolume(volume), kind: null};
      chooseEngine().then(function(kind) { sayWith(kind, u); });
    },
    hush: hush,
    pause: function(on) {
      on = Boolean(on);
      if (on === paused) return;
      paused = on;
      var u = current;
      if (!u) return;
      if (u.kind === 'system') {
        if (on) window.speechSynthesis.pause();
        else window.speechSynthesis.resume();
      } else if (u.kind === 'app') {
        // The app's voice cannot hold a line: it stops, and says it again from the start.
        if (on) window.onemoreAppVoice.stop();
        else sayWith('app', u);
      } else if (u.kind === 'espeak' && u.buffer) {
        if (on) stop(u);
        else start(u);
      }
    },
    speaking: function() { return current !== null; },
    mirror: function(text) {
      text = String(text || '');
      if (live.textContent !== text) live.textContent = text;
    },
    controls: function(list) {
      list = Array.isArray(list) ? list : [];
      placeLayer();
      while (shown.length > list.length) layer.removeChild(shown.pop());
      list.forEach(function(c, i) {
        var b = shown[i];
        if (!b) {
          b = shown[i] = document.createElement('button');
          b.type = 'button';
          b.tabIndex = -1;
          b.addEventListener('click', function(e) {
            e.preventDefault();
            tapAt(b.onemoreX, b.onemoreY);
          });
          layer.appendChild(b);
        }
        var num = function(v) { return Math.min(1, Math.max(0, Number(v) || 0)); };
        var x = num(c.x), y = num(c.y), w = num(c.w), h = num(c.h);
        b.textContent = String(c.caption || c.name || '');
        b.dataset.name = String(c.name || '');
        b.style.left = x * 100 + '%';
        b.style.top = y * 100 + '%';
        b.style.width = w * 100 + '%';
        b.style.height = h * 100 + '%';
        b.onemoreX = x + w / 2;
        b.onemoreY = y + h / 2;
      });
    }
  };
})();
