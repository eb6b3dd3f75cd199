// The browser side of the web platform, linked into the game (emscripten --js-library): saves
// copied to IndexedDB after every write, the device's memory, links.
mergeInto(LibraryManager.library, {
  // One sync at a time; writes during a sync are caught by one more sync after it. Each sync stores
  // every changed file in one IndexedDB transaction, so the store and its journal arrive together.
  // SDL's audio for the browser calls these two of emscripten's helpers.
  busline_js_sync_saves__deps: ['$autoResumeAudioContext', '$dynCall'],
  // Nothing is written back while the saves could not be read, nor once another tab or window has
  // taken them over (bl_saves_stopped): its copy is the one kept.
  busline_js_sync_saves: function () {
    if (Module['bl_saves_unread'] || Module['bl_saves_stopped']) return;
    var s = Module['bl_saves'] || (Module['bl_saves'] = { running: false, again: false, done: 0, asked: 0 });
    s.asked++;
    if (s.running) {
      s.again = true;
      return;
    }
    var run = function () {
      if (Module['bl_saves_stopped']) return;
      s.running = true;
      s.again = false;
      var upto = s.asked;
      FS.syncfs(false, function (err) {
        s.running = false;
        if (err) console.warn('busline: saving to IndexedDB failed: ' + err);
        else s.done = upto;
        if (s.again) run();
      });
    };
    run();
  },
  busline_js_device_memory_mb: function () {
    var gb = typeof navigator !== 'undefined' ? navigator.deviceMemory : undefined;
    return typeof gb === 'number' && gb > 0 ? Math.round(gb * 1024) : 4096;
  },
  // The render benchmark's process calls, which a browser has not: they fail as where unsupported.
  wait4: function () { return -1; },
  sched_getaffinity: function () { return -1; },
  __sched_cpucount: function () { return 0; },
  // The screen kept on while the game asks it to: a screen wake lock, which the browser drops when
  // the page is hidden, so it is asked for again each time the page shows. Its state reads as
  // Module.bl_wake_state: "held", "refused", "unsupported" or "off".
  busline_js_keep_awake: function (on) {
    var w = Module['bl_wake'] || (Module['bl_wake'] = { want: false, lock: null, listening: false });
    w.want = !!on;
    var take = function () {
      if (!w.want || w.lock || document.visibilityState !== 'visible') return;
      if (!navigator.wakeLock) {
        Module['bl_wake_state'] = 'unsupported';
        return;
      }
      navigator.wakeLock.request('screen').then(function (lock) {
        if (!w.want) {
          lock.release();
          return;
        }
        w.lock = lock;
        Module['bl_wake_state'] = 'held';
        lock.addEventListener('release', function () {
          w.lock = null;
          if (Module['bl_wake_state'] === 'held') Module['bl_wake_state'] = w.want ? 'released' : 'off';
        });
      }, function () {
        Module['bl_wake_state'] = 'refused';
      });
    };
    if (!w.listening) {
      w.listening = true;
      document.addEventListener('visibilitychange', take);
    }
    if (w.want) take();
    else {
      if (w.lock) w.lock.release();
      w.lock = null;
      Module['bl_wake_state'] = 'off';
    }
  },
  busline_js_leave: function () {
    if (typeof window !== 'undefined' && typeof window.buslineLeave === 'function') window.buslineLeave();
  },
  busline_js_open_url: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },
});
