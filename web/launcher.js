// The page's half of the phone build: the tap-to-start screen (full screen, landscape lock, sound,
// the tilt sensor's permission), the game's loading, the back button, the tilt bridge, the service
// worker and, with ?test in the address, the test hooks.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const start = document.getElementById('start');
  const note = document.getElementById('start-note');
  const canvas = document.getElementById('canvas');

  // The canvas follows the window at the device's pixel ratio, capped: beyond 2 the phone pays for
  // pixels nobody sees. The 3D view renders at its quality tier's own scale below this.
  const realRatio = window.devicePixelRatio || 1;
  try {
    Object.defineProperty(window, 'devicePixelRatio', { get: () => Math.min(realRatio, 2), configurable: true });
  } catch (e) { /* the browser keeps its own */ }

  const Module = (window.Module = {
    canvas: canvas,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    arguments: [],
    setStatus: (t) => { if (t) note.textContent = t; },
    onRuntimeInitialized: () => {
      start.remove();
      document.getElementById('turn').classList.add('playing');
      canvas.focus();
      window.dispatchEvent(new Event('busline-ready'));
    },
  });
  if (params.has('memory')) Module.arguments.push('--memory', params.get('memory'));

  // Tilt: gravity along the screen's horizontal axis in landscape, to the game. Readings that stop
  // (or never come) bring the game's steer buttons back after a second.
  let tilting = false;
  let lastMotion = -Infinity;
  function steerBy(gx, gy) {
    const angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
    const sideways = angle === 90 ? gy : angle === -90 || angle === 270 ? -gy : gx;
    tilting = true;
    Module._busline_tilt(sideways);
  }
  function onMotion(e) {
    const g = e.accelerationIncludingGravity;
    if (!g || g.x === null || g.y === null || !Module._busline_tilt) return;
    lastMotion = performance.now();
    steerBy(g.x, g.y);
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

  let begun = false;
  async function begin() {
    if (begun) return;
    begun = true;
    start.classList.add('loading');
    note.textContent = 'Loading…';
    // Full screen and the landscape lock need this tap; either may be refused, the game runs anyway.
    try {
      if (document.documentElement.requestFullscreen && !params.has('test'))
        await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
    } catch (e) { /* not allowed here */ }
    try {
      if (screen.orientation && screen.orientation.lock) await screen.orientation.lock('landscape');
    } catch (e) { /* not allowed here */ }
    await askForTilt();
    // Sound: the game's audio context is made during this tap's aftermath; resume it once more on
    // the next touch in case the browser still held it.
    const unlock = () => {
      const c = Module.SDL2 && Module.SDL2.audioContext;
      if (c && c.state !== 'running') c.resume();
    };
    ['touchend', 'pointerup', 'keydown'].forEach((t) => window.addEventListener(t, unlock, { passive: true }));
    armBack();
    const s = document.createElement('script');
    s.src = 'busline.js';
    document.body.appendChild(s);
  }
  start.addEventListener('click', begin);
  start.addEventListener('touchend', (e) => { e.preventDefault(); begin(); });

  if ('serviceWorker' in navigator && !params.has('nosw'))
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('busline: no offline copy: ' + e));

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
      enter: (tag) => Module.ccall('busline_test_enter', 'number', ['string'], [tag]),
      // Whether the game asked to keep the screen on: "held", "refused" (a headless browser may),
      // "unsupported", "released", or "off".
      wake: () => Module.bl_wake_state || 'off',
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
