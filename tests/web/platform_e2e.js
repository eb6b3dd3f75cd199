// The phone build's platform in headless Chromium: what goes over the network (a first visit
// fetches each file once; a repeat start on a 10 Mbit/s, 40 ms link fetches none of the game and is
// no slower than offline; a new build is fetched in the background, only what changed, and taken
// at the next start), one running copy per save (a second tab says the game is open elsewhere and
// takes over; the first stops writing), the tilt's sign on iOS, a save entry in IndexedDB that
// cannot be read (kept aside, told, started fresh, saved again) and the canvas's pixel budget at a
// small phone, a mid phone and a tablet.
// usage: node platform_e2e.js BUILD_DIR ARTIFACTS_DIR
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { start, gamePage, savedEntries, step, run, check, IPHONE } = require('./harness.js');
const { stamp } = require('../../web/stamp.js');
const { versioned } = require('../../web/serve.js');

const build = path.resolve(process.argv[2] || 'build-web');
const artifacts = path.resolve(process.argv[3] || 'web-platform');
const MID_PHONE = { width: 915, height: 412, deviceScaleFactor: 2.625 };

// A second build of the game beside `build`: the same game, another launcher (as a release that
// changed only the page would be).
function nextBuild() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'busline-next-'));
  const web = path.join(dir, 'web');
  const out = path.join(dir, 'out');
  fs.mkdirSync(web);
  fs.mkdirSync(out);
  const src = path.join(__dirname, '../../web');
  for (const f of ['index.html', 'sw.js', 'manifest.webmanifest', 'launcher.js']) fs.copyFileSync(path.join(src, f), path.join(web, f));
  fs.appendFileSync(path.join(web, 'launcher.js'), '// the next build\n');
  for (const f of ['busline.js', 'busline.wasm', 'busline.data', 'icon-192.png', 'icon-512.png'])
    fs.copyFileSync(path.join(build, f), path.join(out, f));
  return { dir, out, ...stamp(web, out) };
}

const byPath = (log) => {
  const m = {};
  for (const r of log) (m[r.path] = m[r.path] || []).push(r);
  return m;
};
const bodies = (log) => log.reduce((n, r) => n + r.bytes, 0);

