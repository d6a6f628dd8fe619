// Runs inside the game's module before main: the save folder in IndexedDB, the command line, and
// what the page and the browser test read from the game (the trace, the first frame, frame costs).
(function() {
  var SAVE = '/save';
  var onemore = (Module['onemore'] = Module['onemore'] || {});
  onemore.trace = [];
  onemore.scene = '';
  onemore.frameCosts = [];   // milliseconds of each main-loop step, the latest 600
  onemore.frameStarts = [];  // when each of those steps started
  onemore.syncs = {asked: 0, done: 0, failed: 0};

  if (!Module['arguments'])
    Module['arguments'] = ['--store', SAVE + '/progress.db', '--assets', '/assets', '--font',
                           '/fonts/game.ttf', '--trace', '-'];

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
  Module['printErr'] = function(line) {
    var m = /first frame presented at (\d+) ms/.exec(line);
    if (m) {
      onemore.firstFrameAt = Number(m[1]);
      if (onemore.onFirstFrame) onemore.onFirstFrame();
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

  Module['preMainLoop'] = function() { onemore.stepStart = performance.now(); };
  Module['postMainLoop'] = function() {
    onemore.frameCosts.push(performance.now() - onemore.stepStart);
    onemore.frameStarts.push(onemore.stepStart);
    if (onemore.frameCosts.length > 600) {
      onemore.frameCosts.shift();
      onemore.frameStarts.shift();
    }
  };

  // Copies the save folder to IndexedDB; a write asked for during a copy gets one more copy.
  var syncing = false, again = false;
  function persist() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    onemore.syncs.asked++;
    FS.syncfs(false, function(err) {
      syncing = false;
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
      }
    });
  }
  Module['onemoreFilesChanged'] = persist;

  Module['preRun'] = [].concat(Module['preRun'] || []);
  Module['preRun'].push(function() {
    ENV['ONEMORE_FRAME_STATS'] = '1';  // the game logs when its first frame is on screen
    FS.mkdir(SAVE);
    FS.mount(IDBFS, {}, SAVE);
    // main waits until the saved progress is back in the folder.
    addRunDependency('onemore-save');
    FS.syncfs(true, function(err) {
      if (err) {
        console.error('onemore: saved progress could not be read from the browser: ' + err);
        onemore.loadFailed = String(err);
        if (onemore.onLoadFailed) onemore.onLoadFailed(err);
      }
      removeRunDependency('onemore-save');
    });
  });
  // Everything is written at once already; this catches a write still on its way.
  window.addEventListener('pagehide', function() {
    if (onemore.syncs.asked) persist();
  });
})();
