// Drives the KOBI page in the system's Chromium for run_web.py: one JSON
// request a line on stdin, one JSON answer a line on stdout.
'use strict';
const fs = require('fs');
const path = require('path');
const readline = require('readline');
const { chromium } = require('playwright-core');

const KEYS = { Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown', Return: 'Enter',
               space: ' ', Print: 'PrintScreen', Escape: 'Escape', Tab: 'Tab', BackSpace: 'Backspace' };
const BUTTONS = { 1: 'left', 2: 'middle', 3: 'right' };

// Keeps what the page offers for download (a link with a download name and
// a blob), then lets the link do what it does.
function OFFER_RECORDER() {
  // And whether each context menu the page saw was kept from showing.
  window.kobiContextMenus = [];
  // And how many mouse presses the browser made (after touches too).
  window.kobiMouseDowns = 0;
  window.addEventListener('mousedown', () => { window.kobiMouseDowns += 1; }, true);
  window.addEventListener('contextmenu', (event) => window.kobiContextMenus.push(event.defaultPrevented));
  window.kobiOffered = [];
  const click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    const link = this;
    if (link.download && link.href.startsWith('blob:') && !window.kobiDownloadNext) {
      const entry = { name: link.download, base64: null };
      fetch(link.href).then((r) => r.arrayBuffer()).then((bytes) => {
        let text = '';
        const view = new Uint8Array(bytes);
        for (let i = 0; i < view.length; i += 0x8000) text += String.fromCharCode.apply(null, view.subarray(i, i + 0x8000));
        entry.base64 = btoa(text);
        window.kobiOffered.push(entry);
      });
      return undefined;  // the suite takes it here; the download manager is tried on its own
    }
    window.kobiDownloadNext = false;
    return click.apply(this, arguments);
  };
}

function chromiumFlags() {
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  return flags;
}

