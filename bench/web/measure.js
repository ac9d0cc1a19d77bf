// Measures the web page's budgets in the system's headless Chromium:
// what a first visit transfers (gzip-compressed, as a compressing server
// sends it, with the service worker's own copy of the build), the time from
// navigation to the title's first frame on a first visit and on a second one
// from the service worker's cache, the main thread's busy share on a waiting
// menu, key press to changed canvas pixel, and what a frame of zooming or
// panning the framed board costs the page on a phone.
//   node measure.js SITE_DIR [--runs N] [--seconds S] [--samples K] [--markdown]
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require(path.resolve(__dirname, '../../tests/web/node_modules/playwright-core'));

const args = process.argv.slice(2);
const site = path.resolve(args[0] || 'build/web/site');
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const runs = option('--runs', 10);
const idleSeconds = option('--seconds', 10);
const samples = option('--samples', 60);
// The budgets, here only: BENCHMARKS.md shows each beside its figure.
const BUDGET = { firstPaintKB: 100, transferKB: 400, firstFrameMs: 100, secondFrameMs: 100, menuBusyPercent: 1,
                 zoomFrameMs: 4 };
// What the title's first frame needs: the page, its script and its module.
const FIRST_PAINT = ['/', '/kobi.js', '/kobi.wasm'];
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png' };

// What the server has sent since the last look: each file's name, its size
// and its gzip -9 size, for every answer with a body.
let sent = [];
const takeSent = () => { const taken = sent; sent = []; return taken; };

// A plain static server: its files dated to the second, and a request that
// names the date it holds answered 304 Not Modified, as the usual servers do.
function serve() {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(site, name.replace(/\/$/, '/index.html'));
    if (!file.startsWith(site) || !fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
    const modified = new Date(Math.floor(fs.statSync(file).mtimeMs / 1000) * 1000);
    const since = Date.parse(request.headers['if-modified-since'] || '');
    if (!Number.isNaN(since) && modified.getTime() <= since) { response.writeHead(304); response.end(); return; }
    const bytes = fs.readFileSync(file);
    sent.push({ name, bytes: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length });
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                              'Last-Modified': modified.toUTCString() });
    response.end(bytes);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Until the service worker controls the page and keeps the build.
const KEPT = async () => navigator.serviceWorker.controller !== null &&
  (await caches.keys()).some((name) => name.startsWith('kobi-'));

const median = (values) => { const s = [...values].sort((a, b) => a - b); return s[Math.floor((s.length - 1) / 2)]; };
const range = (values) => [Math.min(...values), Math.max(...values)];

