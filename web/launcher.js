// The page's half of the phone build: the tap-to-start screen (full screen, landscape lock, sound,
// the tilt sensor's permission), the game's loading, one running copy per save, the page's
// lifecycle (put away, back), the back button, the tilt bridge, the canvas's pixel budget, the
// service worker and, with ?test in the address, the test hooks.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const start = document.getElementById('start');
  const note = document.getElementById('start-note');
  const canvas = document.getElementById('canvas');
  // The game's files by their content-named copies (web/stamp.js fills this in; unfilled, the
  // plain names serve).
  const FILES = {/*FILES*/};

  // The canvas's pixels: the device's ratio while the canvas stays within about 2.1 million
  // pixels, fewer beyond (a tablet at ratio 2 would pay for 4 million, twice a phone's), but never
  // fewer than one per CSS pixel, so the UI stays sharp. The 3D view renders at its quality tier's
  // own scale below this.
  const PIXEL_BUDGET = 2.1e6;
  const own = Object.getOwnPropertyDescriptor(window, 'devicePixelRatio') ||
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(window), 'devicePixelRatio');
  const realRatio = () => (own && own.get ? own.get.call(window) : 1) || 1;
  const budgetRatio = () => {
    const r = realRatio();
    const css = Math.max((canvas.clientWidth || innerWidth) * (canvas.clientHeight || innerHeight), 1);
    return Math.max(Math.min(r, Math.sqrt(PIXEL_BUDGET / css)), Math.min(r, 1));
  };
  try {
    Object.defineProperty(window, 'devicePixelRatio', { get: budgetRatio, configurable: true });
  } catch (e) { /* the browser keeps its own */ }

  // The main thread's time in each animation frame (the game's frame: its steps, its drawing
  // calls), the last 240 kept.
  const frameMs = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    const t0 = performance.now();
    try {
      callback(t);
    } finally {
      frameMs.push(performance.now() - t0);
      if (frameMs.length > 240) frameMs.shift();
    }
  });
  window.buslineFrameTime = () => {
    const s = frameMs.slice().sort((a, b) => a - b);
    const at = (q) => (s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : 0);
    return { frames: s.length, meanMs: s.reduce((a, b) => a + b, 0) / Math.max(s.length, 1), p50Ms: at(0.5), p95Ms: at(0.95) };
  };

  // A notice for the player over the game, gone after a while or at a tap.
  const notice = document.getElementById('notice');
  function tell(text) {
    notice.textContent = text;
    notice.classList.add('shown');
    clearTimeout(tell.timer);
    tell.timer = setTimeout(() => notice.classList.remove('shown'), 15000);
  }
  notice.addEventListener('click', () => notice.classList.remove('shown'));

  const Module = (window.Module = {
    canvas: canvas,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    arguments: [],
    locateFile: (name, prefix) => prefix + (FILES[name] || name),
    setStatus: (t) => { if (t) note.textContent = t; },
    savesNotice: tell,
    onRuntimeInitialized: () => {
      start.remove();
      document.getElementById('turn').classList.add('playing');
      canvas.focus();
      window.dispatchEvent(new Event('busline-ready'));
    },
  });
  if (params.has('memory')) Module.arguments.push('--memory', params.get('memory'));
  const sound = () => Module.SDL2 && Module.SDL2.audioContext;

  // Tilt: gravity along the screen's horizontal axis in landscape, to the game. Readings that stop
  // (or never come) bring the game's steer buttons back after a second. iOS reports the
  // acceleration with the opposite sign to the standard (and to Android).
  const apple = /iPad|iPhone|iPod/.test(navigator.userAgent) ||
    (navigator.platform === 'MacIntel' && navigator.maxTouchPoints > 1);
  const gravitySign = apple ? -1 : 1;
  let tilting = false;
  let lastTilt = null;
  let lastMotion = -Infinity;
  function steerBy(gx, gy) {
    const angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
    const sideways = angle === 90 ? gy : angle === -90 || angle === 270 ? -gy : gx;
    tilting = true;
    lastTilt = sideways;
    Module._busline_tilt(sideways);
  }
  function onMotion(e) {
    const g = e.accelerationIncludingGravity;
    if (!g || g.x === null || g.y === null || !Module._busline_tilt) return;
    lastMotion = performance.now();
    steerBy(gravitySign * g.x, gravitySign * g.y);
  }
  // Where motion comes without gravity, the orientation's angles give it: 9.81 m/s² turned by
  // beta (about the device's x axis) and gamma (about its y axis).
  function onOrientation(e) {
    if (e.beta === null || e.gamma === null || !Module._busline_tilt) return;
    if (performance.now() - lastMotion < 1000) return;
    const beta = (e.beta * Math.PI) / 180, gamma = (e.gamma * Math.PI) / 180;
    steerBy(-9.81 * Math.cos(beta) * Math.sin(gamma), 9.81 * Math.sin(beta));
  }
  // Some browsers ask the player first, and only from a tap; a refusal leaves the steer buttons.
  async function allowed(kind) {
    if (typeof kind === 'undefined') return false;
    if (typeof kind.requestPermission !== 'function') return true;
    try {
      return (await kind.requestPermission()) === 'granted';
    } catch (e) { return false; }
  }
  async function askForTilt() {
    if (await allowed(window.DeviceMotionEvent)) window.addEventListener('devicemotion', onMotion);
    if (await allowed(window.DeviceOrientationEvent)) window.addEventListener('deviceorientation', onOrientation);
  }
  window.buslineHasTilt = () => tilting;

  // The browser's back button pauses a level, as Escape and the phone's back key do, instead of
  // leaving the page.
  function armBack() {
    history.pushState({ busline: true }, '');
  }
  let leaving = false;
  window.addEventListener('popstate', () => {
    if (leaving) return;
    if (Module._busline_back) Module._busline_back();
    armBack();
  });

  // The game quit (EXIT, then Yes): leave as a phone app does, back out of the page's history
  // (which closes an installed app); where there is nothing to go back to, the page starts over at
  // its tap-to-start screen rather than stand black.
  window.buslineLeave = () => {
    leaving = true;
    if (history.length > 2) history.go(-2);
    setTimeout(() => location.reload(), 600);
  };

  // One running copy per save: the copy that plays holds the lock "busline-save" while the page
  // lives. Another tab or window finds it held and says so; taking over, it steals the lock and
  // tells the first, which stops writing (once its last copy to IndexedDB is done) and stops, so
  // two copies in memory never write over each other's saves.
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('busline-save') : null;
  const elsewhere = document.getElementById('elsewhere');
  const elsewhereText = document.getElementById('elsewhere-text');
  let holding = false;
  let stopped = false;
  function hold(options) {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
      navigator.locks.request('busline-save', options, (lock) => {
        if (!lock) {
          resolve(false);
          return null;
        }
        holding = true;
        resolve(true);
        return new Promise(() => {});  // released with the page
      }).catch((e) => {
        // Stolen: another copy plays now. Refused before it was held: the browser keeps no locks
        // here, and the game plays as where it has none.
        if (holding) stopHere();
        else console.warn('busline: no lock on the saves: ' + e);
        resolve(true);
      });
    });
  }
  function stopHere() {
    if (stopped) return;
    stopped = true;
    holding = false;
    Module.bl_saves_stopped = true;
    if (Module._busline_stop) Module._busline_stop();
    const c = sound();
    if (c && c.state === 'running') c.suspend();
    const done = () => {
      const s = Module.bl_saves;
      if (s && s.running) setTimeout(done, 20);
      else if (channel) channel.postMessage('stopped');
    };
    done();
    elsewhereText.textContent = 'Busline is now open in another tab or window.';
    elsewhere.classList.add('shown');
  }
  if (channel) channel.addEventListener('message', (e) => { if (e.data === 'take-over' && holding) stopHere(); });
  // Resolves once this page holds the saves: at once, or when the player chose to play here.
  function ownSaves() {
    return hold({ ifAvailable: true }).then((free) => free || new Promise((resolve) => {
      elsewhereText.textContent = 'Busline is open in another tab or window.';
      elsewhere.classList.add('shown');
      document.getElementById('play-here').onclick = async () => {
        if (stopped) {
          location.reload();
          return;
        }
        elsewhere.classList.remove('shown');
        const heard = new Promise((r) => {
          if (!channel) return r();
          channel.addEventListener('message', (e) => { if (e.data === 'stopped') r(); });
          setTimeout(r, 2000);  // a copy frozen in the background answers nothing
        });
        await hold({ steal: true });
        if (channel) channel.postMessage('take-over');
        await heard;
        resolve();
      };
    }));
  }
  document.getElementById('play-here').addEventListener('click', () => { if (stopped) location.reload(); });

  // What the tap-to-start screen asked of the browser, and what it said.
  const asked = { fullscreen: 'not asked', orientation: 'not asked' };
  const outcome = (e) => `refused: ${(e && e.name) || e}`;

  let begun = false;
  async function begin() {
    if (begun) return;
    begun = true;
    await ownSaves();
    start.classList.add('loading');
    note.textContent = 'Loading…';
    // Full screen and the landscape lock need this tap; either may be refused, the game runs anyway.
    try {
      if (document.documentElement.requestFullscreen) {
        await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
        asked.fullscreen = 'entered';
      } else {
        asked.fullscreen = 'unsupported';
      }
    } catch (e) { asked.fullscreen = outcome(e); }
    try {
      if (screen.orientation && screen.orientation.lock) {
        await screen.orientation.lock('landscape');
        asked.orientation = 'locked';
      } else {
        asked.orientation = 'unsupported';
      }
    } catch (e) { asked.orientation = outcome(e); }
    await askForTilt();
    // Sound: the game's audio context is made during this tap's aftermath; resume it once more on
    // the next touch in case the browser still held it.
    const unlock = () => {
      const c = sound();
      if (c && c.state !== 'running' && document.visibilityState === 'visible' && !stopped) c.resume();
    };
    ['touchend', 'pointerup', 'keydown'].forEach((t) => window.addEventListener(t, unlock, { passive: true }));
    armBack();
    const s = document.createElement('script');
    s.src = FILES['busline.js'] || 'busline.js';
    document.body.appendChild(s);
  }
  start.addEventListener('click', begin);
  start.addEventListener('touchend', (e) => { e.preventDefault(); begin(); });

  // Put away (hidden, left for another page that may bring it back, frozen in the background): a
  // level pauses, the sound's context is suspended, the loop draws nothing, and the saves are copied
  // out once more. Back in view, the pause panel shows.
  function putAway() {
    if (Module._busline_put_away) Module._busline_put_away();
    const c = sound();
    if (c && c.state === 'running') c.suspend();
  }
  function comeBack() {
    if (stopped || document.visibilityState !== 'visible') return;
    if (Module._busline_come_back) Module._busline_come_back();
    const c = sound();
    if (c && c.state === 'suspended') c.resume();
  }
  document.addEventListener('visibilitychange', () => (document.visibilityState === 'hidden' ? putAway() : comeBack()));
  window.addEventListener('pagehide', putAway);
  document.addEventListener('freeze', putAway);
  document.addEventListener('resume', comeBack);
  window.addEventListener('pageshow', (e) => { if (e.persisted) comeBack(); });

  // The service worker keeps the game for offline starts. It is registered once the game has
  // loaded, so that on a first visit it takes the files from the browser's cache rather than
  // download them a second time. A new build it fetches in the background is what the next start
  // loads.
  if ('serviceWorker' in navigator && !params.has('nosw')) {
    const sw = navigator.serviceWorker;
    window.addEventListener('busline-ready', () => {
      // Asked each start, once the game runs: is there a new build? (Its worker is a few bytes.)
      const had = !!sw.controller;
      sw.register('sw.js').then((reg) => (had ? reg.update() : null))
        .catch((e) => console.warn('busline: no offline copy: ' + e));
    });
  }

  // Frames presented so far, for measuring the frame rate.
  window.buslineFrames = () => (Module._busline_frames ? Module._busline_frames() : 0);

  // The hooks exist once the game runs.
  if (params.has('test')) window.addEventListener('busline-ready', () => {
    const str = (p) => Module.UTF8ToString(p);
    window.buslineTest = {
      scene: () => str(Module._busline_test_scene()),
      speed: () => Module._busline_test_speed(),
      moved: () => Module._busline_test_moved(),
      savedInt: (key) => Module.ccall('busline_test_saved_int', 'number', ['string'], [key]),
      saveInt: (key, value) => Module.ccall('busline_test_save_int', null, ['string', 'number'], [key, value]),
      enter: (tag) => Module.ccall('busline_test_enter', 'number', ['string'], [tag]),
      // Whether the game asked to keep the screen on: "held", "refused" (a headless browser may),
      // "unsupported", "released", or "off".
      wake: () => Module.bl_wake_state || 'off',
      // The 3D view's scale of the canvas and detail now, and the canvas against the page.
      view: () => Object.assign(JSON.parse(str(Module._busline_test_view())), {
        canvas: [canvas.width, canvas.height], css: [canvas.clientWidth, canvas.clientHeight],
        ratio: budgetRatio(), deviceRatio: realRatio() }),
      frameTime: window.buslineFrameTime,
      // The last tilt handed to the game (m/s² along the screen's x axis), null before any.
      tilt: () => lastTilt,
      // What the tap-to-start screen got of full screen and the landscape lock.
      asked: () => Object.assign({}, asked),
      sound: () => (sound() ? sound().state : 'none'),
      // Resolves once every write so far has reached IndexedDB.
      saved: () => new Promise((resolve) => {
        const check = () => {
          const s = Module.bl_saves;
          if (!s || (!s.running && s.done >= s.asked)) resolve(true);
          else setTimeout(check, 20);
        };
        check();
      }),
    };
  });
})();
