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

  const ops = {
    async open({ id, url, width, height }) {
      const context = await browser.newContext({ viewport: { width, height }, acceptDownloads: true });
      const page = await context.newPage();
      const game = { context, page, console: [], downloads: [] };
      page.on('console', (message) => game.console.push(message.text()));
      page.on('pageerror', (error) => game.console.push('page error: ' + error.message + ' ' + error.stack));
      page.on('download', (download) => game.downloads.push(download));
      games.set(id, game);
      await page.goto(url);
      return {};
    },
    async reload({ id }) { await games.get(id).page.reload(); return {}; },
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
    // The game's own Print Screen: the page downloads the screen as a PNG.
    async shot({ id, timeout }) {
      const game = games.get(id);
      const waiting = game.page.waitForEvent('download', { timeout });
      await game.page.keyboard.press('PrintScreen');
      const download = await waiting;
      game.downloads = game.downloads.filter((d) => d !== download);
      const file = path.join(shots, `${id}-${++shotNumber}-${download.suggestedFilename()}`);
      await download.saveAs(file);
      return { file, name: download.suggestedFilename() };
    },
    async evaluate({ id, expression }) { return { value: await games.get(id).page.evaluate(`(${expression})()`) }; },
    async console({ id }) { return { lines: games.get(id).console }; },
    async close({ id }) {
      const game = games.get(id);
      if (game) await game.context.close();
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