run(async () => {
  const env = await start(build, artifacts);
  let next = null;
  try {
    const g = await gamePage(env, { viewport: MID_PHONE });
    const { page, test } = g;
    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    // The link a phone might have: 10 Mbit/s down, 5 up, 40 ms each way.
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
      downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8 });

    step('first visit: each file fetched once, the service worker\'s copy included');
    const cold = await g.open();
    await test(() => navigator.serviceWorker.ready);
    await g.waitFor('the service worker in charge', () => !!navigator.serviceWorker.controller, 30);
    const first = byPath(env.log);
    for (const [p, rs] of Object.entries(first)) {
      const full = rs.filter((r) => r.status === 200).length;
      check(full <= 1, `first visit: ${p} was downloaded ${full} times`);
    }
    const game = Object.keys(first).filter((p) => versioned(p));
    check(game.length === 4, `first visit: the named files fetched were ${game.join(', ')}`);
    step(`first visit: tap to main menu ${cold} ms, ${env.log.length} requests, ${bodies(env.log)} bytes of bodies`);

    step('repeat start, online on the same link');
    env.log.length = 0;
    const online = await g.open();
    const cash = await test(() => window.buslineTest.savedInt('TotalCash'));
    const again = env.log.filter((r) => versioned(r.path) || r.path === '/index.html');
    check(again.length === 0, `a repeat start fetched ${again.map((r) => `${r.path} (${r.status})`).join(', ')}`);
    step(`repeat start online: tap to main menu ${online} ms, ${env.log.length} requests ` +
      `(${env.log.map((r) => `${r.path} ${r.status}`).join(', ') || 'none'}), ${bodies(env.log)} bytes of bodies`);

    step('repeat start offline');
    env.server.down = true;
    await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    const offline = await g.open();
    step(`offline: tap to main menu ${offline} ms`);
    // Both come from the same copy; the margin is for a loaded machine's noise.
    check(online <= Math.max(offline * 1.5, offline + 500), `online (${online} ms) is slower than offline (${offline} ms)`);
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
      downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8 });

    step('a new build: fetched in the background, only what changed, and taken at the next start');
    next = nextBuild();
    env.server.root = next.out;
    env.server.down = false;
    env.log.length = 0;
    const launcherOf = () => test(() => [...document.scripts].map((s) => s.src).find((s) => /launcher\./.test(s)));
    const before = await launcherOf();
    // This start runs the old build, while the new one is fetched.
    await g.open();
    check((await launcherOf()) === before, 'the new build ran before it was kept whole');
    await g.waitFor('the new build kept whole', (key) => caches.has(key).then(async (has) =>
      has && !!(await (await caches.open(key)).match('busline-build-whole'))), 60, `busline-${next.build}`);
    await g.open();
    check((await launcherOf()).endsWith(next.files[0]), `the next start did not take the new build: ${await launcherOf()}`);
    const fetched = byPath(env.log);
    for (const f of next.files.slice(1)) check(!fetched[`/${f}`], `the new build fetched ${f} again, which the old one had`);
    check(fetched[`/${next.files[0]}`].length === 1, 'the new build\'s launcher was not fetched once');
    step(`the new build fetched: ${env.log.map((r) => `${r.path} ${r.status}`).join(', ')} (${bodies(env.log)} bytes of bodies)`);
    check((await test(() => window.buslineTest.savedInt('TotalCash'))) === cash, 'the new build lost the cash');

    step('a second tab: the game is open elsewhere; taking over stops the first');
    await test(() => window.buslineTest.saveInt('TotalCash', 4321));
    await test(() => window.buslineTest.saved());
    // The first tab's tilt, as Android reports it.
    const motion = () => window.dispatchEvent(new DeviceMotionEvent('devicemotion', { accelerationIncludingGravity: { x: 2, y: 3, z: 9 } }));
    await test(motion);
    const androidTilt = await test(() => window.buslineTest.tilt());
    const g2 = await gamePage(env, { ua: IPHONE, viewport: MID_PHONE });
    await g2.page.goto(g2.url, { waitUntil: 'load' });
    await g2.page.tap('#start');
    await g2.waitFor('the notice that the game is open elsewhere', () => document.getElementById('elsewhere').classList.contains('shown'), 10);
    check(await g2.test(() => !window.Module.calledRun && ![...document.scripts].some((s) => /busline\./.test(s.src))),
      'the second tab loaded the game while the first holds the saves');
    await g2.screenshot('open-elsewhere');
    await g2.page.tap('#play-here');
    await g2.scene('Mainmenu', 60);
    await g.waitFor('the first tab to stop', () => document.getElementById('elsewhere').classList.contains('shown'), 10);
    await g.screenshot('taken-over');
    check((await g2.test(() => window.buslineTest.savedInt('TotalCash'))) === 4321, 'the second tab did not get the first\'s last write');
    const held = (await savedEntries(g2.page))['/saves/busline/save.db'];
    const asked = await test(() => window.Module.bl_saves.asked);
    await test(() => window.buslineTest.saveInt('TotalCash', 1));
    await new Promise((r) => setTimeout(r, 1000));
    check((await test(() => window.Module.bl_saves.asked)) === asked, 'the stopped tab still copies its saves out');
    const now = await savedEntries(g2.page);
    check(now['/saves/busline/save.db'].time === held.time, 'the stopped tab wrote into the saves');
    check((await g2.test(() => window.buslineTest.savedInt('TotalCash'))) === 4321, 'the stopped tab\'s write reached the second');

    step('iOS reports gravity with the opposite sign: the game steers the same way');
    await g2.test(motion);
    const iosTilt = await g2.test(() => window.buslineTest.tilt());
    check(androidTilt !== 0 && iosTilt === -androidTilt, `the tilt is ${androidTilt} on Android and ${iosTilt} on iOS for the same reading`);
    await page.close();

    step('a save entry in IndexedDB that cannot be read: kept aside, told, a fresh save, saved again');
    await g2.page.goto(g2.url, { waitUntil: 'load' });
    // A file whose bytes are not bytes, and an entry with no time: the store's own file among them,
    // so its log must go aside with it.
    const planted = ['/saves/busline/save.db', '/saves/busline/extra'];
    const had = await savedEntries(g2.page);
    await g2.test(() => new Promise((resolve, reject) => {
      const o = indexedDB.open('/saves');
      o.onsuccess = () => {
        const t = o.result.transaction(['FILE_DATA'], 'readwrite');
        t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents: { not: 'bytes' } }, '/saves/busline/save.db');
        t.objectStore('FILE_DATA').put({ timestamp: 'yesterday', mode: 33188, contents: new Uint8Array(3) }, '/saves/busline/extra');
        t.oncomplete = () => { o.result.close(); resolve(); };
        t.onerror = () => reject(t.error);
      };
    }));
    await g2.page.tap('#start');
    await g2.scene('Mainmenu', 60);
    const told = await g2.test(() => ({ shown: document.getElementById('notice').classList.contains('shown'), text: document.getElementById('notice').textContent }));
    await g2.screenshot('save-kept-aside');
    check(told.shown && /kept aside/.test(told.text), `no notice of the unreadable save on screen: ${JSON.stringify(told)}`);
    check((await g2.test(() => window.buslineTest.savedInt('TotalCash'))) === 0, 'the fresh save is not fresh');
    const aside = await g2.test(() => new Promise((resolve) => {
      const o = indexedDB.open('busline-kept-aside');
      o.onsuccess = () => {
        const out = [];
        const c = o.result.transaction(['entries']).objectStore('entries').openCursor();
        c.onsuccess = () => {
          if (c.result) {
            out.push({ key: c.result.value.key, contents: JSON.stringify(c.result.value.value.contents) });
            c.result.continue();
          } else resolve(out);
        };
      };
    }));
    for (const k of planted.concat(had['/saves/busline/save.db-wal'] ? ['/saves/busline/save.db-wal'] : []))
      check(aside.some((a) => a.key === k), `${k} was not kept aside (kept: ${aside.map((a) => a.key).join(', ')})`);
    await g2.test(() => window.buslineTest.saveInt('TotalCash', 2024));
    await g2.test(() => window.buslineTest.saved());
    const fresh = (await savedEntries(g2.page))['/saves/busline/save.db'];
    check(fresh && fresh.head === 'SQLite format 3', `the fresh save in IndexedDB is not a store: ${JSON.stringify(fresh)}`);
    await g2.open();
    check(!(await g2.test(() => document.getElementById('notice').classList.contains('shown'))), 'the notice came again with a good save');
    check((await g2.test(() => window.buslineTest.savedInt('TotalCash'))) === 2024, 'the fresh save did not keep its write');

    step('the canvas\'s pixel budget');
    const sizes = [
      { name: 'small phone', width: 740, height: 360, deviceScaleFactor: 2 },
      { name: 'mid phone', ...MID_PHONE },
      { name: 'tablet', width: 1280, height: 800, deviceScaleFactor: 2 },
    ];
    for (const size of sizes) {
      await g2.page.emulate({ userAgent: IPHONE, viewport: { width: size.width, height: size.height,
        deviceScaleFactor: size.deviceScaleFactor, isMobile: true, hasTouch: true, isLandscape: true } });
      await g2.open();
      await new Promise((r) => setTimeout(r, 1000));
      const v = await g2.test(() => window.buslineTest.view());
      const ft = await g2.test(() => window.buslineTest.frameTime());
      const pixels = v.canvas[0] * v.canvas[1];
      step(`${size.name} ${size.width}x${size.height} at ${size.deviceScaleFactor}: canvas ${v.canvas.join('x')} ` +
        `(${(pixels / 1e6).toFixed(2)} MP, ratio ${v.ratio.toFixed(3)}), 3D view at ${v.scale.toFixed(2)} with ` +
        `detail ${v.detail}; main thread ${ft.meanMs.toFixed(1)} ms a frame (p95 ${ft.p95Ms.toFixed(1)})`);
      check(pixels <= 2.1e6 * 1.01, `${size.name}: the canvas has ${pixels} pixels, over the budget`);
      check(pixels >= size.width * size.height, `${size.name}: the canvas has fewer pixels than CSS pixels`);
      check(Math.abs(v.canvas[0] / v.css[0] - v.ratio) < 0.01, `${size.name}: the canvas is not at the ratio`);
      check(v.scale > 0 && v.scale <= 1 && v.detail >= 0, `${size.name}: no view scale and detail in the hook`);
      check(ft.frames > 10 && ft.meanMs > 0, `${size.name}: no frame times`);
    }
    console.log('platform e2e: passed');
  } finally {
    await env.close();
    if (next) fs.rmSync(next.dir, { recursive: true, force: true });
  }
});
