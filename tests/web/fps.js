// Measures frames presented per second in headless Chromium: the main menu, then track level 1
// standing at its start; with each, the main thread's time a frame and what the 3D view settled at.
// usage: node fps.js BUILD_DIR [WIDTHxHEIGHT[@RATIO]] [MEMORY_MB]
// (run it under `taskset -c 0,1` for two cores)
'use strict';
const path = require('path');
const os = require('os');
const fs = require('fs');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');

async function main() {
  const build = path.resolve(process.argv[2] || 'build-web');
  const [size, ratio] = (process.argv[3] || '1280x720').split('@');
  const [width, height] = size.split('x').map(Number);
  const deviceScaleFactor = Number(ratio || 1);
  const memory = process.argv[4] ? `&memory=${process.argv[4]}` : '';
  const server = serve(build);
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'busline-fps-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: profile });
  const page = await browser.newPage();
  await page.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile', viewport: { width, height, deviceScaleFactor, isMobile: true, hasTouch: true, isLandscape: true } });
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html?test${memory}`, { waitUntil: 'load' });
  await page.tap('#start');
  const scene = (n) => page.waitForFunction((s) => window.buslineTest && window.buslineTest.scene() === s, { timeout: 90000 }, n);
  const fps = async (seconds) => {
    const f0 = await page.evaluate(() => window.buslineFrames());
    const t0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const rate = ((await page.evaluate(() => window.buslineFrames())) - f0) / ((Date.now() - t0) / 1000);
    const { ft, v } = await page.evaluate(() => ({ ft: window.buslineTest.frameTime(), v: window.buslineTest.view() }));
    return `${rate.toFixed(1)} frames/s, main thread ${ft.meanMs.toFixed(1)} ms a frame (p95 ${ft.p95Ms.toFixed(1)}), ` +
      `canvas ${v.canvas.join('x')}, 3D view at ${v.scale.toFixed(2)} detail ${v.detail}`;
  };
  const tap = async (name) => {
    await page.waitForFunction((n) => window.Module.UTF8ToString(window.Module._busline_test_controls()).includes('"' + n + '"'), { timeout: 30000 }, name);
    const c = JSON.parse(await page.evaluate(() => window.Module.UTF8ToString(window.Module._busline_test_controls()))).find((x) => x.name === name);
    const r = await page.evaluate(() => window.devicePixelRatio);
    await page.touchscreen.tap((c.x + c.w / 2) / r, (c.y + c.h / 2) / r);
  };
  await scene('Mainmenu');
  await new Promise((r) => setTimeout(r, 2000));
  const name = `${width}x${height}@${deviceScaleFactor}`;
  console.log(`main menu ${name}: ${await fps(10)}`);
  await tap('Play'); await scene('Vehicale Selection'); await new Promise((r) => setTimeout(r, 1000));
  await tap('Select'); await scene('Mode Selection'); await new Promise((r) => setTimeout(r, 1000));
  await tap('Track'); await scene('Level Selection_Dangrous Track'); await new Promise((r) => setTimeout(r, 1000));
  await tap('Level0'); await scene('Gameplay');
  await new Promise((r) => setTimeout(r, 5000));
  console.log(`track level 1 ${name}: ${await fps(10)}`);
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
main().catch((e) => { console.error(e); process.exit(1); });
