// What the browser tests share: the phone build served on a free port (with a log of what was
// sent), headless Chromium with its own profile, and a page driven as a player would, through the
// page's test hooks (?test).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');

const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';
const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_2 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Mobile/15E148 Safari/604.1';

function step(text) {
  console.log(`[${process.uptime().toFixed(1)} s] ${text}`);
}

async function start(build, artifacts) {
  fs.mkdirSync(artifacts, { recursive: true });
  const log = [];
  const server = serve(build, log);
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'busline-e2e-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
    userDataDir: profile, protocolTimeout: 120000 });
  let shot = 0;
  const close = async () => {
    await browser.close().catch(() => {});
    server.close();
    server.closeAllConnections();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { log, server, origin, browser, close, nextShot: () => ++shot, artifacts };
}

// A page of the game, held sideways, with the helpers a test drives it by. `ua` and `viewport` as
// puppeteer's emulate takes them.
async function gamePage(env, { ua = ANDROID, viewport = { width: 2400, height: 1080, deviceScaleFactor: 1 }, url } = {}) {
  const page = await env.browser.newPage();
  const name = `page ${env.pages = (env.pages || 0) + 1}`;
  page.on('console', (m) => {
    if ((m.type() === 'error' || m.type() === 'warning') && !/Ignored attempt to cancel a touch/.test(m.text()))
      console.log(`${name}: ${m.text()}`);
  });
  page.on('pageerror', (e) => console.log(`${name} error: ${e.message}`));
  await page.emulate({ userAgent: ua, viewport: Object.assign({ isMobile: true, hasTouch: true, isLandscape: true }, viewport) });
  const g = { page, url: url || `${env.origin}/index.html?test&memory=1024` };
  g.screenshot = async (what) => {
    const file = path.join(env.artifacts, `${String(env.nextShot()).padStart(2, '0')}-${what}.png`);
    await page.screenshot({ path: file });
    step(`screenshot ${path.basename(file)}`);
  };
  g.test = (expr, ...a) => page.evaluate(expr, ...a);
  g.waitFor = async (what, fn, seconds, ...a) => {
    try {
      await page.waitForFunction(fn, { timeout: seconds * 1000, polling: 100 }, ...a);
    } catch (e) {
      const scene = await g.test(() => window.buslineTest && window.buslineTest.scene()).catch(() => '?');
      await g.screenshot('failed').catch(() => {});
      throw new Error(`waited ${seconds} s for ${what}; scene "${scene}"`);
    }
  };
  g.scene = (want, seconds = 30) =>
    g.waitFor(`scene "${want}"`, (n) => window.buslineTest && window.buslineTest.scene() === n, seconds, want);
  g.controls = async () => JSON.parse(await g.test(() => window.Module.UTF8ToString(window.Module._busline_test_controls())));
  // The centre of the topmost control of that name on screen, in CSS pixels.
  g.control = async (want, seconds = 10) => {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const found = (await g.controls()).find((c) => c.name === want);
      if (found) {
        const ratio = await g.test(() => window.devicePixelRatio);
        return { x: (found.x + found.w / 2) / ratio, y: (found.y + found.h / 2) / ratio };
      }
      if (Date.now() > until) {
        await g.screenshot('failed');
        throw new Error(`no control "${want}" on screen; there are: ${(await g.controls()).map((c) => c.name).join(', ')}`);
      }
      await new Promise((r) => setTimeout(r, 200));
    }
  };
  // Waits until a control of that name is on screen (or, with `shown` false, none is).
  g.onScreen = (want, shown, seconds = 10) => g.waitFor(`"${want}" ${shown ? 'on' : 'off'} screen`,
    (n, on) => window.Module.UTF8ToString(window.Module._busline_test_controls()).includes(`"${n}"`) === on,
    seconds, want, shown);
  g.tap = async (want) => {
    const at = await g.control(want);
    step(`tap ${want} at ${at.x.toFixed(0)},${at.y.toFixed(0)} (on screen: ${(await g.controls()).map((c) => c.name).join(' ')})`);
    await page.touchscreen.tap(at.x, at.y);
  };
  // Loads the page and taps its start screen; resolves once the game runs, with the milliseconds
  // from the tap to `until` (a scene, by default the main menu).
  g.open = async (until = 'Mainmenu') => {
    await page.goto(g.url, { waitUntil: 'load' });
    const t0 = Date.now();
    await page.tap('#start');
    await g.waitFor('the game to start', () => window.buslineTest && window.buslineTest.scene() !== '', 60);
    if (until) await g.scene(until, 60);
    return Date.now() - t0;
  };
  return g;
}

// The saves' entries in IndexedDB as the page's origin has them: key, mode, bytes, time.
const savedEntries = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const o = indexedDB.open('/saves');
  o.onerror = () => reject(o.error);
  o.onsuccess = () => {
    const db = o.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) {
      db.close();
      return resolve({});
    }
    const out = {};
    const c = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').openCursor();
    c.onsuccess = () => {
      const cur = c.result;
      if (!cur) {
        db.close();
        return resolve(out);
      }
      const v = cur.value || {};
      out[cur.key] = { mode: v.mode, bytes: ArrayBuffer.isView(v.contents) ? v.contents.length : null,
        time: v.timestamp instanceof Date ? v.timestamp.getTime() : String(v.timestamp),
        head: ArrayBuffer.isView(v.contents) ? String.fromCharCode(...new Uint8Array(v.contents.buffer, v.contents.byteOffset, Math.min(15, v.contents.length))) : '' };
      cur.continue();
    };
  };
}));

function run(main) {
  main().then(() => process.exit(0), (e) => {
    console.error(`e2e: FAILED: ${e.message}`);
    process.exit(1);
  });
}

function check(ok, text) {
  if (!ok) throw new Error(text);
}

module.exports = { start, gamePage, savedEntries, step, run, check, ANDROID, IPHONE };
