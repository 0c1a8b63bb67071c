// The browser build's figures for the README, measured in headless Chromium (bench/web-figures
// runs it beside the desktop's): page load to the menu, cold and on a reload; the frame rate of
// level 91 at the tier the quality governor settles on; the page's memory there.
//
//   node tests/web/figures.mjs SITE_FOLDER
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { readLiveState } from './live_state.mjs';

const site = process.argv[2];
const liveFile = '/tmp/live.json';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await new Promise((resolve) => {
  const s = http.createServer((req, res) => {
    const file = path.join(site, path.basename(new URL(req.url, 'http://x').pathname) || 'index.html');
    if (!fs.existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  s.listen(0, '127.0.0.1', () => resolve(s));
});
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'pinflick-figures-')),
  args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
         '--autoplay-policy=no-user-gesture-required', '--enable-precise-memory-info'],
});
const page = await browser.newPage();
await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
const lines = [];
page.on('console', (m) => lines.push(m.text()));

const state = () => readLiveState(page, liveFile);

async function until(check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const s = await state();
    if (s && check(s)) return s;
    await sleep(20);
  }
  throw new Error('timed out');
}

// Seconds from navigation to the menu on screen.
async function loadToMenu(args = '') {
  const started = Date.now();
  await page.goto(`${base}/index.html?args=${encodeURIComponent(`--live-state ${liveFile} ${args}`.trim())}`);
  await until((s) => s.scene === 'game' && s.activePanels.includes('MenuPanel'));
  return (Date.now() - started) / 1000;
}

const figures = { cold: [], warm: [] };
for (let i = 0; i < 3; ++i) {
  const cold = await browser.createBrowserContext();
  const p = await cold.newPage();
  await p.setViewport({ width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const started = Date.now();
  await p.goto(`${base}/index.html?args=${encodeURIComponent(`--live-state ${liveFile}`)}`);
  await p.waitForFunction((file) => {
    try {
      const s = JSON.parse(Module.FS.readFile(file, { encoding: 'utf8' }));
      return s.scene === 'game' && s.activePanels.includes('MenuPanel');
    } catch (e) {
      return false;
    }
  }, { polling: 20, timeout: 60000 }, liveFile);
  figures.cold.push((Date.now() - started) / 1000);
  await cold.close();
}
await loadToMenu();
for (let i = 0; i < 3; ++i) figures.warm.push(await loadToMenu());

await page.goto(`${base}/index.html?args=${encodeURIComponent(`--live-state ${liveFile} --level 91 --autostart`)}`);
await until((s) => s.state === 'RunGame' && s.currentLevel === 91);
await sleep(3000);  // the governor has seen the first frames
const run = await page.evaluate(() => new Promise((resolve) => {
  let frames = 0;
  const start = performance.now();
  const count = () => {
    ++frames;
    if (performance.now() - start < 10000) requestAnimationFrame(count);
    else resolve({ fps: (frames * 1000) / (performance.now() - start), wasmHeap: Module.HEAP8.length });
  };
  requestAnimationFrame(count);
}));
const metrics = await page.metrics();
figures.level91 = { ...run, jsHeapUsed: metrics.JSHeapUsedSize, jsHeapTotal: metrics.JSHeapTotalSize };
figures.renderer = lines.filter((l) => /quality/.test(l));
await browser.close();
server.close();
console.log(JSON.stringify(figures, null, 2));
