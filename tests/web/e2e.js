// The phone build end to end in headless Chromium, as a phone held sideways: taps through the
// splash (full screen and the landscape lock asked for), main menu (choosing the tilt scheme),
// garage, mode screen and level list into track level 1, finds the steer buttons a phone without a
// tilt sensor gets, holds GAS and sees the bus move; puts the page away (hidden, frozen, left for
// another page) and finds the level paused, the sound suspended and the saves copied out each time;
// pauses with the browser's back button, finishes the level through the page's test hooks, goes
// back to the menu, reloads and finds the cash and the unlocked level 2 still there, then again with
// the server gone (the service worker's copy), and leaves by EXIT. Screenshots go to the artifacts
// folder.
// usage: node e2e.js BUILD_DIR ARTIFACTS_DIR
'use strict';
const path = require('path');
const { start, gamePage, step, run, check } = require('./harness.js');

const build = path.resolve(process.argv[2] || 'build-web');
const artifacts = path.resolve(process.argv[3] || 'web-e2e');

run(async () => {
  const env = await start(build, artifacts);
  try {
    const g = await gamePage(env);
    const { page, test, tap, control, onScreen, scene, waitFor, screenshot } = g;

    step('first visit');
    await page.goto(g.url, { waitUntil: 'load' });
    await screenshot('tap-to-start');
    await page.tap('#start');
    await waitFor('the game to start', () => window.buslineTest && window.buslineTest.scene() !== '', 60);
    await screenshot('splash');
    const asked = await test(() => window.buslineTest.asked());
    step(`full screen: ${asked.fullscreen}; landscape lock: ${asked.orientation}`);
    check(asked.fullscreen === 'entered', `the start tap did not take the page full screen: ${asked.fullscreen}`);
    check(await test(() => document.fullscreenElement === document.documentElement), 'the page is not full screen');
    // Headless Chromium has no screen to turn: it refuses the lock as unsupported.
    check(asked.orientation === 'locked' || asked.orientation === 'refused: NotSupportedError',
      `the landscape lock was not asked for as it should be: ${asked.orientation}`);
    await scene('Mainmenu', 60);
    await screenshot('main-menu');
    const cash = await test(() => window.buslineTest.savedInt('TotalCash'));

    // The tilt scheme, on a phone that gives no tilt: the level must offer steer buttons.
    await tap('SettingsButton');
    await tap('Tilt');
    await tap('Close');
    await onScreen('Close', false);

    await tap(process.env.BUSLINE_E2E_PLAY || 'Play');
    await scene('Vehicale Selection');
    await screenshot('garage');
    await tap(process.env.BUSLINE_E2E_SELECT || 'Select');
    await scene('Mode Selection');
    await screenshot('mode-screen');
    await tap(process.env.BUSLINE_E2E_TRACK || 'Track');
    await scene('Level Selection_Dangrous Track');
    await screenshot('level-list');
    await tap(process.env.BUSLINE_E2E_LEVEL || 'Level0');
    await scene('Gameplay', 60);
    // The loading panel, then the bus is handed over.
    const gas = await control('Gas', 60);
    await control('Left');
    await control('Right');
    check(!(await test(() => window.buslineHasTilt())), 'a tilt reading in a browser without a sensor');
    step('tilt readings take the steer buttons away; when they stop, the buttons are back');
    await test(() => {
      window.e2eTilt = setInterval(() => window.dispatchEvent(new DeviceMotionEvent('devicemotion',
        { accelerationIncludingGravity: { x: 0.5, y: 0.5, z: 9.7 } })), 16);
    });
    await onScreen('Right', false, 20);
    check(await test(() => window.buslineHasTilt()), 'the tilt readings did not reach the game');
    await test(() => clearInterval(window.e2eTilt));
    await onScreen('Right', true, 20);
    await screenshot('level-1');

    step('hold GAS');
    await test(() => window.buslineTest.moved());
    await page.touchscreen.touchStart(gas.x, gas.y);
    await waitFor('the bus to move 2 m on GAS', () => window.buslineTest.moved() > 2, 30);
    await screenshot('driving');
    await page.touchscreen.touchEnd();
    const speed = await test(() => window.buslineTest.speed());
    step(`moved ${(await test(() => window.buslineTest.moved())).toFixed(1)} m, at ${speed.toFixed(1)} km/h`);

    const wake = await test(() => window.buslineTest.wake());
    step(`screen wake lock in the level: ${wake}`);
    check(wake !== 'off', 'a level did not ask to keep the screen on');

    // Each way a page is put away, and how it comes back: the level must pause, the sound's context
    // be suspended and the saves be copied out while away; back, the pause panel shows.
    const cdp = await page.target().createCDPSession();
    let other = null;
    const otherTab = async () => {
      other = await env.browser.newPage();
      await other.bringToFront();
    };
    const backToGame = async () => {
      if (!other) await otherTab();
      await page.bringToFront();
      await other.close();
      other = null;
    };
    const ways = [
      { name: 'hidden', away: otherTab, back: backToGame },
      // A frozen page is hidden first, and stays hidden when it thaws until shown.
      { name: 'frozen', away: () => cdp.send('Page.setWebLifecycleState', { state: 'frozen' }),
        back: async () => {
          await cdp.send('Page.setWebLifecycleState', { state: 'active' });
          await backToGame();
        } },
      { name: 'left for another page', away: () => test(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }))),
        back: () => test(() => window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }))) },
    ];
    for (const way of ways) {
      step(`the page ${way.name}, then back`);
      check(await test(() => window.buslineTest.sound()) === 'running', `the sound is not running before the page is ${way.name}`);
      const copies = await test(() => (window.Module.bl_saves ? window.Module.bl_saves.asked : 0));
      await way.away();
      await new Promise((r) => setTimeout(r, 500));
      if (way.name !== 'frozen') {
        const away = await test(() => ({ sound: window.buslineTest.sound(), copies: window.Module.bl_saves ? window.Module.bl_saves.asked : 0 }));
        check(away.sound === 'suspended', `the page ${way.name}: the sound's context is "${away.sound}", not suspended`);
        check(away.copies > copies, `the page ${way.name}: the saves were not copied out`);
      }
      await way.back();
      if (way.name === 'frozen') {
        const back = await test(() => window.Module.bl_saves ? window.Module.bl_saves.asked : 0);
        check(back > copies, 'the page frozen: the saves were not copied out');
      }
      await control('Resume', 30);
      step('GAS held on the pause panel moves nothing');
      const moved = await test(() => window.buslineTest.moved());
      await page.touchscreen.touchStart(gas.x, gas.y);
      await new Promise((r) => setTimeout(r, 1000));
      await page.touchscreen.touchEnd();
      const after = await test(() => window.buslineTest.moved());
      check(Math.abs(after - moved) < 0.05, `the page ${way.name}: the bus moved ${(after - moved).toFixed(2)} m while paused`);
      if (way.name === 'hidden') await screenshot('paused-after-hidden');
      await tap('Resume');
      await onScreen('Resume', false);
      await waitFor('the sound back', () => window.buslineTest.sound() === 'running', 10);
    }
    await waitFor(`the screen wake lock "${wake}" again`, (w) => window.buslineTest.wake() === w, 10, wake);

    step('the browser\'s back button pauses the level, and the page stays');
    const t0 = Date.now();
    await test(() => history.back());
    await control('Resume', 30);
    step(`paused after ${Date.now() - t0} ms`);
    await screenshot('paused');
    check((await test(() => window.buslineTest.scene())) === 'Gameplay', 'back left the level');
    await tap('Resume');
    await onScreen('Resume', false);

    step('finish the level through the test hooks');
    check(await test(() => window.buslineTest.enter('Pick')), 'no pick-up zone on track level 1');
    await waitFor('the bus back after boarding', () => window.buslineTest.enter('Drop') === 1, 90);
    await waitFor('the reward', (c) => window.buslineTest.savedInt('TotalCash') === c + 1000, 90, cash);
    await screenshot('level-complete');
    await tap(process.env.BUSLINE_E2E_HOME || 'Home');
    await scene('Mainmenu', 60);
    await screenshot('back-at-menu');
    await test(() => window.buslineTest.saved());
    await test(() => navigator.serviceWorker.ready);

    step('reload');
    await g.open();
    const after = await test(() => ({ cash: window.buslineTest.savedInt('TotalCash'), level: window.buslineTest.savedInt('Level0') }));
    await screenshot('after-reload');
    check(after.cash === cash + 1000, `after the reload the cash is ${after.cash}, not ${cash + 1000}`);
    check(after.level === 1, 'after the reload level 2 is not open');
    step(`after the reload: cash ${after.cash}, level 2 open`);

    step('offline: the server is gone, the service worker has the game');
    env.server.down = true;
    await g.open();
    await screenshot('offline');
    check((await test(() => window.buslineTest.savedInt('TotalCash'))) === cash + 1000, 'offline the cash is not there');

    step('EXIT, then Yes: the page leaves, or starts over at its tap-to-start screen');
    const game = page.url();
    await tap('ExitButton');
    await tap('Yes');
    const deadline = Date.now() + 20000;
    let left = false;
    while (!left && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 250));
      try {
        left = page.url() !== game ||
          (await page.evaluate(() => !window.buslineTest && !!document.getElementById('start') &&
            !document.getElementById('start').classList.contains('loading')));
      } catch (e) { /* the page is navigating */ }
    }
    check(left, 'after EXIT and Yes the page neither left nor showed its start screen');
    step(`left to ${page.url() === game ? 'the tap-to-start screen' : page.url()}`);
    console.log('e2e: passed');
  } finally {
    await env.close();
  }
});