async function main() {
  const executablePath = process.env.KOBI_CHROMIUM || '/usr/bin/chromium';
  const shots = process.argv[2];
  // Playwright starts the browser headless on a fresh profile of its own.
  const browser = await chromium.launch({ executablePath, headless: true, args: chromiumFlags() });
  const games = new Map();
  let shotNumber = 0;

  // A tab of `context` (`page`, or a new one) at `url`, known as `id`, its console kept.
  const openTab = async (id, context, url, page) => {
    page = page || await context.newPage();
    const game = { context, page, console: [] };
    page.on('console', (message) => game.console.push(message.text()));
    page.on('pageerror', (error) => game.console.push('page error: ' + error.message + ' ' + error.stack));
    games.set(id, game);
    await page.addInitScript(OFFER_RECORDER);
    await page.goto(url);
  };

  const ops = {
    // A fresh context (its own storage), or another tab of game `tabOf`'s.
    // A phone (`mobile`): touch events, hasTouch and a phone's viewport and pixels.
    async open({ id, url, width, height, scale, tabOf, mobile }) {
      const context = tabOf ? games.get(tabOf).context
        : await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale || 1, acceptDownloads: true,
                                     isMobile: Boolean(mobile), hasTouch: Boolean(mobile) });
      await openTab(id, context, url);
      return {};
    },
    async viewport({ id, width, height }) { await games.get(id).page.setViewportSize({ width, height }); return {}; },
    // A DevTools protocol command on the page's own session (offline
    // emulation, the installability check, the service workers).
    async cdp({ id, method, params }) {
      const game = games.get(id);
      if (!game.cdp) game.cdp = await game.context.newCDPSession(game.page);
      return { value: await game.cdp.send(method, params || {}) };
    },
    // Another visit of the same browser profile (its storage, its service
    // worker), in a tab of its own beside the visit `beside`.
    async visitBeside({ id, beside, url }) {
      const context = games.get(beside).context;
      await openTab(id, context, url);
      return {};
    },
    // Brings a visit's tab back to the front, as a player going back to it.
    async front({ id }) { await games.get(id).page.bringToFront(); return {}; },
    async closeTab({ id }) {
      await games.get(id).page.close();
      games.delete(id);
      return {};
    },
    // A visit in a browser of its own on an ordinary profile in `profile`,
    // where Chromium offers to install a page (it never does in a private one).
    async openProfile({ id, url, width, height, profile }) {
      const context = await chromium.launchPersistentContext(profile, { executablePath, headless: true,
                                                                        args: chromiumFlags(), viewport: { width, height } });
      await openTab(id, context, url, context.pages()[0]);
      return {};
    },
    // A phone: a visit in a context of its own with a touch screen and a
    // phone's viewport, which turns by setting the viewport.
    async openPhone({ id, url, width, height }) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 3, isMobile: true,
                                                 hasTouch: true, acceptDownloads: true });
      await openTab(id, context, url);
      return {};
    },
    // From the next load on, the browser's storage answers its first opening
    // late, as a slow disk would.
    async slowStorage({ id, milliseconds }) {
      await games.get(id).page.addInitScript((delay) => {
        const open = IDBFactory.prototype.open;
        IDBFactory.prototype.open = function () {
          const request = open.apply(this, arguments);
          Object.defineProperty(request, 'onsuccess', {
            set(handler) { request.addEventListener('success', (event) => setTimeout(() => handler.call(request, event), delay)); },
          });
          return request;
        };
      }, milliseconds);
      return {};
    },
    async reload({ id }) { await games.get(id).page.reload(); return {}; },
    // The tab goes to another address (a link that plays a replay).
    async goto({ id, url }) { await games.get(id).page.goto(url); return {}; },
    // The page's origin may use the clipboard (a player who allowed it).
    async grant({ id, permissions, origin }) {
      await games.get(id).context.grantPermissions(permissions, { origin });
      return {};
    },
    async keys({ id, names }) {
      for (const name of names) await games.get(id).page.keyboard.press(KEYS[name] || name, { delay: 10 });
      return {};
    },
    async type({ id, text, delay }) { await games.get(id).page.keyboard.type(text, { delay }); return {}; },
    async click({ id, x, y, button }) {
      await games.get(id).page.mouse.click(x, y, { button: BUTTONS[button] || 'left' });
      return {};
    },
    async move({ id, x, y }) { await games.get(id).page.mouse.move(x, y); return {}; },
    // The game's own Print Screen, taken where the page offers it for
    // download (its link's name and bytes): Chromium's download manager
    // throttles the hundreds of quick downloads a suite makes.
    async shot({ id, timeout }) {
      const game = games.get(id);
      const before = await game.page.evaluate(() => window.kobiOffered.length);
      await game.page.keyboard.press('PrintScreen');
      const offered = await game.page.waitForFunction((n) => window.kobiOffered.length > n && window.kobiOffered[n],
                                                      before, { timeout, polling: 10 });
      const { name, base64 } = await offered.jsonValue();
      const file = path.join(shots, `${id}-${++shotNumber}-${name}`);
      fs.writeFileSync(file, Buffer.from(base64, 'base64'));
      return { file, name };
    },
    // The same through the browser's download manager, as a player gets it.
    async download({ id, timeout }) {
      const game = games.get(id);
      const waiting = game.page.waitForEvent('download', { timeout });
      await game.page.evaluate(() => { window.kobiDownloadNext = true; });
      await game.page.keyboard.press('PrintScreen');
      const download = await waiting;
      const file = path.join(shots, `${id}-${++shotNumber}-download-${download.suggestedFilename()}`);
      await download.saveAs(file);
      return { file, name: download.suggestedFilename() };
    },
    async evaluate({ id, expression }) { return { value: await games.get(id).page.evaluate(`(${expression})()`) }; },
    async console({ id }) { return { lines: games.get(id).console }; },
    // Fingers on the screen through the DevTools protocol: all of `points`
    // down at once, held for `hold` milliseconds, then lifted.
    async touch({ id, points, hold }) {
      const game = games.get(id);
      if (!game.cdp) game.cdp = await game.context.newCDPSession(game.page);
      const touchPoints = points.map(([x, y], n) => ({ x, y, id: n, radiusX: 4, radiusY: 4, force: 1 }));
      await game.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
      await new Promise((resolve) => setTimeout(resolve, hold));
      await game.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      return {};
    },
    // Text as an on-screen keyboard gives it: input events, no key events.
    async insertText({ id, text }) { await games.get(id).page.keyboard.insertText(text); return {}; },
    // A DevTools protocol command on the game's page.
    async cdp({ id, method, params }) {
      const game = games.get(id);
      if (!game.cdp) game.cdp = await game.context.newCDPSession(game.page);
      return { value: await game.cdp.send(method, params || {}) };
    },
    async close({ id }) {
      const game = games.get(id);
      const shared = game && [...games.values()].some((other) => other !== game && other.context === game.context);
      if (game) await (shared ? game.page.close() : game.context.close());
      games.delete(id);
      return {};
    },
  };

  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    const request = JSON.parse(line);
    let answer;
    try {
      answer = { ok: true, ...(await ops[request.op](request)) };
    } catch (error) {
      answer = { ok: false, error: String(error && error.message || error) };
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
  }
  await browser.close();
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack || error) + '\n');
  process.exit(1);
});