// Polls the canvas every animation frame until it shows something not black.
const FIRST_FRAME = () => {
  const look = () => {
    const canvas = document.getElementById('kobi-screen');
    if (canvas && canvas.width > 1) {
      // Three rows of the canvas, so that looking costs the page next to nothing.
      for (const part of [0.25, 0.5, 0.75]) {
        const data = canvas.getContext('2d').getImageData(0, Math.floor(canvas.height * part), canvas.width, 1).data;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i] | data[i + 1] | data[i + 2]) { window.kobiFirstFrameAt = performance.now(); return; }
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
};

async function main() {
  const server = await serve();
  const url = `http://127.0.0.1:${server.address().port}/`;
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: process.env.KOBI_CHROMIUM || '/usr/bin/chromium',
                                          headless: true, args: flags });
  const result = {};

  // Transfer and first frame, each run in a fresh context: nothing cached,
  // nothing stored. Then, in the same context, once the service worker
  // keeps the build: a second visit in a new tab, the worker stopped first
  // (as after a while away), so that its start counts too.
  const firstFrames = [];
  const secondFrames = [];
  let transferred = null;
  let secondTransfer = null;
  for (let run = 0; run < runs; run++) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    await context.addInitScript(FIRST_FRAME);
    takeSent();
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.kobiFirstFrameAt !== undefined, null, { timeout: 10000 });
    firstFrames.push(await page.evaluate(() => window.kobiFirstFrameAt));
    await page.waitForFunction(KEPT, null, { timeout: 20000, polling: 50 });
    await page.waitForTimeout(300);  // the page's own icon and look for a new build
    if (transferred === null) transferred = takeSent();
    const cdp = await context.newCDPSession(page);
    await cdp.send('ServiceWorker.enable');
    await cdp.send('ServiceWorker.stopAllWorkers');
    await page.close();
    takeSent();
    const again = await context.newPage();
    await again.goto(url);
    await again.waitForFunction(() => window.kobiFirstFrameAt !== undefined, null, { timeout: 10000 });
    secondFrames.push(await again.evaluate(() => window.kobiFirstFrameAt));
    // How the browser found the page, its script and its module: 'cache' is
    // from the build's cache by the worker's routes, without the worker.
    if (run === 0) {
      result.secondSources = await again.evaluate(() => [
        ...performance.getEntriesByType('navigation').map((entry) => ['/', entry.workerMatchedSourceType]),
        ...performance.getEntriesByType('resource').filter((entry) => /kobi\.(js|wasm)$/.test(entry.name))
          .map((entry) => [new URL(entry.name).pathname, entry.workerMatchedSourceType])]
        .map(([name, source]) => `${name} ${source || 'through the worker'}`).join(', '));
    }
    if (!(await again.evaluate(() => navigator.serviceWorker.controller !== null))) {
      throw new Error('the second visit was not served by the service worker');
    }
    await again.waitForTimeout(300);
    if (secondTransfer === null) secondTransfer = takeSent();
    await context.close();
  }
  result.transfer = transferred;
  result.transferGzip = transferred.reduce((sum, f) => sum + f.gzip, 0);
  result.secondTransfer = secondTransfer;
  result.secondTransferGzip = secondTransfer.reduce((sum, f) => sum + f.gzip, 0);
  result.firstFrameMs = { median: median(firstFrames), range: range(firstFrames) };
  result.secondFrameMs = { median: median(secondFrames), range: range(secondFrames) };

  // A waiting menu: the main thread's task time over idleSeconds.
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.kobi === 'playing' && document.body.dataset.kobiStorage === 'loaded');
  await page.waitForTimeout(300);
  await page.keyboard.press('ArrowLeft');  // leaves the title; the menu ignores Left
  await page.waitForTimeout(1000);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const busyBefore = await taskTime();
  const wallBefore = Date.now();
  await page.waitForTimeout(idleSeconds * 1000);
  const busy = (await taskTime()) - busyBefore;
  result.menuBusyPercent = (100 * busy) / ((Date.now() - wallBefore) / 1000);

  // Key to changed pixel: Down and Up move the menu frame; each animation
  // frame looks at the canvas until the frame's rows have changed.
  await page.evaluate(() => {
    const canvas = document.getElementById('kobi-screen');
    const context2d = canvas.getContext('2d');
    // The band of the canvas that holds the menu's items (screen rows 70 to 182).
    const sum = () => {
      const data = context2d.getImageData(0, Math.floor(canvas.height * 0.2), canvas.width, Math.ceil(canvas.height * 0.33)).data;
      let total = 0;
      for (let i = 0; i < data.length; i += 4) total = (total * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) >>> 0;
      return total;
    };
    window.kobiLatencies = [];
    // The picture before the press is taken beforehand, so that the press's
    // own handling is not delayed by looking.
    window.kobiTakeBaseline = () => { window.kobiBaseline = sum(); return true; };
    window.addEventListener('keydown', (event) => {
      const pressed = event.timeStamp;
      const before = window.kobiBaseline;
      // Looked at after every animation frame callback, the game's drawing among them.
      const look = () => setTimeout(() => {
        const now = performance.now();
        if (sum() !== before) { window.kobiLatencies.push(now - pressed); return; }
        requestAnimationFrame(look);
      }, 0);
      requestAnimationFrame(look);
    }, true);
  });
  const frames = await page.evaluate(() => new Promise((resolve) => {
    const times = [];
    const step = (now) => { times.push(now); if (times.length < 61) requestAnimationFrame(step); else resolve(times); };
    requestAnimationFrame(step);
  }));
  result.framePeriodMs = (frames[frames.length - 1] - frames[0]) / (frames.length - 1);
  for (let i = 0; i < samples; i++) {
    await page.evaluate(() => window.kobiTakeBaseline());
    await page.waitForTimeout(60);
    await page.keyboard.press(i % 2 === 0 ? 'ArrowDown' : 'ArrowUp');
    await page.waitForTimeout(60);
  }
  const latencies = await page.evaluate(() => window.kobiLatencies);
  result.keyToPixelMs = { samples: latencies.length, median: median(latencies), range: range(latencies),
                          withinOneFrame: latencies.filter((l) => l <= result.framePeriodMs).length };
  result.phone = await zoomAndPan(browser, url);
  await browser.close();
  server.close();
  process.stdout.write(args.includes('--markdown') ? markdown(result) : JSON.stringify(result, null, 2) + '\n');
}

