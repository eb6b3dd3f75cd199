// The phone build's battery and frame rate in headless Chromium: the main menu left idle, then track
// level 1, each with the frames presented a second and the CPU time of all the browser's processes
// (its GPU process draws the WebGL frames) as a share of one core. Run it on the cores to compare
// with, e.g. `taskset -c 0,1 node tests/web/cpu.js build-web 1024`.
// usage: node cpu.js BUILD_DIR [MEMORY_MB] [WIDTHxHEIGHT] [SECONDS]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');

// Seconds of CPU of a process and all its descendants, from /proc.
function treeCpu(root) {
  const children = new Map();
  for (const line of execFileSync('ps', ['-e', '-o', 'pid=,ppid=']).toString().trim().split('\n')) {
    const [pid, ppid] = line.trim().split(/\s+/).map(Number);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  const tick = Number(execFileSync('getconf', ['CLK_TCK']).toString()) || 100;
  let total = 0;
  for (const stack = [root]; stack.length;) {
    const pid = stack.pop();
    try {
      const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      total += (Number(f[11]) + Number(f[12])) / tick;  // utime, stime
    } catch (e) { /* gone meanwhile */ }
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

async function main() {
  const build = path.resolve(process.argv[2] || 'build-web');
  const memory = process.argv[3] || '1024';
  const [width, height] = (process.argv[4] || '1280x720').split('x').map(Number);
  const seconds = Number(process.argv[5] || 20);
  const server = serve(build);
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'busline-cpu-'));
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: profile,
    protocolTimeout: 180000 });
  try {
    const page = await browser.newPage();
    await page.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile',
      viewport: { width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true } });
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html?test&nosw&memory=${memory}`, { waitUntil: 'load' });
    await page.tap('#start');
    const scene = (n) => page.waitForFunction((s) => window.buslineTest && window.buslineTest.scene() === s, { timeout: 90000 }, n);
    const tap = async (name) => {
      const list = async () => JSON.parse(await page.evaluate(() => window.Module.UTF8ToString(window.Module._busline_test_controls())));
      await page.waitForFunction((n) => window.Module.UTF8ToString(window.Module._busline_test_controls()).includes(`"${n}"`),
        { timeout: 30000 }, name);
      const c = (await list()).find((x) => x.name === name);
      await page.touchscreen.tap(c.x + c.w / 2, c.y + c.h / 2);
      await new Promise((r) => setTimeout(r, 1000));
    };
    const measure = async (what) => {
      const f0 = await page.evaluate(() => window.buslineFrames());
      const c0 = treeCpu(browser.process().pid);
      const t0 = Date.now();
      await new Promise((r) => setTimeout(r, seconds * 1000));
      const f1 = await page.evaluate(() => window.buslineFrames());
      const dt = (Date.now() - t0) / 1000;
      const cpu = (treeCpu(browser.process().pid) - c0) / dt * 100;
      const view = await page.evaluate(() => (window.buslineTest.view ? JSON.stringify(window.buslineTest.view()) : ''));
      console.log(`${what} at ${width}x${height}, memory ${memory} MB: ${((f1 - f0) / dt).toFixed(1)} frames/s, ` +
        `CPU ${cpu.toFixed(0)}% of a core ${view}`);
    };
    await scene('Mainmenu');
    await new Promise((r) => setTimeout(r, 3000));
    await measure('main menu, idle');
    await tap('Play'); await scene('Vehicale Selection');
    await tap('Select'); await scene('Mode Selection');
    await tap('Track'); await scene('Level Selection_Dangrous Track');
    await tap('Level0'); await scene('Gameplay');
    await new Promise((r) => setTimeout(r, 8000));  // the loading panel, then the view's scale settles
    await measure('track level 1');
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}
main().catch((e) => { console.error(e); process.exit(1); });
