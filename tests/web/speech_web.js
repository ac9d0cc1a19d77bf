// The web page speaking, in headless Chromium: the live region's text after
// each key, read through the page's accessibility tree (the DevTools
// protocol's Accessibility domain), as a screen reader would meet it; the
// canvas as an application with a label; the checkbox that turns speech on,
// reached from the game by Shift+Tab and remembered across a reload; the
// page's controls by keyboard (Tab back to the game, Enter on "Play again");
// the end said in the live region; a replay said; and silence while it is
// not ticked.
//     node speech_web.js SITE_DIRECTORY
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { chromium } = require('playwright-core');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

function serve(site) {
  const server = http.createServer((request, response) => {
    const name = request.url === '/' ? 'index.html' : path.basename(request.url.split('?')[0]);
    fs.readFile(path.join(site, name), (error, bytes) => {
      if (error) {
        response.writeHead(404);
        return response.end();
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream' });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function fail(message) {
  throw new Error(message);
}

// What the accessibility tree says of the element `selector`: its role,
// its name, its checked state and the text of the nodes below it, a line each.
async function accessible(cdp, selector) {
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  if (!nodeId) fail('no element ' + selector);
  const { node } = await cdp.send('DOM.describeNode', { nodeId });
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const self = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
  if (!self) fail('no accessibility node for ' + selector);
  let text = '';
  const walk = (n) => {
    if (n.role && n.role.value === 'StaticText' && n.name) text += (text ? '\n' : '') + n.name.value;
    for (const id of n.childIds || []) if (byId.has(id)) walk(byId.get(id));
  };
  walk(self);
  const property = (name) => ((self.properties || []).find((p) => p.name === name) || {}).value;
  return { role: self.role && self.role.value, name: self.name && self.name.value, raw: text,
           text: text.replace(/\u00a0/g, '').trim(),
           live: property('live') && property('live').value, checked: property('checked') && property('checked').value };
}

async function liveText(cdp) {
  return (await accessible(cdp, '#kobi-announcement')).text;
}

// Waits for a new announcement (the region's text changed since `before`,
// if given; the same words said again change a blank at their end).
// `how`: true when the text starts with `wanted`, 'within' when it holds it.
async function waitForSpoken(cdp, wanted, what, how, before) {
  const deadline = Date.now() + 10000;
  let text = '';
  while (Date.now() < deadline) {
    const region = await accessible(cdp, '#kobi-announcement');
    text = region.text;
    const matches = how === 'within' ? text.includes(wanted) : how ? text.startsWith(wanted) : text === wanted;
    if (matches && region.raw !== before) return text;
    await new Promise((r) => setTimeout(r, 50));
  }
  return fail(`${what}: the live region says ${JSON.stringify(text)}, not ${JSON.stringify(wanted)}`);
}

async function main() {
  const site = process.argv[2];
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--disable-gpu', '--no-first-run', '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: process.env.KOBI_CHROMIUM || '/usr/bin/chromium',
                                          headless: true, args });
  try {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Accessibility.enable');
    await page.goto(url);
    await page.waitForFunction(() => typeof window.kobiAnnounce === 'function');

    const canvas = await accessible(cdp, '#kobi-screen');
    if (canvas.role !== 'application' || !canvas.name.startsWith('KOBI, the game'))
      fail(`the canvas is ${JSON.stringify(canvas)}, not an application with a label`);
    const region = await accessible(cdp, '#kobi-announcement');
    if (region.live !== 'assertive') fail(`the live region is ${JSON.stringify(region)}`);
    let box = await accessible(cdp, '#kobi-speech');
    if (box.role !== 'checkbox' || !box.name.includes('Speak what the screen shows') || box.checked !== 'false')
      fail(`the speech checkbox is ${JSON.stringify(box)}`);
    console.log('page: the canvas an application with a label, an assertive live region, speech off');

    // Off: the game plays and the live region stays empty.
    await page.waitForTimeout(500);
    await page.keyboard.press('x');
    await page.waitForTimeout(500);
    if ((await liveText(cdp)) !== '') fail('speech is off, yet the live region says ' + (await liveText(cdp)));

    // Reached from the game by Shift+Tab and ticked with Space (the checkbox
    // keeps its own keys): the last announcement at once, and the keys go
    // back to the game.
    await page.keyboard.press('Shift+Tab');
    const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
    if (focused !== 'kobi-speech') fail(`Shift+Tab from the game focused ${JSON.stringify(focused)}, not the checkbox`);
    await page.keyboard.press('Space');
    await waitForSpoken(cdp, 'Easy Game ( 8 x 8 ), 1 of 8.', 'ticking the box', true);
    box = await accessible(cdp, '#kobi-speech');
    if (box.checked !== 'true') fail('the box does not read as ticked: ' + JSON.stringify(box));
    if ((await page.evaluate(() => document.activeElement.id)) !== 'kobi-screen') fail('the box kept the focus');
    const steps = [
      ['ArrowDown', 'Intermediate Game ( 16 x 16 ), 2 of 8.'],
      ['ArrowLeft', 'Intermediate Game ( 16 x 16 ), 2 of 8.\nLet\'s Play KOBI!!', true],
      ['ArrowUp', 'Easy Game ( 8 x 8 ), 1 of 8.'],
      ['ArrowRight', 'Easy Game ( 8 x 8 ), 1 of 8.'],
      ['Enter', '8 by 8 board, ', true],
      ['ArrowRight', 'covered, row 1, column 2.'],
      ['Tab', 'flag, row 1, column 2.'],
      ['ArrowDown', 'covered, row 2, column 2.'],
      ['F1', 'cats, 1 marked, ', 'within'],
      ['F2', 'Time ', true],
      ['F3', null],  // the time again, word for word
    ];
    let previous = '';
    for (const [key, wanted, how] of steps) {
      const before = (await accessible(cdp, '#kobi-announcement')).raw;
      await page.keyboard.press(key);
      previous = await waitForSpoken(cdp, wanted === null ? previous : wanted, key, how, before);
      console.log(`  ${key}: ${previous.split('\n')[0]}`);
    }

    // From the controls before the picture, Tab comes back to the game.
    await page.keyboard.press('Shift+Tab');
    let tabs = 0;
    while ((await page.evaluate(() => document.activeElement.id)) !== 'kobi-screen' && tabs < 10) {
      await page.keyboard.press('Tab');
      tabs += 1;
    }
    if (tabs === 0 || tabs === 10) fail(`Tab from the page's controls did not come back to the game (${tabs} presses)`);
    console.log(`keyboard: Shift+Tab to the checkbox, ${tabs} Tab presses back to the game`);

    // The end: Esc saves and ends; the live region says so, and Enter on
    // the focused "Play again" starts the title again.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.kobiExitStatus !== undefined);
    const ended = await accessible(cdp, '#kobi-announcement-queued');
    if (ended.text !== 'KOBI has ended.') fail(`the end's live region says ${JSON.stringify(ended.text)}`);
    if ((await page.evaluate(() => document.activeElement.id)) !== 'kobi-play-again')
      fail('the focus is not on "Play again" when the game has ended');
    await page.keyboard.press('Enter');
    await waitForSpoken(cdp, 'KOBI. MOUSE is READY TO USE. Hit any key to continue.', 'Enter on "Play again"');
    console.log('end: "KOBI has ended." in the live region; Enter on "Play again" plays again');

    // Remembered: after a reload the title is spoken without ticking again.
    await page.reload();
    await page.waitForFunction(() => typeof window.kobiAnnounce === 'function');
    await waitForSpoken(cdp, 'KOBI. MOUSE is READY TO USE. Hit any key to continue.', 'the title after a reload');
    box = await accessible(cdp, '#kobi-speech');
    if (box.checked !== 'true') fail('the box was not remembered: ' + JSON.stringify(box));
    console.log('reload: the box remembered in the browser\'s storage, the title spoken');

    // A replay chosen on the page speaks while the box is ticked: what the
    // live regions say is kept as it comes, the replay being quick.
    await context.addInitScript(() => {
      window.kobiHeard = [];
      document.addEventListener('DOMContentLoaded', () => {
        for (const id of ['kobi-announcement', 'kobi-announcement-queued']) {
          const region = document.getElementById(id);
          new MutationObserver(() => window.kobiHeard.push(region.textContent.replace(/\u00a0/g, '')))
            .observe(region, { childList: true, subtree: true, characterData: true });
        }
      });
    });
    const replay = fs.readFileSync(path.join(__dirname, '..', 'replays', 'won-easy.kobirec'), 'latin1');
    await page.evaluate((text) => {
      sessionStorage.setItem('kobi-replay', text);
      sessionStorage.setItem('kobi-replay-name', 'won-easy.kobirec');
      sessionStorage.setItem('kobi-replay-speed', '8');
    }, replay);
    await page.reload();
    await page.waitForFunction(() => window.kobiExitStatus !== undefined, null, { timeout: 60000 });
    const heard = await page.evaluate(() => window.kobiHeard);
    const won = heard.find((text) => text.startsWith('Won in '));
    if (!won || heard[heard.length - 1] !== 'KOBI has ended.')
      fail('the replay on the page said: ' + JSON.stringify(heard.slice(-8)));
    console.log(`replay: the page's replay said "${won}" and the end`);
    console.log('passed');
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error('FAILED: ' + (error && error.stack ? error.stack : error));
  process.exit(1);
});
