// The browser side of the web platform, linked into the game (emscripten --js-library): saves
// copied to IndexedDB after every write, the device's memory, links.
mergeInto(LibraryManager.library, {
  // One sync at a time; writes during a sync are caught by one more sync after it. Each sync stores
  // every changed file in one IndexedDB transaction, so the store and its journal arrive together.
  // SDL's audio for the browser calls these two of emscripten's helpers.
  busline_js_sync_saves__deps: ['$autoResumeAudioContext', '$dynCall'],
  busline_js_sync_saves: function () {
    if (Module['bl_saves_unread']) return;
    var s = Module['bl_saves'] || (Module['bl_saves'] = { running: false, again: false, done: 0, asked: 0 });
    s.asked++;
    if (s.running) {
      s.again = true;
      return;
    }
    var run = function () {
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
  busline_js_open_url: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },
});