// On a phone held upright (390 x 844, three device pixels to a CSS pixel),
// an easy game started by taps: two fingers spread the framed board, one
// pans it zoomed, two pinch it back, a move each animation frame. Measured: the
// handling of each move (from the first listener of the page to the last),
// and the main thread's whole busy time (DevTools TaskDuration, painting
// and the game's own work included) over the gesture, per move.
async function zoomAndPan(browser, url) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.kobi === 'playing' && document.body.dataset.kobiStorage === 'loaded');
  const cdp = await context.newCDPSession(page);
  const touch = async (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })) });
  const tap = async ([x, y]) => { await touch('touchStart', [[x, y]]); await page.waitForTimeout(60); await touch('touchEnd', []); };
  // Where the page shows a screen pixel of the whole picture.
  const at = (sx, sy) => page.evaluate(([sx, sy]) => {
    const r = document.getElementById('kobi-screen').getBoundingClientRect();
    const w = Math.min(r.width, r.height * 4 / 3), h = w * 3 / 4;
    return [r.left + (r.width - w) / 2 + (sx + 0.5) * w / 640, r.top + (r.height - h) / 2 + (sy + 0.5) * h / 350];
  }, [sx, sy]);
  await page.waitForTimeout(500);
  await tap(await at(630, 340));  // the title's any key, in a corner that is no menu item
  await page.waitForFunction(() => document.body.dataset.kobiScreen === 'menu', null, { timeout: 10000 });
  await page.waitForTimeout(300);
  await tap(await at(300, 76));  // Easy Game
  await page.waitForFunction(() => document.body.classList.contains('kobi-framed'), null, { timeout: 10000 });
  await page.waitForTimeout(500);
  await page.evaluate(() => {
    window.kobiMoveMs = [];
    let began = 0;
    addEventListener('pointermove', () => { began = performance.now(); }, true);
    addEventListener('pointermove', () => { window.kobiMoveMs.push(performance.now() - began); }, false);
  });
  const box = await page.evaluate(() => {
    const r = document.getElementById('kobi-screen').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await cdp.send('Performance.enable');
  const taskTime = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const nextFrame = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
  const gesture = async (frames) => {
    await touch('touchStart', frames[0]);
    await nextFrame();
    const busyBefore = await taskTime();
    for (const frame of frames.slice(1)) {
      await touch('touchMove', frame);
      await nextFrame();
    }
    const busy = await taskTime() - busyBefore;
    await touch('touchEnd', []);
    await page.waitForTimeout(200);
    return (busy * 1000) / (frames.length - 1);
  };
  const steps = 40;
  const [x, y] = box;
  const spread = [], pinch = [], pan = [];
  for (let i = 0; i <= steps; i++) {
    const gap = 60 + 140 * i / steps;
    spread.push([[x - gap / 2, y], [x + gap / 2, y]]);
    pinch.push([[x - (200 - 70 * i / steps) / 2, y], [x + (200 - 70 * i / steps) / 2, y]]);
    pan.push([[x + 80 - 160 * i / steps, y + 120 - 240 * i / steps]]);
  }
  const perFrame = [await gesture(spread), await gesture(pan), await gesture(pinch)];
  const moves = await page.evaluate(() => window.kobiMoveMs);
  const zoomed = await page.evaluate(() => document.getElementById('kobi-screen').dataset.kobiView);
  await context.close();
  return { busyPerFrameMs: Math.max(...perFrame), perGesture: perFrame, moves: moves.length,
           moveMs: { median: median(moves), range: range(moves) }, zoomed };
}

function markdown(r) {
  const ms = (v) => `${v.toFixed(1)} ms`;
  const kb = (v) => `${(v / 1000).toFixed(1)} KB`;
  const met = (ok) => (ok ? 'met' : '**missed**');
  // A file sent twice (the page's fetch, then the worker's) is listed with its count.
  const listing = (transfer) => {
    const counts = new Map();
    for (const f of transfer) {
      const seen = counts.get(f.name);
      counts.set(f.name, seen ? { ...seen, times: seen.times + 1 } : { ...f, times: 1 });
    }
    return [...counts.values()].map((f) => `${f.name} ${kb(f.gzip)} (${kb(f.bytes)} raw)${f.times > 1 ? ` × ${f.times}` : ''}`).join(', ') || 'nothing';
  };
  const files = listing(r.transfer);
  const firstPaint = FIRST_PAINT.map((name) => r.transfer.find((f) => f.name === name)).filter(Boolean);
  const firstPaintGzip = firstPaint.reduce((sum, f) => sum + f.gzip, 0);
  const row = (what, target, measured, verdict) => `| ${what} | ${target} | ${measured} | ${verdict} |`;
  const spread = (figure) => `median ${ms(figure.median)}, range ${ms(figure.range[0])} – ${ms(figure.range[1])}`;
  const paintMet = firstPaint.length === FIRST_PAINT.length && firstPaintGzip <= BUDGET.firstPaintKB * 1000;
  const gestures = r.phone.perGesture.map(ms).join(', ');
  return [
    '| Budget | Target | Measured (the verdict on the median, as for the desktop) | |',
    '|---|---|---|---|',
    row("The title's first paint: the page, its script and its module, gzip -9", `≤ ${BUDGET.firstPaintKB} KB`,
        `${kb(firstPaintGzip)}: ${listing(firstPaint)}`, met(paintMet)),
    row("Everything a first visit transfers, the service worker's copy of the build included, gzip -9",
        `< ${BUDGET.transferKB} KB`, `${kb(r.transferGzip)}: ${files}`, met(r.transferGzip < BUDGET.transferKB * 1000)),
    row(`Navigation to the title's first frame, local server, fresh profile (${runs} runs)`,
        `< ${BUDGET.firstFrameMs} ms`, spread(r.firstFrameMs), met(r.firstFrameMs.median < BUDGET.firstFrameMs)),
    row("Second visit to the title's first frame, from the service worker's cache, the worker stopped before " +
        `(${runs} runs)`, `< ${BUDGET.secondFrameMs} ms`,
        `${spread(r.secondFrameMs)}; transferred ${kb(r.secondTransferGzip)}: ${listing(r.secondTransfer)}; ` +
        `served: ${r.secondSources}`, met(r.secondFrameMs.median < BUDGET.secondFrameMs)),
    row(`Main thread busy on a waiting menu (${idleSeconds} s, DevTools TaskDuration)`,
        `< ${BUDGET.menuBusyPercent} %`, `${r.menuBusyPercent.toFixed(2)} %`,
        met(r.menuBusyPercent < BUDGET.menuBusyPercent)),
    row('A frame of zooming or panning the framed easy board on a phone (390 × 844 at 3 device pixels; ' +
        `${r.phone.moves} moves of a spread, a pan and a pinch, one each animation frame)`,
        `< ${BUDGET.zoomFrameMs} ms`,
        `main thread busy per frame, the worst of the three gestures: ${ms(r.phone.busyPerFrameMs)} (${gestures}); ` +
        `each move's handling: ${spread(r.phone.moveMs)}`, met(r.phone.busyPerFrameMs < BUDGET.zoomFrameMs)),
    row(`Key to changed canvas pixel (${r.keyToPixelMs.samples} presses of Down/Up on the menu)`,
        `< 1 frame (${ms(r.framePeriodMs)})`,
        `${spread(r.keyToPixelMs)}; ${r.keyToPixelMs.withinOneFrame} of ${r.keyToPixelMs.samples} within a frame`,
        met(r.keyToPixelMs.median < r.framePeriodMs)),
    '',
  ].join('\n');
}

main().catch((error) => { process.stderr.write(String(error && error.stack || error) + '\n'); process.exit(1); });
