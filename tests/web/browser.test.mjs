// The browser build played in headless Chromium as a phone would: touches through the DevTools
// protocol, the game's state read from its live-state file in the page's file system.
//
//   PINFLICK_SITE      the built page (build-web/site)
//   PINFLICK_SHOTS     where the screenshots go (the desktop's reference pictures are there too:
//                      desktop-menu.png, desktop-field.png, made by scripts/test-web)
//   CHROMIUM           the browser (default /usr/bin/chromium)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { readLiveState } from './live_state.mjs';

const site = process.env.PINFLICK_SITE;
const shots = process.env.PINFLICK_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'pinflick-shots-'));
fs.mkdirSync(shots, { recursive: true });
const liveFile = '/tmp/live.json';
// A phone's screen: 360 x 640 points at two pixels a point, the game's 720 x 1280 design canvas.
const viewport = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

let server;
let base;
let browser;
let page;
let cdp;
let atMenu;  // the state at the menu before level 1 is played
const problems = [];  // console errors and uncaught exceptions
const logLines = [];

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

function serve(folder) {
  return new Promise((resolve) => {
    const s = http.createServer((req, res) => {
      const name = path.basename(new URL(req.url, 'http://x').pathname) || 'index.html';
      const file = path.join(folder, name);
      if (!fs.existsSync(file)) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
      fs.createReadStream(file).pipe(res);
    });
    s.listen(0, '127.0.0.1', () => resolve(s));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const state = () => readLiveState(page, liveFile);

// Waits until `check(state)` holds, and returns that state; fails naming `what` after `seconds`.
async function until(what, check, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let last = null;
  while (Date.now() < end) {
    last = await state();
    if (last && check(last)) return last;
    await sleep(50);
  }
  assert.fail(`${what}: not within ${seconds} s; the last state: ${JSON.stringify(last)}`);
}

const inMenu = (s) => s.scene === 'game' && s.activePanels.includes('MenuPanel');

// A place as a script gives it (fractions of the screen from its bottom left) in CSS pixels.
function toPage([fx, fy]) {
  return { x: fx * viewport.width, y: (1 - fy) * viewport.height };
}

async function touch(type, at) {
  const touchPoints = at ? [{ ...toPage(at), id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [];
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
}

// Returns once the page has drawn its next animation frame: the game has run a frame since.
async function nextFrame() {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
}

async function tap(at) {
  await touch('touchStart', at);
  await nextFrame();
  await touch('touchEnd', null);
}

// A finger pressed at `from`, moved in a straight line to `to` over `seconds`, and lifted; each
// move in a frame of its own, however slowly the page draws.
async function drag(from, to, seconds) {
  await touch('touchStart', from);
  await nextFrame();
  const steps = Math.max(2, Math.round(seconds * 60));
  const started = Date.now();
  for (let i = 1; i <= steps; ++i) {
    const t = i / steps;
    await touch('touchMove', [from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t]);
    await nextFrame();
    await sleep(Math.max(0, started + (seconds * 1000 * i) / steps - Date.now()));
  }
  await touch('touchEnd', null);
  await nextFrame();
}

// Where the game has the first button bound to `handler`, as a script's `tap` would press it.
async function locate(handler) {
  const at = await page.evaluate((h) => Module.ccall('pinflick_locate', 'string', ['string', 'number'], [h, 0]), handler);
  assert.ok(at, `no button bound to ${handler} on screen`);
  return at.split(' ').map(Number);
}

// Loads the page and waits for the menu.
async function openGame() {
  // In the look the desktop's reference pictures have.
  await page.goto(`${base}/index.html?args=${encodeURIComponent(`--live-state ${liveFile} --style green`)}`);
  await until('the menu shows', inMenu, 60);
}

// Facts about a picture, worked out by the browser that decodes it: how many colours it has, and
// how far it lies from `reference` (the mean difference of 40 x 72 block averages, 0 to 255).
async function judge(png, reference) {
  return page.evaluate(async (a, b) => {
    const load = async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = 40;
      c.height = 72;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0, 40, 72);
      const full = document.createElement('canvas');
      full.width = img.width;
      full.height = img.height;
      full.getContext('2d').drawImage(img, 0, 0);
      const pixels = full.getContext('2d').getImageData(0, 0, img.width, img.height).data;
      const colours = new Set();
      for (let i = 0; i < pixels.length; i += 4 * 97) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      return { blocks: g.getImageData(0, 0, 40, 72).data, colours: colours.size, width: img.width, height: img.height };
    };
    const mine = await load(a);
    const out = { colours: mine.colours, width: mine.width, height: mine.height, difference: null };
    if (b) {
      const theirs = await load(b);
      let sum = 0;
      for (let i = 0; i < mine.blocks.length; i += 4) {
        for (let k = 0; k < 3; ++k) sum += Math.abs(mine.blocks[i + k] - theirs.blocks[i + k]);
      }
      out.difference = sum / ((mine.blocks.length / 4) * 3);
    }
    return out;
  }, png.toString('base64'), reference ? reference.toString('base64') : null);
}

async function shootAndJudge(name) {
  const png = await page.screenshot({ type: 'png' });
  fs.writeFileSync(path.join(shots, `web-${name}.png`), png);
  const referenceFile = path.join(shots, `desktop-${name}.png`);
  const reference = fs.existsSync(referenceFile) ? fs.readFileSync(referenceFile) : null;
  return judge(png, reference);
}

before(async () => {
  assert.ok(site && fs.existsSync(path.join(site, 'index.html')), 'PINFLICK_SITE must name the built page (scripts/web)');
  server = await serve(site);
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'pinflick-browser-')),
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
           '--autoplay-policy=no-user-gesture-required'],
  });
  page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('console', (m) => {
    logLines.push(m.text());
    if (m.type() === 'error') problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  cdp = await page.createCDPSession();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

test('the page loads and the menu appears, filling the screen at its pixel ratio', async (t) => {
  await openGame();
  const canvas = await page.evaluate(() => ({ w: Module.canvas.width, h: Module.canvas.height }));
  assert.deepEqual(canvas, { w: viewport.width * viewport.deviceScaleFactor, h: viewport.height * viewport.deviceScaleFactor });
  await sleep(2500);  // the menu's intro settles
  const menu = await shootAndJudge('menu');
  assert.ok(menu.colours > 20, `the menu looks blank: ${menu.colours} colours`);
  if (menu.difference !== null) {
    t.diagnostic(`the menu lies ${menu.difference.toFixed(1)} from the desktop's`);
    assert.ok(menu.difference < 4, `the menu lies ${menu.difference.toFixed(1)} from the desktop's`);
  }
});

test('a tap on Play and a touch drag launch the ball, and level 1 is won by its winning pulls', async (t) => {
  const script = fs.readFileSync(new URL('../../docs/level-wins/001.txt', import.meta.url), 'utf8');
  const drags = script.split('\n').filter((l) => l.startsWith('drag')).map((l) => l.split(/\s+/).slice(1).map(Number));
  atMenu = await until('the menu shows', inMenu);
  // A touch is one press: the browser makes up no mouse events from it.
  await page.evaluate(() => {
    window.mousePresses = 0;
    window.addEventListener('mousedown', () => ++window.mousePresses, true);
  });
  await tap(await locate('ButtonStartGame'));
  let s = await until('the level starts', (x) => x.state === 'RunGame' && x.canShoot);
  await sleep(1500);  // the hint over the play field settles
  const field = await shootAndJudge('field');
  assert.ok(field.colours > 20, `the play field looks blank: ${field.colours} colours`);
  if (field.difference !== null) {
    t.diagnostic(`the play field lies ${field.difference.toFixed(1)} from the desktop's`);
    assert.ok(field.difference < 4, `the play field lies ${field.difference.toFixed(1)} from the desktop's`);
  }
  for (const [i, d] of drags.entries()) {
    s = await until(`ball ${i + 1} ready`, (x) => x.state !== 'RunGame' || (x.canShoot && x.ballInPlay === ''));
    if (s.state !== 'RunGame') break;
    const balls = s.ballsLeft;
    await drag([d[0], d[1]], [d[2], d[3]], d[4]);
    if (i === 0) await until('the first pull launches the ball', (x) => x.ballInPlay !== '' || x.ballsLeft < balls, 10);
  }
  s = await until('level 1 is won', (x) => x.state === 'OverGame' && x.pinsStanding === 0, 30);
  assert.ok(s.coins > atMenu.coins, `a win pays: ${JSON.stringify(s)}`);
  assert.equal(await page.evaluate(() => window.mousePresses), 0, 'the touches came with mouse presses');
});

test('the end screen\'s video ad plays in its overlay, and closing it doubles the coins', async () => {
  const won = await until('the end screen shows', (x) => x.activePanels.includes('EndPanel'));
  await sleep(1500);  // its buttons come in
  await tap(await locate('ButtonAds'));
  await until('the video plays', (x) => x.video === 'playing', 10);
  await until('the video can be closed', (x) => x.video === 'closable', 20);
  await tap(await locate('ButtonClose'));
  // Home after the reward: the menu, with the level the win opened next.
  const home = await until('the menu is back', (x) => inMenu(x) && x.video === '', 10);
  assert.equal(home.coins - atMenu.coins, 2 * (won.coins - atMenu.coins), `the coins doubled: ${JSON.stringify(home)}`);
  assert.equal(home.currentLevel, 2);
});

test('a reload keeps the coins and the opened level', async () => {
  const won = await until('level 2 is next', (x) => x.coins > 0 && x.currentLevel === 2);
  // Every commit is written back to the browser's storage; the last one has landed when no
  // write is under way.
  await page.waitForFunction(() => Module.pinflickPersisted > 0, { timeout: 10000 });
  await sleep(500);
  await openGame();
  const back = await state();
  assert.equal(back.coins, won.coins);
  assert.equal(back.currentLevel, 2, `level 2 is open after the reload: ${JSON.stringify(back)}`);
  // The analytics stand-ins wrote to the player's folder, which came back with it.
  const analytics = await page.evaluate(() => Module.FS.readFile('/persist/pinflick/analytics.jsonl', { encoding: 'utf8' }));
  assert.match(analytics, /AdsToDoubleCoinOK/);
});

test('a mouse on a desktop browser presses buttons too', async () => {
  await until('the menu shows', inMenu);
  const [fx, fy] = await locate('ButtonStartGame');
  const at = toPage([fx, fy]);
  await page.mouse.click(at.x, at.y);
  await until('the level starts from a click', (x) => x.state === 'RunGame');
});

test('a turn of the phone resizes the canvas to the new screen at its pixel ratio', async () => {
  const turned = { ...viewport, width: viewport.height, height: viewport.width };
  await page.setViewport(turned);
  await page.waitForFunction((w, h) => Module.canvas.width === w && Module.canvas.height === h, { timeout: 10000 },
    turned.width * turned.deviceScaleFactor, turned.height * turned.deviceScaleFactor);
  await nextFrame();
  const png = await page.screenshot({ type: 'png' });
  fs.writeFileSync(path.join(shots, 'web-turned.png'), png);
  const landscape = await judge(png, null);
  assert.ok(landscape.colours > 20, 'the turned screen looks blank');
  await page.setViewport(viewport);
  await page.waitForFunction((w) => Module.canvas.width === w, { timeout: 10000 }, viewport.width * viewport.deviceScaleFactor);
});

test('the sound device opens (the browser lets it play after the first touch)', () => {
  assert.ok(logLines.some((l) => /audio: \d+ Hz/.test(l)), `no sound device in the log:\n${logLines.join('\n')}`);
});

test('the console shows no error', () => {
  assert.deepEqual(problems, []);
  assert.ok(!logLines.some((l) => /\[(error|critical)\]/.test(l)), 'the game logged an error');
});
