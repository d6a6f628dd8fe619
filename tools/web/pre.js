// Runs inside the game's module before main: the data package and the save folder, the command
// line, the life of a page on a phone (hidden, shown, closed, its sound), and what the page and
// the browser test read from the game (the trace, the first frame, frame costs).
(function() {
  var SAVE = '/save';
  var PICTURES = '/pictures';
  var onemore = (Module['onemore'] = Module['onemore'] || {});
  onemore.trace = [];
  onemore.scene = '';
  onemore.frameCosts = [];   // milliseconds of each main-loop step, the latest 600
  onemore.frameStarts = [];  // when each of those steps started
  // Copies of the save folder to IndexedDB: asked for, done, failed; the last one's length, and
  // when the game last heard that every write so far was kept (keptAt, performance.now()).
  onemore.syncs = {asked: 0, done: 0, failed: 0, lastMs: 0, keptAt: 0, kept: null};

  // Without IndexedDB (some private modes and embedded browsers) the game still runs, on a store
  // in memory, and the page says that progress lasts only as long as the page.
  var idb = false;
  try {
    idb = typeof indexedDB !== 'undefined' && !!indexedDB;
  } catch (err) {
  }
  onemore.keepsProgress = idb;

  // The game draws at most two pixels a CSS pixel: on a phone of three, its text is as sharp to
  // the eye and each frame has half the pixels to fill and put on screen. SDL sizes the canvas
  // from devicePixelRatio, read through here.
  var ratio = Object.getOwnPropertyDescriptor(Window.prototype, 'devicePixelRatio') ||
              Object.getOwnPropertyDescriptor(window, 'devicePixelRatio');
  if (ratio && ratio.get && ratio.configurable !== false) {
    try {
      Object.defineProperty(window, 'devicePixelRatio', {
        configurable: true,
        get: function() { return Math.min(2, ratio.get.call(window) || 1); }
      });
    } catch (err) {
    }
  }

  if (!Module['arguments']) {
    Module['arguments'] = ['--store', idb ? SAVE + '/progress.kv' : ':memory:', '--assets',
                           '/assets', '--font', '/fonts/game.ttf', '--trace', '-'];
    // ?args=--scene%20Marro... starts anywhere, as the headless driver does (tests, screenshots).
    // The page's language (the one the game last had, else the browser's) stands for the
    // player's choice until the game's settings hold one.
    if (onemore.lang) Module['arguments'].push('--lang-default', onemore.lang);
    var extra = /[?&]args=([^&]*)/.exec(location.search);
    if (extra)
      Module['arguments'] = Module['arguments'].concat(
          decodeURIComponent(extra[1].replace(/\+/g, ' ')).split(' ').filter(Boolean));
  }

  // The trace comes as JSON lines on standard output; anything else is a log line.
  var print = Module['print'] || console.log.bind(console);
  Module['print'] = function(line) {
    if (line.charAt(0) === '{') {
      try {
        var e = JSON.parse(line);
        if (e.ev === 'load') {
          onemore.scene = e.name;
          onemore.loadStep = onemore.frameCosts.length;  // the step running now builds it
        }
        if (e.ev === 'quit' && onemore.onQuit) onemore.onQuit();
        onemore.trace.push(e);
        if (onemore.trace.length > 20000) onemore.trace.splice(0, 5000);
        if (onemore.onEvent) onemore.onEvent(e);
        if (onemore.echoTrace) print(line);
        return;
      } catch (err) {
      }
    }
    print(line);
  };
  var printErr = Module['printErr'] || console.warn.bind(console);
  onemore.storeMessages = [];
  onemore.notices = [];
  var afterFirstFrame = null;  // what waits for the first frame to be on screen
  Module['printErr'] = function(line) {
    // The first frame drawn with its pictures whole, after one with drafts (window.cpp).
    if (/first frame drawn whole at/.test(line)) {
      if (performance.mark) performance.mark('onemore whole pictures');
      return;
    }
    var m = /first frame presented at (\d+) ms/.exec(line);
    if (m) {
      onemore.firstFrameAt = Number(m[1]);
      if (onemore.onFirstFrame) onemore.onFirstFrame();
      if (afterFirstFrame) setTimeout(afterFirstFrame, 0);
      afterFirstFrame = null;
      return;
    }
    // What the game tells the player (a store it cannot use or write, a scene it cannot load),
    // shown by the page as well; and the store's own log lines, for the browser test.
    var told = /^onemore: notice: (.*)$/.exec(line);
    if (told) {
      onemore.notices.push(told[1]);
      if (onemore.onNotice) onemore.onNotice(told[1]);
    } else if (/^onemore: error: \[[^\]]*\] (the progress store|could not write)/.test(line)) {
      onemore.storeMessages.push(line);
    } else if (!onemore.firstFrameAt && onemore.onStartLog) {
      onemore.onStartLog(line);  // why a game that never shows up did not
    }
    printErr(line);
  };

  // The language of the game's texts, as it starts and at each change: kept for the next visit's
  // first screen, and the page's own texts follow it.
  Module['onemoreLanguage'] = function(lang) {
    try {
      localStorage.setItem('onemore.lang', lang);
    } catch (err) {
    }
    onemore.lang = lang;
    if (onemore.onLanguage) onemore.onLanguage(lang);
  };

  // The bars beside the canvas take the colours along its top and bottom rows, which the game
  // works out from the pictures it draws and sends when they change (library.js): each row as a
  // few points across it, and its mean where the bar is wider than the canvas.
  Module['onemoreEdges'] = function(top, bottom, n) {
    if (!onemore.onEdges) return;
    var rows = [top, bottom].map(function(at) {
      var row = new Uint8Array(n * 4), argb = HEAPU32.subarray(at >> 2, (at >> 2) + n);
      for (var i = 0; i < n; i++) {
        row[4 * i] = (argb[i] >> 16) & 255;
        row[4 * i + 1] = (argb[i] >> 8) & 255;
        row[4 * i + 2] = argb[i] & 255;
        row[4 * i + 3] = 255;
      }
      return row;
    });
    var colours = rows.map(function(row) {
      var r = 0, g = 0, b = 0;
      for (var i = 0; i < row.length; i += 4) {
        r += row[i];
        g += row[i + 1];
        b += row[i + 2];
      }
      return 'rgb(' + Math.round(r / n) + ',' + Math.round(g / n) + ',' + Math.round(b / n) + ')';
    });
    onemore.edges = colours;
    onemore.onEdges(colours[0], colours[1], rows[0], rows[1], n);
  };

  Module['preMainLoop'] = function() { onemore.stepStart = performance.now(); };
  Module['postMainLoop'] = function() {
    onemore.frameCosts.push(performance.now() - onemore.stepStart);
    onemore.frameStarts.push(onemore.stepStart);
    if (onemore.frameCosts.length > 600) {
      onemore.frameCosts.shift();
      onemore.frameStarts.shift();
    }
  };

  // Copies the save folder to IndexedDB, one copy at a time; a write asked for during a copy
  // gets one more copy. When the copy that holds every write so far is in (or has failed), the
  // game hears of it through its exported onemore_store_kept(ok): its save button says 保存成功
  // only then.
  var syncing = false, again = false;
  function persist() {
    if (!idb) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    onemore.syncs.asked++;
    var began = performance.now();
    FS.syncfs(false, function(err) {
      syncing = false;
      onemore.syncs.lastMs = performance.now() - began;
      if (err) {
        onemore.syncs.failed++;
        console.error('onemore: progress could not be kept in the browser: ' + err);
        if (onemore.onSaveFailed) onemore.onSaveFailed(err);
      } else {
        onemore.syncs.done++;
      }
      if (again) {
        again = false;
        persist();
        return;
      }
      onemore.syncs.keptAt = performance.now();
      onemore.syncs.kept = !err;
      var kept = Module['_onemore_store_kept'];
      if (kept) kept(err ? 0 : 1);
      if (onemore.onKept) onemore.onKept(!err);
    });
  }
  Module['onemoreFilesChanged'] = persist;

  // The game has kept the first screen's pictures (and let go of old ones), once a start: their
  // folder goes to IndexedDB. Lost, they are only drawn again next time.
  Module['onemorePicturesKept'] = function() {
    if (!onemore.keptPictures) return;
    IDBFS.syncfs(onemore.keptPictures, false, function(err) {
      if (err) console.error('onemore: the pictures could not be kept in the browser: ' + err);
      if (performance.mark) performance.mark('onemore pictures kept');
    });
  };

  // The files of the data package (tools/web/pack.py), straight from the downloaded buffer.
  function unpack(name, buffer) {
    var bytes = new Uint8Array(buffer);
    var view = new DataView(buffer);
    var damaged = new Error('the data package ' + name + ' is damaged');
    if (bytes.length < 8 || view.getUint32(0, false) !== 0x4f4d504b) throw damaged;  // "OMPK"
    var n = view.getUint32(4, true);
    var base = 8 + n, index;
    try {
      index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, base)));
    } catch (err) {
      throw damaged;
    }
    if (base > bytes.length || !Array.isArray(index) || !index.every(function(f) {
          return Array.isArray(f) && typeof f[0] === 'string' && f[0].charAt(0) === '/' &&
                 f[1] >= 0 && f[2] >= 0 && base + f[1] + f[2] <= bytes.length;
        }))
      throw damaged;
    index.forEach(function(f) {
      var slash = f[0].lastIndexOf('/');
      var dir = f[0].slice(0, slash);
      FS.mkdirTree(dir);
      // The file's bytes stay where they are in the buffer (no copy), and this may run before
      // the module has its memory, which FS.writeFile would need.
      var node = FS.createFile(dir, f[0].slice(slash + 1), null, true, false);
      node.contents = bytes.subarray(base + f[1], base + f[1] + f[2]);
      node.usedBytes = f[2];
    });
  }

  // The files only some players need (the voice's readings, the English scenes' lines), asked
  // for by the game the first time one of them is needed (library.js), once; it looks for them
  // again until they are in.
  var later = null;
  Module['onemoreFetchLater'] = function() {
    if (later) return later;
    later = fetch(locateFile('onemore-later.data'))
                .then(function(r) {
                  if (!r.ok) throw new Error('HTTP ' + r.status);
                  return r.arrayBuffer();
                })
                .then(function(buffer) { unpack('onemore-later.data', buffer); })
                .catch(function(err) {
                  later = null;  // asked for again at the next need
                  printErr('onemore: the later data could not be fetched: ' + err);
                });
    return later;
  };

  // Before the module has compiled: the data package and the saved progress are set up while the
  // WebAssembly is still on its way.
  Module['preInit'] = [].concat(Module['preInit'] || []);
  Module['preInit'].push(function() {
    // The game's WebGL context is made now, while the WebAssembly or the saved files are still
    // on their way, rather than in main (tens of milliseconds on a slow phone); SDL's renderer
    // asks for one with these attributes and is given this one.
    try {
      if (Module['canvas'])
        Module['canvas'].getContext('webgl',
                                    {alpha: false, depth: false, stencil: false, antialias: false});
    } catch (err) {
    }
    addRunDependency('onemore-data');
    // A page in another language than Chinese needs the later package's Latin font for its first
    // screen: it comes beside the first one.
    if (onemore.lang && onemore.lang !== 'zh') {
      addRunDependency('onemore-later');
      Module['onemoreFetchLater']().then(function() { removeRunDependency('onemore-later'); });
    }
    var data = Module['onemoreData'] || fetch(locateFile('onemore.data')).then(function(r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    });
    Promise.resolve(data)
        .then(function(buffer) {
          unpack('onemore.data', buffer);
          if (performance.mark) performance.mark('onemore data unpacked');
          removeRunDependency('onemore-data');
        })
        .catch(function(err) { abort('the game\'s data could not be used: ' + err); });
    // The rest of the files need not be there for the menu's first screen; the page holds the
    // taps until they are. They are unpacked once that screen is up, so that their unpacking
    // (a tenth of a second on a slow phone) never delays it. A start in another scene
    // (?args=--scene ...) needs its pictures at once: main waits for them.
    var menuFirst = Module['arguments'].indexOf('--scene') < 0;
    var shown = new Promise(function(resolve) {
      if (!menuFirst || onemore.firstFrameAt) return resolve();
      afterFirstFrame = resolve;
    });
    var more = Module['onemoreMore'];
    // The page may say how to get them instead (where they are at hand): asked for once the
    // menu's first screen is up.
    if (typeof more === 'function') more = menuFirst ? shown.then(more) : more();
    more = more || fetch(locateFile('onemore-more.data')).then(function(r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    });
    if (!menuFirst) addRunDependency('onemore-more');
    Promise.resolve(more)
        .then(function(buffer) { return shown.then(function() { return buffer; }); })
        .then(function(buffer) {
          unpack('onemore-more.data', buffer);
          if (performance.mark) performance.mark('onemore all data unpacked');
          if (!menuFirst) removeRunDependency('onemore-more');
          onemore.complete = true;
          if (onemore.onComplete) onemore.onComplete();
        })
        .catch(function(err) { abort('the game\'s data could not be used: ' + err); });

    if (!idb) {
      if (onemore.onMemoryOnly) onemore.onMemoryOnly();
      return;
    }
    // A file or folder as IDBFS keeps it ({timestamp, mode, contents}), put where it was. The
    // bytes stay where they are (no FS.writeFile: this may run before the module has its memory).
    function storeEntry(path, entry) {
      if (FS.isDir(entry.mode)) {
        FS.mkdirTree(path, entry.mode);
      } else if (FS.isFile(entry.mode) && ArrayBuffer.isView(entry.contents)) {
        var c = entry.contents;  // kept as the folder had it: Uint8Array or Int8Array
        var slash = path.lastIndexOf('/');
        FS.mkdirTree(path.slice(0, slash));
        var node = FS.createFile(path.slice(0, slash), path.slice(slash + 1), null, true, true);
        node.contents = new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
        node.usedBytes = c.byteLength;
      } else {
        throw new Error('IndexedDB holds no file or folder at ' + path);
      }
      FS.chmod(path, entry.mode);
      FS.utime(path, entry.timestamp, entry.timestamp);
    }
    // Fills a folder from IndexedDB: with what the page has read already (index.html), as
    // IDBFS would have put it there, else through IDBFS. With `skip`, an entry that cannot be
    // put in place is left out (said by skip(error)) instead of failing it all.
    function populate(mount, done, skip) {
      var name = mount.mountpoint;
      var early = Module['onemoreStores'] && Module['onemoreStores'][name];
      if (!early) return IDBFS.syncfs(mount, true, done);
      early.then(function(read) {
        if (!read || IDBFS.dbs[name] || read.db.version !== IDBFS.DB_VERSION ||
            !Array.isArray(read.keys) || !Array.isArray(read.values) ||
            read.keys.length !== read.values.length) {
          if (read) read.db.close();
          return IDBFS.syncfs(mount, true, done);
        }
        IDBFS.dbs[name] = read.db;
        var entries = read.keys.map(function(key, i) { return [key, read.values[i]]; });
        // Folders before the files in them, as IDBFS does it.
        entries.sort(function(a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });
        for (var i = 0; i < entries.length; i++) {
          var e = entries[i];
          try {
            if (typeof e[0] !== 'string' || e[0].indexOf(name + '/') !== 0 || !e[1])
              throw new Error('IndexedDB holds ' + String(e[0]) + ' in ' + name);
            storeEntry(e[0], e[1]);
          } catch (err) {
            if (!skip) return done(err);
            skip(err);
          }
        }
        done(null);
      });
    }
    FS.mkdir(SAVE);
    var save = FS.mount(IDBFS, {}, SAVE).mount;
    // main waits until the saved progress is back in the folder.
    addRunDependency('onemore-save');
    populate(save, function(err) {
      if (err) {
        console.error('onemore: saved progress could not be read from the browser: ' + err);
        onemore.loadFailed = String(err);
        if (onemore.onLoadFailed) onemore.onLoadFailed(err);
      }
      if (performance.mark) performance.mark('onemore progress read');
      removeRunDependency('onemore-save');
    });
    // The pictures of the first screen as the game drew them at this screen's size, kept from
    // the last visit (the game checks each one it reads, src/platform/sdl/picture_cache.cpp), so
    // that a start need not rasterise them again on a slow phone. Their folder is copied to
    // IndexedDB on its own (FS.syncfs passes it over), so that a save never waits for them.
    FS.mkdir(PICTURES);
    var keptType = {};
    for (var k in IDBFS) keptType[k] = IDBFS[k];
    keptType.syncfs = null;
    var kept = FS.mount(keptType, {}, PICTURES).mount;
    addRunDependency('onemore-pictures');
    populate(kept, function(err) {
      if (err) {
        console.error('onemore: the pictures kept in the browser could not be read: ' + err +
                      '; they are drawn again');
      } else {
        onemore.keptPictures = kept;
      }
      if (performance.mark) performance.mark('onemore pictures read');
      removeRunDependency('onemore-pictures');
    }, function(err) {
      // Gone from IndexedDB too at the next copy: the folder no longer has it.
      console.error('onemore: a kept picture could not be read: ' + err + '; it is drawn again');
    });
    // Safari deletes a site's storage after a week without a visit unless asked to keep it.
    if (navigator.storage && navigator.storage.persist)
      navigator.storage.persist().then(function(granted) { onemore.persisted = granted; },
                                       function() { onemore.persisted = false; });
  });
  Module['preRun'] = [].concat(Module['preRun'] || []);
  Module['preRun'].push(function() {
    ENV['ONEMORE_FRAME_STATS'] = '1';  // the game logs when its first frame is on screen
    if (onemore.keptPictures) ENV['ONEMORE_PICTURES'] = PICTURES;
    if (performance.mark) performance.mark('onemore main');
  });

  // A page on a phone is hidden (home button, lock, another app) and may never be shown again:
  // whatever the store wrote is copied then, and on pagehide. While hidden the game is silent.
  // The browser may also stop the sound on its own (before the first tap, after a call or a
  // lock): any tap while the page shows starts it again.
  function audio() { return Module['SDL2'] && Module['SDL2'].audioContext; }
  function wakeAudio() {
    var ctx = audio();
    if (ctx && ctx.state !== 'running' && document.visibilityState !== 'hidden') ctx.resume();
  }
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'hidden') {
      var ctx = audio();
      if (ctx && ctx.state === 'running') ctx.suspend();
      if (onemore.syncs.asked) persist();
    } else {
      wakeAudio();
    }
  });
  window.addEventListener('pagehide', function() {
    if (onemore.syncs.asked) persist();
  });
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function(type) {
    document.addEventListener(type, wakeAudio, {capture: true, passive: true});
  });

  // A phone's back gesture opens the settings (and closes them) instead of leaving the game: one
  // history entry of our own stays on top, and each back is an Escape for the game. The entry is
  // added on the first tap, as browsers pass over entries pushed without one.
  var backGuarded = false;
  function guardBack() {
    if (backGuarded || !history.pushState) return;
    backGuarded = true;
    history.pushState({onemore: 'back'}, '');
  }
  function escape(type) {
    var e = new KeyboardEvent(type, {key: 'Escape', code: 'Escape', bubbles: true});
    // The module reads the key's number, which a made-up event cannot be given otherwise.
    Object.defineProperty(e, 'keyCode', {get: function() { return 27; }});
    Object.defineProperty(e, 'which', {get: function() { return 27; }});
    window.dispatchEvent(e);
  }
  window.addEventListener('popstate', function() {
    if (!backGuarded) return;
    history.pushState({onemore: 'back'}, '');
    escape('keydown');
    escape('keyup');
  });
  ['touchend', 'pointerup', 'mousedown'].forEach(function(type) {
    document.addEventListener(type, guardBack, {capture: true, passive: true});
  });
})();
