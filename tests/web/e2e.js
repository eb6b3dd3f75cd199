// The phone build end to end in headless Chromium, as a phone held sideways: taps through the
// splash, main menu (choosing the tilt scheme), garage, mode screen and level list into track
// level 1, finds the steer buttons a phone without a tilt sensor gets, holds GAS and sees the bus
// move, pauses with the browser's back button, finishes the level through the page's test hooks,
// goes back to the menu, reloads and finds the cash and the unlocked level 2 still there, then
// again with the server gone (the service worker's copy). Screenshots go to the artifacts folder.
// usage: node e2e.js BUILD_DIR ARTIFACTS_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');

const build = path.resolve(process.argv[2] || 'build-web');
const artifacts = path.resolve(process.argv[3] || 'web-e2e');
fs.mkdirSync(artifacts, { recursive: true });

function step(text) {
  console.log(`[${(process.uptime()).toFixed(1)} s] ${text}`);
}

async function main() {
  const server = serve(build);
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  // The low tier's lower render resolution keeps the software-rendered run short.
  const url = `http://127.0.0.1:${server.address().port}/index.html?test&memory=1024`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'busline-e2e-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
    userDataDir: profile, protocolTimeout: 120000 });
  let page;
  let shot = 0;
  const screenshot = async (name) => {
    const file = path.join(artifacts, `${String(++shot).padStart(2, '0')}-${name}.png`);
    await page.screenshot({ path: file });
    step(`screenshot ${path.basename(file)}`);
  };
  const test = (expr, ...a) => page.evaluate(expr, ...a);
  const waitFor = async (what, fn, seconds, ...a) => {
    try {
      await page.waitForFunction(fn, { timeout: seconds * 1000, polling: 100 }, ...a);
    } catch (e) {
      const scene = await test(() => window.buslineTest && window.buslineTest.scene()).catch(() => '?');
      await screenshot('failed');
      throw new Error(`waited ${seconds} s for ${what}; scene "${scene}"`);
    }
  };
  const scene = (name, seconds = 30) =>
    waitFor(`scene "${name}"`, (n) => window.buslineTest && window.buslineTest.scene() === n, seconds, name);
  const controls = async () => JSON.parse(await test(() => window.Module.UTF8ToString(window.Module._busline_test_controls())));
  // The centre of the topmost control of that name on screen, in CSS pixels.
  const control = async (name, seconds = 10) => {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const found = (await controls()).find((c) => c.name === name);
      if (found) {
        const ratio = await test(() => window.devicePixelRatio);
        return { x: (found.x + found.w / 2) / ratio, y: (found.y + found.h / 2) / ratio };
      }
      if (Date.now() > until) {
        await screenshot('failed');
        throw new Error(`no control "${name}" on screen; there are: ${(await controls()).map((c) => c.name).join(', ')}`);
      }
      await new Promise((r) => setTimeout(r, 200));
    }
  };
  // Waits until a control of that name is on screen (or, with `shown` false, none is).
  const onScreen = (name, shown, seconds = 10) => waitFor(`"${name}" ${shown ? 'on' : 'off'} screen`,
    (n, on) => window.Module.UTF8ToString(window.Module._busline_test_controls()).includes(`"${n}"`) === on,
    seconds, name, shown);
  const tap = async (name) => {
    const at = await control(name);
    step(`tap ${name} at ${at.x.toFixed(0)},${at.y.toFixed(0)} (on screen: ${(await controls()).map((c) => c.name).join(' ')})`);
    await page.touchscreen.tap(at.x, at.y);
  };
  const open = async () => {
    await page.goto(url, { waitUntil: 'load' });
    await page.tap('#start');
    await waitFor('the game to start', () => window.buslineTest && window.buslineTest.scene() !== '', 60);
  };

  try {
    page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') console.log(`page: ${m.text()}`); });
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    await page.emulate({
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36',
      viewport: { width: 2400, height: 1080, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true },
    });

    step('first visit');
    await page.goto(url, { waitUntil: 'load' });
    await screenshot('tap-to-start');
    await page.tap('#start');
    await waitFor('the game to start', () => window.buslineTest && window.buslineTest.scene() !== '', 60);
    await screenshot('splash');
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
    if (await test(() => window.buslineHasTilt())) throw new Error('a tilt reading in a browser without a sensor');
    step('tilt readings take the steer buttons away; when they stop, the buttons are back');
    await test(() => {
      window.e2eTilt = setInterval(() => window.dispatchEvent(new DeviceMotionEvent('devicemotion',
        { accelerationIncludingGravity: { x: 0.5, y: 0.5, z: 9.7 } })), 16);
    });
    await onScreen('Right', false, 20);
    if (!(await test(() => window.buslineHasTilt()))) throw new Error('the tilt readings did not reach the game');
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
    if (wake === 'off') throw new Error('a level did not ask to keep the screen on');

    step('the page hidden, then shown: the level pauses and shows paused when back');
    const setHidden = (hidden) => test((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await new Promise((r) => setTimeout(r, 500));
    await setHidden(false);
    await control('Resume', 30);
    await screenshot('paused-after-hidden');
    await tap('Resume');
    await onScreen('Resume', false);

    step('the browser\'s back button pauses the level, and the page stays');
    const t0 = Date.now();
    await test(() => history.back());
    await control('Resume', 30);
    step(`paused after ${Date.now() - t0} ms`);
    await screenshot('paused');
    if ((await test(() => window.buslineTest.scene())) !== 'Gameplay') throw new Error('back left the level');
    await tap('Resume');
    await onScreen('Resume', false);

    step('finish the level through the test hooks');
    if (!(await test(() => window.buslineTest.enter('Pick')))) throw new Error('no pick-up zone on track level 1');
    await waitFor('the bus back after boarding', () => window.buslineTest.enter('Drop') === 1, 90);
    await waitFor('the reward', (c) => window.buslineTest.savedInt('TotalCash') === c + 1000, 90, cash);
    await screenshot('level-complete');
    await tap(process.env.BUSLINE_E2E_HOME || 'Home');
    await scene('Mainmenu', 60);
    await screenshot('back-at-menu');
    await test(() => window.buslineTest.saved());

    step('reload');
    await open();
    await scene('Mainmenu', 60);
    const after = await test(() => ({ cash: window.buslineTest.savedInt('TotalCash'), level: window.buslineTest.savedInt('Level0') }));
    await screenshot('after-reload');
    if (after.cash !== cash + 1000) throw new Error(`after the reload the cash is ${after.cash}, not ${cash + 1000}`);
    if (after.level !== 1) throw new Error('after the reload level 2 is not open');
    step(`after the reload: cash ${after.cash}, level 2 open`);

    step('offline: the server is gone, the service worker has the game');
    server.close();
    server.closeAllConnections();
    await open();
    await scene('Mainmenu', 60);
    await screenshot('offline');
    if ((await test(() => window.buslineTest.savedInt('TotalCash'))) !== cash + 1000) throw new Error('offline the cash is not there');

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
    if (!left) throw new Error('after EXIT and Yes the page neither left nor showed its start screen');
    step(`left to ${page.url() === game ? 'the tap-to-start screen' : page.url()}`);
    console.log('e2e: passed');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`e2e: FAILED: ${e.message}`);
  process.exit(1);
});
