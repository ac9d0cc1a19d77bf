#!/usr/bin/env python3
"""The KOBI web page in headless Chromium, checked like the desktop game.

Serves the built site on 127.0.0.1, drives the system's Chromium through
playwright-core (bridge.js) and runs the desktop end-to-end suite's own
scenarios and checks (tests/e2e) on the page: each screen is read through
the game's Print Screen, which the page hands over as a download (the same
palette-indexed PNG as on the desktop), and every accepted screen is also
compared with the canvas's own pixels. The settings file is read and
written in the browser's storage.

    run_web.py --site build/web/site [scenario ...]
"""

import base64
import functools
import http.server
import json
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.dont_write_bytecode = True
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))

import run_e2e  # noqa: E402  the desktop suite's scenarios, run here on the page
from kobi_checks import Kit, fail, number_text  # noqa: E402
from kobi_screen import HEIGHT, WIDTH, Shot  # noqa: E402
from kobi_session import E2EError, run_from_command_line, settings_lines, wait_for, write_settings  # noqa: E402
from kobi_checks import check_cursor_moved, menu_cursor_at  # noqa: E402
from run_e2e import (SOUND_LINE, check_marks, click_menu_item, framed_at, read_game, is_menu, custom_layout, expect_exit, expect_settings,  # noqa: E402
                     is_low_scores, learn_menu_and_colours, note, quiet_saved, quiet_settings, to_menu)

SETTINGS_PATH = "/kobi/kobi4.dat"
SHIPPED_SETTINGS_PATH = "/shipped/kobi4.dat"
BEST_EASY_PATH = "/kobi/best-easy.kobirec"
VIEWPORT = (1000, 700)  # wider than 4:3: every click goes through the pillarbox
PHONE = (844, 390)      # a phone held across, in CSS pixels


class Site:
    """The built site on a local HTTP server of its own."""

    def __init__(self, directory, handler_class=None):
        handler = functools.partial(handler_class or QuietHandler, directory=str(directory))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


class Bridge:
    """bridge.js: one browser, a fresh context (own storage) for every game."""

    def __init__(self, shots):
        self.process = subprocess.Popen(["node", str(HERE / "bridge.js"), str(shots)], cwd=HERE,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def call(self, op, **args):
        self.process.stdin.write(json.dumps(dict(op=op, **args)) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise E2EError("the browser bridge ended (status %s)" % self.process.poll())
        answer = json.loads(line)
        if not answer.pop("ok"):
            raise E2EError("browser: %s failed: %s" % (op, answer["error"]))
        return answer

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()


# Reads the canvas at the middle of each screen pixel's place in the letterbox,
# or, while a touch screen frames the board, in the two views of the picture
# (the board's and the status line's): red, green, blue and whether it is shown.
CANVAS_PIXELS = """() => {
  const out = new Uint8Array(640 * 350 * 4);
  const look = (canvas, part) => {
    const w = canvas.width, h = canvas.height;
    const data = canvas.getContext('2d').getImageData(0, 0, w, h).data;
    for (let y = Math.max(0, Math.ceil(part.y)); y < Math.min(350, part.y + part.h - 0.5); y++) {
      const row = Math.min(h - 1, Math.floor((y + 0.5 - part.y) * h / part.h));
      for (let x = Math.max(0, Math.ceil(part.x)); x < Math.min(640, part.x + part.w - 0.5); x++) {
        const i = (row * w + Math.min(w - 1, Math.floor((x + 0.5 - part.x) * w / part.w))) * 4, o = (y * 640 + x) * 4;
        out[o] = data[i]; out[o + 1] = data[i + 1]; out[o + 2] = data[i + 2]; out[o + 3] = 1;
      }
    }
  };
  const canvas = document.getElementById('kobi-screen');
  const framed = (id) => { const v = document.getElementById(id).dataset.kobiView;
                           if (!v) return null; const [x, y, w, h] = v.split(' ').map(Number); return {x, y, w, h}; };
  if (framed('kobi-screen')) {
    look(canvas, framed('kobi-screen'));
    look(document.getElementById('kobi-status'), framed('kobi-status'));
  } else {
    const w = canvas.width, h = canvas.height;
    let rw, rh;
    if (w * 3 >= h * 4) { rh = h; rw = Math.min(w, Math.floor((h * 4 + 1) / 3)); }
    else { rw = w; rh = Math.min(h, Math.floor((w * 3 + 2) / 4)); }
    const rx = Math.floor((w - rw) / 2), ry = Math.floor((h - rh) / 2);
    const middle = (p, size, n) => {
      const first = Math.floor((p * size + n - 1) / n), last = Math.floor(((p + 1) * size + n - 1) / n) - 1;
      return first + Math.max(0, Math.floor((last - first) / 2));
    };
    const data = canvas.getContext('2d').getImageData(0, 0, w, h).data;
    const columns = [];
    for (let x = 0; x < 640; x++) columns.push(rx + middle(x, rw, 640));
    for (let y = 0; y < 350; y++) {
      const row = (ry + middle(y, rh, 350)) * w;
      for (let x = 0; x < 640; x++) {
        const i = (row + columns[x]) * 4, o = (y * 640 + x) * 4;
        out[o] = data[i]; out[o + 1] = data[i + 1]; out[o + 2] = data[i + 2]; out[o + 3] = 1;
      }
    }
  }
  let text = '';
  for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
  return btoa(text);
}"""

# Where the page shows the picture: the canvas's box in CSS pixels and, while
# a touch screen frames the board, the part of the picture it shows.
PICTURE_PLACE = """() => {
  const canvas = document.getElementById('kobi-screen'), r = canvas.getBoundingClientRect();
  const view = canvas.dataset.kobiView ? canvas.dataset.kobiView.split(' ').map(Number) : null;
  return {box: [r.left, r.top, r.width, r.height], view};
}"""

# Opens the page's database (creating it as the page does when it is new).
STORAGE_OPEN = """() => { const open = () => new Promise((resolve, reject) => {
  const request = indexedDB.open('/kobi', 21);
  request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
  request.onsuccess = () => resolve(request.result); request.onerror = () => reject(String(request.error)); });"""

FRAMES_SHOWN = "() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))"


def canvas_problem(shot, canvas):
    """Where the canvas shows another colour than the game's page, at the
    pixels whose neighbours are all of their own colour: sharp scaling blends
    a pixel with its neighbour at an edge, and nowhere else."""
    wrong = []
    rows = [bytes(shot.pixels[y * WIDTH:(y + 1) * WIDTH]) for y in range(HEIGHT)]
    # Along each row: the pixels equal to both neighbours.
    level = [[r[x - 1] == r[x] == r[x + 1] for x in range(1, WIDTH - 1)] for r in rows]
    colours = [tuple(c) for c in shot.palette]
    for y in range(1, HEIGHT - 1):
        above, here, below = rows[y - 1], rows[y], rows[y + 1]
        for x in range(1, WIDTH - 1):
            if not (level[y][x - 1] and level[y - 1][x - 1] and level[y + 1][x - 1]):
                continue
            index = here[x]
            if above[x] != index or below[x] != index:
                continue
            i = 4 * (y * WIDTH + x)
            if canvas[i + 3] and (canvas[i], canvas[i + 1], canvas[i + 2]) != colours[index]:
                wrong.append((x, y))
    if not wrong:
        return None
    xs, ys = [p[0] for p in wrong], [p[1] for p in wrong]
    if max(xs) - min(xs) < 16 and max(ys) - min(ys) < 16:
        return None
    return ("the canvas differs from the game's screen at %d pixels, from (%d, %d) to (%d, %d)"
            % (len(wrong), min(xs), min(ys), max(xs), max(ys)))


class WebGame:
    """One visit of the page, with the desktop suite's Game interface."""

    def __init__(self, bridge, site, shots, name, settings_edit=None, scale=1, tab_of=None, mobile=False, viewport=None):
        self.bridge = bridge
        self.viewport = viewport or (PHONE if mobile else VIEWPORT)
        self.site = site
        self.name = name
        self.id = name
        self.shots = shots
        self.shots_taken = 0
        self.status = None
        self.scratch = Path(tempfile.mkdtemp(prefix="kobi-web-%s-" % name, dir=shots))
        self.bridge.call("open", id=self.id, url=site.url, width=self.viewport[0], height=self.viewport[1],
                         scale=scale, tabOf=tab_of and tab_of.id, mobile=mobile)
        if tab_of is not None:
            return  # another tab: the one that plays may still hold the storage
        self.wait_for_storage()
        if settings_edit:
            # A first visit has no kobi4.dat of its own before the title ends: the shipped one, edited.
            lines = settings_lines(self.page_file(SETTINGS_PATH if self.evaluate(
                "() => Module.kobiFile(%r) !== null" % SETTINGS_PATH) else SHIPPED_SETTINGS_PATH))
            settings_edit(lines)
            self.store_settings(lines)
            self.reload()

    # --- the browser's storage -----------------------------------------------

    def evaluate(self, expression):
        return self.bridge.call("evaluate", id=self.id, expression=expression).get("value")  # undefined: None

    def wait_for_storage(self):
        """Until the game has its files in the browser's storage and takes the page's input."""
        wait_for("the game's files in the browser's storage", lambda: self.evaluate(
            "() => document.body.dataset.kobi === 'playing' && document.body.dataset.kobiStorage === 'loaded'"),
            timeout=15)

    def page_file(self, page_path):
        """A file of the page's, copied out into a scratch file."""
        data = self.evaluate("() => Array.from(Module.kobiFile(%r))" % page_path)
        path = self.scratch / Path(page_path).name
        path.write_bytes(bytes(data))
        return path

    @property
    def settings(self):
        """kobi4.dat as the page keeps it in the browser's storage."""
        return self.page_file(SETTINGS_PATH)

    def store_settings(self, lines):
        """Writes kobi4.dat into the browser's storage, as a reload will find it."""
        path = self.scratch / "kobi4.dat"
        write_settings(path, lines)
        self.put_entry(SETTINGS_PATH, "{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(%s)}"
                       % json.dumps(list(path.read_bytes())))

    def put_entry(self, key, value):
        """Puts an entry into the page's database as any script of the page could."""
        self.evaluate(STORAGE_OPEN + " return new Promise((resolve, reject) => open().then(db => {"
                      " const t = db.transaction(['FILE_DATA'], 'readwrite');"
                      " t.objectStore('FILE_DATA').put(%s, %s);"
                      " t.oncomplete = () => { db.close(); resolve(true); }; t.onabort = () => reject(String(t.error)); }, reject)); }"
                      % (value, json.dumps(key)))

    def stored_entries(self):
        """Every entry of the page's database: its key and, for a file, its bytes."""
        return self.evaluate(STORAGE_OPEN + " return new Promise((resolve, reject) => open().then(db => {"
                             " const t = db.transaction(['FILE_DATA'], 'readonly'); const out = {};"
                             " const c = t.objectStore('FILE_DATA').openCursor();"
                             " c.onsuccess = () => { const at = c.result; if (!at) return;"
                             "   out[at.key] = at.value && at.value.contents instanceof Uint8Array ?"
                             "     Array.from(at.value.contents) : String(at.value && at.value.timestamp); at.continue(); };"
                             " t.oncomplete = () => { db.close(); resolve(out); }; }, reject)); }")

    def stored_settings(self):
        """kobi4.dat's lines as the browser's storage holds them, or None."""
        data = self.stored_entries().get(SETTINGS_PATH)
        if not isinstance(data, list):
            return None
        path = self.scratch / "stored-kobi4.dat"
        path.write_bytes(bytes(data))
        return settings_lines(path)

    def reload(self, storage_loaded=True):
        """Reloads the page; waits until the game runs, and its storage has loaded unless told."""
        self.bridge.call("reload", id=self.id)
        self.status = None
        if storage_loaded:
            self.wait_for_storage()
        else:
            wait_for("the game", lambda: self.evaluate("() => document.body.dataset.kobi === 'playing'"), 15)

    # --- input -----------------------------------------------------------------

    def keys(self, *names):
        self.bridge.call("keys", id=self.id, names=list(names))

    def xdotool(self, *args):
        """The two xdotool uses of the desktop scenarios: key and type."""
        if args[0] == "type":
            self.bridge.call("type", id=self.id, text=args[-1], delay=int(args[2]) if args[1] == "--delay" else 20)
        elif args[0] == "key":
            self.keys(*[a for a in args[1:] if not a.startswith("--") and not a.isdigit()])
        else:
            raise E2EError("the web page has no xdotool %s" % args[0])

    def resize(self, w, h):
        self.bridge.call("viewport", id=self.id, width=w, height=h)
        self.viewport = (w, h)
        # The page takes the new size when its resize event comes, as a player's clicks would find it.
        wait_for("the canvas fitted to a page of %d x %d" % (w, h), lambda: self.evaluate(
            "() => { const c = document.getElementById('kobi-screen');"
            " return innerWidth === %d && innerHeight === %d && c.width === Math.round(c.clientWidth * devicePixelRatio)"
            " && c.height === Math.round(c.clientHeight * devicePixelRatio); }" % (w, h)), timeout=5)

    def picture_rect(self):
        """The 4:3 picture in the canvas's box, or while the board is framed
        the whole picture as the canvas would show it (most of it off the page)."""
        place = self.evaluate(PICTURE_PLACE)
        x, y, w, h = place["box"]
        if place["view"]:
            vx, vy, vw, vh = place["view"]
            return (x - vx * w / vw, y - vy * h / vh, WIDTH * w / vw, HEIGHT * h / vh)
        pic_w = min(w, h * 4 / 3)
        pic_h = pic_w * 3 / 4
        return (x + (w - pic_w) / 2, y + (h - pic_h) / 2, pic_w, pic_h)

    def window_point(self, sx, sy):
        rx, ry, rw, rh = self.picture_rect()
        return (rx + (sx + 0.5) * rw / WIDTH, ry + (sy + 0.5) * rh / HEIGHT)

    def click(self, sx, sy, button=1):
        x, y = self.window_point(sx, sy)
        self.bridge.call("click", id=self.id, x=x, y=y, button=button)

    # --- screens -----------------------------------------------------------------

    def shot(self, timeout=5, download=False):
        """Print Screen; the PNG taken as the page offers it, or through the
        browser's download manager."""
        self.check_running()
        answer = self.bridge.call("download" if download else "shot", id=self.id, timeout=int(timeout * 1000))
        if not re.fullmatch(r"kobi-\d{8}-\d{6}\.png", answer["name"]):
            fail("the screenshot is offered as %r, not kobi-YYYYMMDD-HHMMSS.png" % answer["name"])
        self.shots_taken += 1
        return Shot(answer["file"])

    def shot_until(self, what, ready, timeout=5, canvas=True):
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot()
            if ready(shot):
                if canvas:
                    self.check_canvas(shot)
                return shot
            if time.monotonic() > deadline:
                raise E2EError("timed out waiting for %s; last screenshot %s" % (what, shot.path))
            time.sleep(0.02)

    def check_canvas(self, shot):
        """The canvas shows the screenshot's pixels in their palette's colours,
        but for the game's pointer (one 16 x 16 patch at most). A clock that
        ticks between the two gets a second and a third look. A picture drawn
        smaller than the screen (a phone's at one device pixel to a CSS
        pixel) blends every pixel and is not compared."""
        if self.evaluate("() => { const c = document.getElementById('kobi-screen');"
                         " return !c.dataset.kobiView && Math.min(c.width, c.height * 4 / 3) < 640; }"):
            return
        for attempt in range(3):
            self.evaluate(FRAMES_SHOWN)
            problem = canvas_problem(shot, base64.b64decode(self.evaluate(CANVAS_PIXELS)))
            if problem is None:
                return
            if attempt < 2:
                shot = self.shot()
        fail(problem, shot)

    # --- the end -------------------------------------------------------------------

    def exit_status(self):
        return self.evaluate("() => window.kobiExitStatus === undefined ? null : window.kobiExitStatus")

    def check_running(self):
        status = self.exit_status()
        if status is not None:
            raise E2EError("the game ended unexpectedly with status %d; console: %s" % (status, self.stderr_text()))

    def wait_exit(self, timeout=10):
        self.status = wait_for("the game to end", lambda: self.exit_status() is not None or None, timeout)
        self.status = self.exit_status()
        shown = self.evaluate("() => [!document.getElementById('kobi-ended').hidden,"
                              " getComputedStyle(document.getElementById('kobi-screen')).display,"
                              " document.getElementById('kobi-ended-text').textContent,"
                              " document.getElementById('kobi-play-again').textContent]")
        if shown != [True, "none", "KOBI has ended.", "Play again"]:
            fail("after the end the page should show only 'KOBI has ended.' and 'Play again': %r" % (shown,))
        return self.status

    def stderr_text(self):
        return "\n".join(self.bridge.call("console", id=self.id)["lines"])

    def message_text(self):
        return self.evaluate("() => document.getElementById('kobi-message').hidden ? '' :"
                             " document.getElementById('kobi-message').textContent")

    def remove(self):
        self.bridge.call("close", id=self.id)

    kill = remove


class TouchGame(WebGame):
    """A visit on a phone: every click of the desktop scenarios is a finger's
    tap (the left button) or long press (the right), and typed text comes as
    an on-screen keyboard gives it."""

    LONG = 550   # ms: past the page's 400 ms
    SHORT = 250  # ms: just short of it, with room for the protocol's own delays

    def touch(self, points, hold):
        self.bridge.call("touch", id=self.id, points=[list(p) for p in points], hold=hold)

    def tap_at(self, sx, sy, hold=60):
        self.touch([self.window_point(sx, sy)], hold)

    def click(self, sx, sy, button=1):
        self.tap_at(sx, sy, self.LONG if button == 3 else 60)

    def tap_element(self, element):
        box = self.evaluate("() => { const r = document.getElementById(%r).getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; }" % element)
        self.touch([box], 60)

    def xdotool(self, *args):
        if args[0] != "type":
            return super().xdotool(*args)
        focused = wait_for("the hidden text field to be focused", lambda: self.evaluate(
            "() => document.activeElement && document.activeElement.id === 'kobi-text'"), 5)
        self.bridge.call("insertText", id=self.id, text=args[-1])
        return focused


class UnknowingHandler(QuietHandler):
    """A server that does not know what a .wasm file is."""
    extensions_map = dict(QuietHandler.extensions_map, **{".wasm": "application/octet-stream"})


class WebSuite:
    """The desktop suite's Suite, with the page in place of the binary."""

    def __init__(self, site, keep):
        self.shots = Path(tempfile.mkdtemp(prefix="kobi-web-"))
        self.site_directory = site
        self.site = Site(site)
        self.bridge = Bridge(self.shots)
        self.keep = keep
        self.games = []
        self.shipped = settings_lines(Path(site) / ".." / "wasm" / "shipped" / "kobi4.dat")

    def start(self, name, edit=None, scale=1, tab_of=None, mobile=False, viewport=None, kind=None, **options):
        if options:
            raise E2EError("the web page has no %s" % ", ".join(options))
        kind = kind or (TouchGame if mobile else WebGame)
        game = kind(self.bridge, self.site, self.shots, "%s-%d" % (name, len(self.games) + 1), edit, scale, tab_of,
                    mobile, viewport)
        self.games.append(game)
        return game

    def close(self, failed):
        self.bridge.close()
        self.site.close()
        if failed or self.keep:
            print("  screenshots kept: %s" % self.shots)
        else:
            shutil.rmtree(self.shots, ignore_errors=True)


# --- what only the page has ------------------------------------------------------

def scenario_title(suite):
    """The title's first picture on the canvas, the page's pointer hidden over
    it; Print Screen downloads the screen through the browser."""
    game = suite.start("title")
    downloaded = game.shot(download=True)
    if len(set(downloaded.pixels)) < 4:
        fail("the downloaded screenshot should show the title", downloaded)
    # The title animates, so its canvas is not compared with a screenshot.
    shot = game.shot_until("the title's picture", lambda s: len(set(s.pixels)) >= 4, canvas=False)
    if run_e2e.is_menu(shot):
        fail("the page should open on the title, not the menu", shot)
    cursor = game.evaluate("() => getComputedStyle(document.getElementById('kobi-screen')).cursor")
    if cursor != "none":
        fail("the page's own pointer should be hidden over the canvas, not %r" % cursor)
    note("title: the title picture in %d attributes on the canvas, the page's pointer hidden, Print Screen"
         " downloads %s" % (len(set(shot.pixels)), Path(downloaded.path).name.split("-download-")[-1]))
    to_menu(game)
    # Taller than 4:3: bars above and below; the picture and the clicks follow.
    game.resize(700, 1000)
    click_menu_item(game, 6)
    game.shot_until("the colours screen after a click in the letterboxed page", run_e2e.is_colour_screen)
    if game.evaluate("() => [document.getElementById('kobi-keys').hidden,"
                     " document.getElementById('kobi-mark-mode').hidden].join()") != "true,true":
        fail("with a mouse the page should show neither its key strip nor its mark mode button")
    note("title: after a resize to 700 x 1000 the canvas shows the letterboxed screen and a click finds item 6")
    game.remove()


def scenario_best_time(suite):
    """The desktop's won easy game and its low score, then a reload of the
    page: the low scores screen still shows the time and the name."""
    run_e2e.scenario_low_score(suite)
    game = suite.games[-1]
    saved = settings_lines(game.settings)
    score = int(saved[0])
    replay = game.page_file(BEST_EASY_PATH).read_bytes()
    game.reload()
    # The best time's replay, kept in the browser's storage, comes back into the game's files byte for byte.
    back = game.page_file(BEST_EASY_PATH).read_bytes()
    if back != replay or bytes(game.stored_entries().get(BEST_EASY_PATH, [])) != replay:
        fail("the best time's replay of %d bytes should survive a reload whole: %d bytes on the page, %d stored"
             % (len(replay), len(back), len(game.stored_entries().get(BEST_EASY_PATH, []))))
    kit = Kit()
    learn_menu_and_colours(game, kit)
    click_menu_item(game, 5)
    low = game.shot_until("the low scores screen after a reload", is_low_scores)
    run_e2e.check_low_scores(low, kit, [score, 9999, 9999], ["Lea", "", ""], "low scores after a reload")
    note("best time: %d s and the name Lea survive a reload of the page" % score)
    note("best time: its replay of %d bytes is the same after the reload" % len(replay))

    # Leaving the page without Esc saves too: the sound switched on, then a reload.
    game.keys("Return")
    game.shot_until("the menu after the low scores", run_e2e.is_menu)
    click_menu_item(game, 7)
    game.shot_until("the sound switch to read ON (no third letter)", lambda s: is_menu(s) and s.ink(12, 40) == set())
    game.reload()
    saved = settings_lines(game.settings)
    if saved[SOUND_LINE] != " 1 " or int(saved[0]) != score:
        fail("a reload should keep the sound switched on and the score %d: %r" % (score, saved))
    note("leaving the page saves: the sound switched on before a reload is on after it")


def scenario_keypad(suite):
    """The keypad as on the PC: with Num Lock off its 8 and 2 move the menu's
    frame as Up and Down do; with Num Lock on its 8 types a digit, which is
    any other key there and starts the framed game."""
    game = suite.start("keypad")
    first = to_menu(game)

    def keypad(key, code, key_code):
        """A keypad key as the browser tells it: with Num Lock on its key is the digit it types,
        with Num Lock off its arrow."""
        typed = {"type": "keyDown", "text": key} if len(key) == 1 else {"type": "rawKeyDown"}
        for event in (typed, {"type": "keyUp"}):
            game.bridge.call("cdp", id=game.id, method="Input.dispatchKeyEvent",
                             params=dict(event, key=key, code=code, windowsVirtualKeyCode=key_code))

    def num_lock_off(before, key, code, key_code, old_item, new_item):
        """A keypad key with Num Lock off, which moves only the menu's frame."""
        keypad(key, code, key_code)
        at = menu_cursor_at(new_item)
        shot = game.shot_until("the menu frame on item %d" % new_item, lambda s: s.region(*at) != before.region(*at))
        check_cursor_moved(before, shot, menu_cursor_at(old_item), at, "%s from menu item %d" % (code, old_item))
        return shot

    shot = num_lock_off(first, "ArrowUp", "Numpad8", 38, 1, 8)
    num_lock_off(shot, "ArrowDown", "Numpad2", 40, 8, 1)
    note("keypad: with Num Lock off the keypad's 8 and 2 move the menu's frame up and down")
    keypad("8", "Numpad8", 104)
    game.shot_until("the easy game after the keypad's digit 8", run_e2e.is_board)
    note("keypad: with Num Lock on the keypad's 8 is a digit, and starts the framed easy game")
    game.keys("Escape")
    expect_exit(game, 0, "Esc in the game")


def scenario_damaged(suite):
    """A damaged stored kobi4.dat is made sane as on the desktop; one that
    ends early stops the game with the desktop's message."""
    def damage(lines):
        quiet_settings(lines)
        lines[0] = " 12x "      # not a number: no score
        lines[3:6] = [" 99 ", " 0 ", " 40000 "]  # width, height and cats beyond their ranges
    game = suite.start("damaged", damage)
    kit = Kit()
    learn_menu_and_colours(game, kit)
    click_menu_item(game, 4)
    custom = game.shot_until("the custom game screen", lambda s: s.ink(13, 17) == {4})
    custom_layout(35, 1, 32767).verify(custom, "custom game screen from a damaged file", kit.glyphs)
    game.keys("Escape")
    expect_exit(game, 0, "Esc on the custom game screen")
    expected = quiet_saved(suite.shipped)
    expected[0] = number_text(9999)
    expected[3:6] = [number_text(35), number_text(1), number_text(32767)]
    expect_settings(game, expected, "after a damaged file was read")
    note("damaged file: width 99, height 0, cats 40000 and score 12x read as 35, 1, 32767 and 9999, saved so")

    game = suite.start("truncated", lambda lines: lines.__delitem__(slice(20, None)))
    # The file is read when the title ends, as on the desktop.
    wait_for("the end after the title", lambda: game.keys("Left") or game.exit_status() is not None, 15)
    status = game.wait_exit()
    if status != 1:
        fail("a kobi4.dat that ends early should end the game with status 1, not %d" % status)
    message = game.message_text()
    if message != "KOBI: kobi4.dat: Input past end of file":
        fail("the page should say 'KOBI: kobi4.dat: Input past end of file', not %r" % message)
    note("truncated file: the page says %r and the game ends with status 1" % message)


def scenario_slow_storage(suite):
    """The title ended while the browser's storage is still loading: the
    settings are read from the storage once it has loaded, not from the
    shipped file."""
    def edit(lines):
        quiet_settings(lines)
        lines[3:6] = [" 7 ", " 5 ", " 3 "]
    game = suite.start("slow-storage", edit)
    game.bridge.call("slowStorage", id=game.id, milliseconds=1500)
    game.reload(storage_loaded=False)
    game.keys("Left")  # ends the title
    if game.evaluate("() => document.body.dataset.kobiStorage") == "loaded":
        fail("the storage should still be loading when the title ends")
    kit = Kit()
    learn_menu_and_colours(game, kit)
    click_menu_item(game, 4)
    custom = game.shot_until("the custom game screen", lambda s: s.ink(13, 17) == {4})
    custom_layout(7, 5, 3).verify(custom, "custom game screen after a slow storage", kit.glyphs)
    note("slow storage: the title ended before the storage had loaded; the stored custom game 7 x 5, 3 cats")
    game.keys("Escape")
    expect_exit(game, 0, "Esc on the custom game screen")


# Records every tone the page schedules on Web Audio: its kind, pitch, start and stop.
TONE_RECORDER = """() => {
  window.kobiTones = [];
  const start = OscillatorNode.prototype.start, stop = OscillatorNode.prototype.stop;
  OscillatorNode.prototype.start = function (when) {
    window.kobiTones.push({type: this.type, hz: this.frequency.value, start: when, now: this.context.currentTime});
    return start.apply(this, arguments);
  };
  OscillatorNode.prototype.stop = function (when) {
    window.kobiTones[window.kobiTones.length - 1].stop = when;
    return stop.apply(this, arguments);
  };
  return true;
}"""


def scenario_sound(suite):
    """The click of an uncovering by hand: three square-wave tones, 256, 300
    and 512 Hz, each starting on the audio clock where the one before ends.
    The page has two device pixels to each of its own here."""
    # The shipped settings (sound on), on a screen of two device pixels to a page pixel.
    game = suite.start("sound", scale=2)
    game.evaluate(TONE_RECORDER)
    kit = Kit()  # learns the font from the menu (sound on) and the colours screen
    run_e2e.menu_layout(1, True).verify(to_menu(game), "main menu", kit.glyphs)  # a key: the gesture
    click_menu_item(game, 6)
    run_e2e.check_colour_screen(game.shot_until("the colours screen", run_e2e.is_colour_screen), kit)
    game.keys("Return")
    game.shot_until("the menu after the colours screen", is_menu)
    board = run_e2e.Board(8, 8)
    for attempt in range(8):
        click_menu_item(game, 1)
        game.shot_until("an easy board", run_e2e.is_board)
        game.evaluate("() => { window.kobiTones.length = 0; return true; }")
        game.click(*board.centre(4 + attempt % 4, 4))
        tones = wait_for("tones after an uncovering", lambda: game.evaluate(
            "() => window.kobiTones.length >= 3 && window.kobiTones"), timeout=10)
        if tones[0]["hz"] == 256:
            break
        # A cat: the loss's tune plays, then its message waits for a key.
        game.shot_until("the loss's message", lambda shot: run_e2e.has_end_message(shot, kit), timeout=15)
        game.keys("Return")
        game.shot_until("the menu after a loss", is_menu)
    else:
        fail("eight easy games lost at their first click")
    click = tones[:3]
    if [(t["type"], t["hz"]) for t in click] != [("square", 256), ("square", 300), ("square", 512)]:
        fail("the click should be square waves of 256, 300 and 512 Hz: %r" % click)
    for before, after in zip(click, click[1:]):
        if abs(after["start"] - before["stop"]) > 1e-6 or not before["stop"] > before["start"]:
            fail("each tone of the click should start on the audio clock where the one before ends: %r" % click)
    note("sound: the click is 256, 300 and 512 Hz square waves of %.1f ms each, back to back on the audio clock"
         % (1000 * (click[0]["stop"] - click[0]["start"])))
    game.keys("Escape")
    expect_exit(game, 0, "Esc during the game")


def scenario_games(suite):
    """The desktop's easy game, by keys and by mouse; the right button's
    clicks open no context menu over the canvas."""
    run_e2e.scenario_games(suite, (1,))
    menus = suite.games[-1].evaluate("() => window.kobiContextMenus")
    if not menus or not all(menus):
        fail("every right click on the canvas should keep the context menu away: %r" % menus)
    note("game: %d right clicks, no context menu" % len(menus))


def sound_on(shot):
    """The menu's sound switch reads ON (no third letter)."""
    return is_menu(shot) and shot.ink(12, 40) == set()


def sound_off(shot):
    return is_menu(shot) and shot.ink(12, 40) != set()


def flip_sound(game, now_on):
    click_menu_item(game, 7)
    game.shot_until("the sound switch to read %s" % ("ON" if now_on else "OFF"), sound_on if now_on else sound_off)


def play_again(game):
    """The end's button (after a take-over it reloads the page)."""
    game.evaluate("() => { setTimeout(() => document.getElementById('kobi-play-again').click(), 0); return true; }")
    game.status = None

    def playing():
        try:
            return game.evaluate("() => document.body.dataset.kobi === 'playing'")
        except E2EError:
            return None  # the page is being reloaded
    wait_for("the game again", playing, 5)


SAVE_FAILED = "KOBI: Your scores and settings could not be saved: the browser's storage refused them (QuotaExceededError"


def scenario_storage_full(suite):
    """A save into a full storage ends, says so on the page as the desktop
    says it, and keeps the settings in memory: once there is room again, the
    next save stores them."""
    # A fresh storage: Chromium checks the quota at the first write of a storage it has not written.
    game = suite.start("storage-full")
    to_menu(game)
    was_on = suite.shipped[SOUND_LINE] == " 1 "
    flip_sound(game, now_on=not was_on)
    origin = game.site.url.rstrip("/")
    game.bridge.call("cdp", id=game.id, method="Storage.overrideQuotaForOrigin",
                     params={"origin": origin, "quotaSize": 1})
    # The page hidden while the game plays: the storage's own save fails, in the same words.
    game.evaluate("() => { window.dispatchEvent(new Event('pagehide')); return true; }")
    wait_for("the hidden page's failed save to be told", lambda: game.message_text() != "", 10)
    if not game.message_text().startswith(SAVE_FAILED):
        fail("a save into a full storage as the page is hidden should say %r, not %r"
             % (SAVE_FAILED + "…)", game.message_text()))
    game.keys("Escape")
    expect_exit(game, 1, "Esc with the browser's storage full")
    message = game.message_text()
    if not message.startswith(SAVE_FAILED):
        fail("a save into a full storage should say %r, not %r" % (SAVE_FAILED + "…)", message))
    if SETTINGS_PATH in game.stored_entries():
        fail("a failed save should store no kobi4.dat")
    note("storage full: Esc ends with status 1 and %r; nothing is stored" % message)

    # Room again, and the storage holds the settings as they were: the next
    # run starts from memory, and its end stores the change.
    game.bridge.call("cdp", id=game.id, method="Storage.overrideQuotaForOrigin", params={"origin": origin})
    game.store_settings(list(suite.shipped))
    play_again(game)
    shot = to_menu(game)
    if not (sound_off(shot) if was_on else sound_on(shot)):
        fail("playing again after a failed save should keep the changed sound switch", shot)
    game.keys("Escape")
    expect_exit(game, 0, "Esc once the storage has room")
    after = game.stored_settings()
    if after is None or (after[SOUND_LINE] == " 1 ") == was_on:
        fail("the save after the failed one should store the changed sound switch: %r" % (after,))
    note("storage full: after 'Play again' the sound switch is still changed, and Esc stores it")


def scenario_stored_entry(suite):
    """A stored kobi4.dat whose timestamp is not a date is set aside with a
    one-line note, and the game starts from the shipped settings; an entry
    like it written while the game runs does not stop its save."""
    game = suite.start("stored-entry", quiet_settings)  # sound off; the shipped file has it on
    data = game.stored_entries()[SETTINGS_PATH]
    game.put_entry(SETTINGS_PATH, "{timestamp: 'yesterday', mode: 0o100666, contents: new Uint8Array(%s)}"
                   % json.dumps(data))
    game.reload()
    expected_note = ("KOBI: kobi4.dat in the browser's storage is damaged (its timestamp is not a date);"
                     " it was set aside and the game starts from the shipped kobi4.dat")
    shown = game.evaluate("() => document.getElementById('kobi-note').hidden ? '' :"
                          " document.getElementById('kobi-note').textContent")
    if shown != expected_note:
        fail("a damaged stored entry should be noted as %r, not %r" % (expected_note, shown))
    if suite.shipped[SOUND_LINE] != " 1 ":
        fail("the shipped kobi4.dat should have the sound on")
    menu = to_menu(game)
    if not sound_on(menu):
        fail("after a damaged entry the game should start from the shipped settings (sound on)", menu)
    entries = game.stored_entries()
    aside = [key for key in entries if key.startswith("/kobi-set-aside/kobi4.dat ")]
    if len(aside) != 1 or entries[aside[0]] != data:
        fail("the damaged entry should be kept aside whole: %r" % sorted(entries))
    note("stored entry: %r; the shipped sound switch shows, the entry is kept as %r" % (shown, aside[0]))

    game.put_entry("/kobi/tail11.kbi", "{timestamp: 42, mode: 0o100666, contents: new Uint8Array(3)}")
    game.keys("Escape")
    expect_exit(game, 0, "Esc with a damaged entry written while the game ran")
    if game.stored_settings() != settings_lines(game.settings):
        fail("the save should store kobi4.dat as the game wrote it")
    note("stored entry: one written while the game ran does not stop the save at Esc")


def scenario_odd_names(suite):
    """Stored entries under names that no file of the game's can have (a NUL
    inside, which a C string would end at kobi4.dat, a name too long, half
    of a UTF-16 pair), and one larger than the game keeps a file (65 MB), are
    set aside with a note and take nothing from the game's own files: the
    stored kobi4.dat is the one read."""
    game = suite.start("odd-names", quiet_settings)  # sound off; the shipped file has it on
    stored = game.stored_entries()[SETTINGS_PATH]
    shipped = list(game.page_file(SHIPPED_SETTINGS_PATH).read_bytes())
    odd = [SETTINGS_PATH + "\0.new", "/kobi/" + "n" * 300, "/kobi/\ud800.dat"]
    for key in odd:
        game.put_entry(key, "{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(%s)}"
                       % json.dumps(shipped))
    huge = "/kobi/huge.kobirec"
    game.put_entry(huge, "{timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(65 << 20)}")
    odd.append(huge)
    game.reload()
    if not sound_off(to_menu(game)):
        fail("the game should read the stored kobi4.dat (sound off), not an odd entry's")
    # The keys alone, and kobi4.dat's bytes: the huge entry is not carried out of the page.
    keys = game.evaluate(STORAGE_OPEN + " return new Promise((resolve, reject) => open().then(db => {"
                         " const t = db.transaction(['FILE_DATA'], 'readonly');"
                         " const keys = t.objectStore('FILE_DATA').getAllKeys();"
                         " const kept = t.objectStore('FILE_DATA').get(%s);"
                         " t.oncomplete = () => { db.close(); resolve([keys.result, Array.from(kept.result.contents)]); };"
                         " }, reject)); }" % json.dumps(SETTINGS_PATH))
    keys, kept = keys
    aside = [key for key in keys if key.startswith("/kobi-set-aside/")]
    if any(key in keys for key in odd) or len(aside) != len(odd) or kept != stored:
        fail("each odd entry should be set aside and kobi4.dat stay as stored: %r"
             % sorted(key.encode("unicode_escape").decode()[:40] for key in keys))
    files = game.evaluate("() => Module.kobiFiles('/kobi')")
    if sorted(files) != ["cat7.kbi", "kobi4.dat", "tail11.kbi", "tail22.kbi"]:
        fail("the game's folder should hold its four files alone: %r" % files)
    console = game.stderr_text()
    # Two names no file can have, and two entries the game cannot keep (the long name, the huge file).
    for why, times in (("its name is not a file's", 2), ("the game cannot keep it: ", 2)):
        if console.count(why) != times:
            fail("the console should say %d times why an entry was set aside (%r): %s" % (times, why, console[-1500:]))
    if "the shipped nnn" in console:
        fail("a note should offer no shipped file the game does not have: %s" % console[-1500:])
    note("odd names: a NUL inside, 300 letters, half a UTF-16 pair and a file of 65 MB are set aside;"
         " kobi4.dat is the stored one")
    game.keys("Escape")
    expect_exit(game, 0, "Esc after the odd entries")


def scenario_silent_storage(suite):
    """A storage that never answers: the load gives up and the game plays
    from the shipped settings, and the save at Esc ends with the desktop's
    message instead of hanging."""
    game = suite.start("silent-storage")
    game.bridge.call("slowStorage", id=game.id, milliseconds=3600 * 1000)
    game.reload(storage_loaded=False)
    shot = to_menu(game)  # the title ends; the settings wait for the storage's time limit
    wait_for("the load to give up", lambda: game.evaluate("() => document.body.dataset.kobiStorage === 'loaded'"), 15)
    if not sound_on(game.shot_until("the menu", is_menu)):
        fail("without the storage the game should play from the shipped settings (sound on)", shot)
    game.keys("Escape")
    expect_exit(game, 1, "Esc with a storage that never answers", timeout=15)
    expected = "KOBI: Your scores and settings could not be saved: the browser's storage did not answer within 10 s"
    if game.message_text() != expected:
        fail("a save into a silent storage should say %r, not %r" % (expected, game.message_text()))
    note("silent storage: the load gives up after 10 s, the game plays, and Esc ends with %r" % expected)


def tab_text(game, element):
    return game.evaluate("() => { const e = document.getElementById(%r); return e.hidden ? '' : e.textContent; }"
                         % element)


def scenario_two_tabs(suite):
    """One tab plays at a time: a second tab of the same browser says that
    KOBI is open in another tab; taking over makes the first save and stop,
    and the second starts from what the first saved."""
    first = suite.start("first-tab")
    to_menu(first)
    was_on = (first.stored_settings() or suite.shipped)[SOUND_LINE] == " 1 "
    second = suite.start("second-tab", tab_of=first)
    wait_for("the second tab's offer", lambda: tab_text(second, "kobi-other-tab-text") == "KOBI is open in another tab.", 5)
    if second.evaluate("() => document.body.dataset.kobiStorage === 'loaded'"):
        fail("the second tab should not read the storage while the first plays")
    flip_sound(first, now_on=not was_on)  # kept in memory only: the first tab is still playing
    note("two tabs: the second says 'KOBI is open in another tab.'; the first plays on")

    second.evaluate("() => { document.getElementById('kobi-take-over').click(); return true; }")
    wait_for("the first tab to stop", lambda: first.exit_status() is not None, 10)
    if tab_text(first, "kobi-ended-text") != "KOBI is now open in another tab.":
        fail("the first tab should say 'KOBI is now open in another tab.', not %r" % tab_text(first, "kobi-ended-text"))
    second.wait_for_storage()
    shot = to_menu(second)
    if not (sound_on(shot) if not was_on else sound_off(shot)):
        fail("the second tab should start with the sound switch the first tab changed", shot)
    note("two tabs: 'Play here' in the second makes the first save and stop; the second starts with its change")

    flip_sound(second, now_on=was_on)
    second.keys("Escape")
    expect_exit(second, 0, "Esc in the second tab")
    play_again(first)
    first.wait_for_storage()
    shot = to_menu(first)
    if not (sound_on(shot) if was_on else sound_off(shot)):
        fail("the first tab, playing again, should start from the second tab's save", shot)
    note("two tabs: once the second has ended, the first plays again from the second's save")
    first.keys("Escape")
    expect_exit(first, 0, "Esc in the first tab")
    second.remove()
    first.remove()


# --- on a phone -------------------------------------------------------------------

def marks_are(kit, count):
    return lambda shot: is_board_shown(shot) and check_marks(shot, kit, count)


def is_board_shown(shot):
    return run_e2e.is_board(shot)


def ring_count(game):
    return int(game.evaluate("() => Number(document.getElementById('kobi-ring').dataset.count || 0)"))


def mark_mode(game):
    return game.evaluate("() => [document.getElementById('kobi-mark-mode').getAttribute('aria-pressed'),"
                         " localStorage.getItem('kobi-mark-mode')]")


def covered(board, kit, cell):
    px, py = board.pixel(*cell)
    return lambda shot: kit.classify(shot.region(px, py))[0] == "covered"


def scenario_touch(suite):
    """A phone held across: a tap uncovers, a long press marks with the
    page's ring and a press just short of it does not, a two-finger tap
    marks, mark mode swaps tap and long press and is remembered; a tap on
    the menu starts a game, a tap on the sound switch flips it once, and the
    key strip shows on the colours screen."""
    game = suite.start("touch", quiet_settings, scale=2, mobile=True)
    kit = Kit()
    board = run_e2e.Board(8, 8)
    game.tap_at(320, 175)  # the title's "any key"
    learn_menu_and_colours(game, kit)
    if game.evaluate("() => document.getElementById('kobi-mark-mode').hidden"):
        fail("on a touch screen the page should offer its mark mode button")

    # A phone's browser follows a tap with mouse events of its own (no
    # pointer events): made here as it makes them, over the canvas.
    downs = game.evaluate("() => window.kobiMouseDowns")
    x, y = game.window_point(300, 14 * 7 + 62)
    game.touch([(x, y)], 60)
    # Once the game has taken the tap: a browser may send its mouse events
    # that late (some wait 300 ms for a second tap), and sooner the game
    # would take both presses for one click anyway.
    game.shot_until("the sound switch to read ON after a tap", sound_on)
    game.evaluate("() => { const c = document.getElementById('kobi-screen');"
                  " for (const type of ['mousemove', 'mousedown', 'mouseup', 'click'])"
                  "   c.dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true, clientX: %f, clientY: %f,"
                  "                                         button: 0, buttons: type === 'mousedown' ? 1 : 0}));"
                  " return true; }" % (x, y))
    time.sleep(0.5)
    shot = game.shot_until("the menu", is_menu)
    if not sound_on(shot) or game.evaluate("() => window.kobiMouseDowns") - downs < 1:
        fail("one tap and the mouse events after it should flip the sound switch once, not twice", shot)
    game.tap_at(300, 14 * 7 + 62)
    game.shot_until("the sound switch to read OFF after a second tap", sound_off)  # quiet games from here
    note("touch: a tap on the sound switch, with the browser's mouse events after it, flips it once")

    click_menu_item(game, 1)
    shot = game.shot_until("an easy board after a tap on the menu", is_board_shown)
    note("touch: a tap on menu item 1 starts an easy game")
    game.evaluate("() => { window.kobiVibrations = [];"
                  " navigator.vibrate = (pattern) => { window.kobiVibrations.push(pattern); return true; }; return true; }")
    game.click(*board.centre(1, 1), button=3)
    shot = game.shot_until("a flag after a long press", marks_are(kit, 1))
    read_game(shot, board, kit, (1, 1), {(1, 1): "flag"})
    if ring_count(game) != 1:
        fail("a long press should be confirmed by the page's ring once, not %d times" % ring_count(game))
    if game.evaluate("() => window.kobiVibrations.length") != 1:
        fail("a long press should vibrate once: %r" % game.evaluate("() => window.kobiVibrations"))
    x, y = game.window_point(*board.centre(2, 1))
    game.touch([(x, y), (x + 40, y + 10)], 80)
    shot = game.shot_until("a flag after a two-finger tap", marks_are(kit, 2))
    read_game(shot, board, kit, (2, 1), {(2, 1): "flag"})
    note("touch: a long press flags (1, 1), with the ring; a two-finger tap flags (2, 1)")

    game.tap_element("kobi-mark-mode")
    wait_for("mark mode", lambda: mark_mode(game) == ["true", "1"], 5)
    game.tap_at(*board.centre(3, 1))
    shot = game.shot_until("a flag after a tap in mark mode", marks_are(kit, 3))
    read_game(shot, board, kit, (3, 1), {(3, 1): "flag"})
    game.click(*board.centre(4, 4), button=3)
    shot = game.shot_until("(4, 4) uncovered by a long press in mark mode",
                           lambda s: run_e2e.has_end_message(s, kit) or not covered(board, kit, (4, 4))(s))
    if not run_e2e.has_end_message(shot, kit) and not check_marks(shot, kit, 3):
        fail("a long press in mark mode should uncover, not mark", shot)
    note("touch: in mark mode a tap flags (3, 1) and a long press uncovers (4, 4)")
    game.tap_element("kobi-mark-mode")
    wait_for("mark mode off", lambda: mark_mode(game) == ["false", "0"], 5)
    if run_e2e.has_end_message(shot, kit):
        game.keys("Return")
        game.shot_until("the menu", is_menu)
        click_menu_item(game, 1)
        shot = game.shot_until("an easy board", is_board_shown)
    # A key pressed now is the game's, though the tapped button has the focus
    # (an Enter that pressed it would turn mark mode on again; the game does
    # nothing with Enter on its board).
    game.keys("Return")
    time.sleep(0.3)
    if mark_mode(game) != ["false", "0"]:
        fail("Enter after a tap on the mark mode button should go to the game, not press the button: %r"
             % mark_mode(game))
    marks = 3 if check_marks(shot, kit, 3) else 0
    # (4, 4) may have opened much of the board: any cell still covered will do.
    cell = next(c for c in [(5, 5), (6, 6), (7, 7), (8, 8)] + board.cells() if covered(board, kit, c)(shot))
    game.tap_at(*board.centre(*cell), hold=TouchGame.SHORT)
    shot = game.shot_until("%s uncovered by a press just short of a long one" % (cell,),
                           lambda s: run_e2e.has_end_message(s, kit) or not covered(board, kit, cell)(s))
    if not run_e2e.has_end_message(shot, kit):
        if not check_marks(shot, kit, marks):
            fail("a press of %d ms should uncover, not mark" % TouchGame.SHORT, shot)
        read_game(shot, board, kit, cell)
    if ring_count(game) != 2:
        fail("only the two long presses should show the ring, not %d" % ring_count(game))
    note("touch: a press of %d ms uncovers %s as a tap does, with no ring" % (TouchGame.SHORT, cell))

    game.reload()
    if mark_mode(game) != ["false", "0"]:
        fail("mark mode should be remembered as off: %r" % mark_mode(game))
    game.tap_element("kobi-mark-mode")
    game.reload()
    if mark_mode(game) != ["true", "1"]:
        fail("mark mode should be remembered across a reload: %r" % mark_mode(game))
    game.tap_element("kobi-mark-mode")
    note("touch: mark mode is remembered in the browser's storage across reloads")

    to_menu(game)
    strip = "() => !document.getElementById('kobi-keys').hidden"
    if game.evaluate(strip):
        fail("the key strip should not show on the menu")
    click_menu_item(game, 6)
    game.shot_until("the colours screen", run_e2e.is_colour_screen)
    wait_for("the key strip on the colours screen", lambda: game.evaluate(strip), 5)
    enter = game.evaluate("() => { const r = document.querySelector('#kobi-keys [data-key=Enter]')"
                          ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; }")
    game.touch([enter], 60)
    game.shot_until("the menu after the strip's Enter", is_menu)
    if game.evaluate(strip):
        fail("the key strip should go with the colours screen")
    click_menu_item(game, 4)
    game.shot_until("the custom game screen", lambda s: s.ink(13, 17) == {4})
    wait_for("the key strip on the custom game screen", lambda: game.evaluate(strip), 5)
    game.touch([enter], 60)
    game.shot_until("the custom game after the strip's Enter", is_board_shown)
    offered = "() => Array.from(document.querySelectorAll('#kobi-keys button'))" \
              ".filter(b => b.getClientRects().length).map(b => b.dataset.key)"
    wait_for("the key strip's Esc alone during a game", lambda: game.evaluate(offered) == ["Escape"], 5)
    note("touch: the key strip shows on the colours and custom game screens, its Enter works there,"
         " and during a game it offers Esc alone")
    game.remove()


def scenario_touch_name(suite):
    """An easy game won by taps alone on a phone; the page raises the
    on-screen keyboard (its hidden field) for the name, which is typed as
    such a keyboard types, and Enter ends it."""
    game = suite.start("touch-name", quiet_settings, scale=2, mobile=True)
    kit = Kit()
    game.tap_at(320, 175)
    learn_menu_and_colours(game, kit)
    board = run_e2e.Board(8, 8)
    deadline = time.monotonic() + 60
    while True:
        click_menu_item(game, 1)
        shot = game.shot_until("a new easy board", is_board_shown)
        total = run_e2e.check_status_line(shot, kit, 10, 0)
        won, shot, _ = run_e2e.play_to_end(game, board, kit, shot, total)
        if won:
            break
        if time.monotonic() > deadline:
            fail("no easy game won by taps in 60 s", shot)
        game.tap_at(320, 175)
        game.shot_until("the menu after a lost game", is_menu)
    game.shot_until("the name prompt", lambda s: kit.fits(kit.read(s, 20, 22, 49), run_e2e.NAME_PROMPT))
    wait_for("the whole picture for the name, below the board", lambda: not game.evaluate(
        "() => document.body.classList.contains('kobi-framed')"), 5)
    game.xdotool("type", "Lea")
    game.shot_until("the name typed through the hidden field", lambda s: kit.read(s, 20, 50, 52) == "Lea")
    game.keys("Return")
    game.shot_until("the winner message", lambda s: run_e2e.has_end_message(s, kit))
    wait_for("the hidden field to let go", lambda: game.evaluate(
        "() => document.activeElement.id !== 'kobi-text'"), 5)
    game.tap_at(320, 175)
    game.shot_until("the menu after the win", is_menu)
    game.keys("Escape")
    expect_exit(game, 0, "Esc after the win")
    if settings_lines(game.settings)[22] != "Lea":
        fail("the name typed through the hidden field should be saved")
    note("touch: an easy game won by taps; the name Lea typed through the hidden field, Enter ends it, saved")


# Plugs a virtual standard gamepad into the Gamepad API.
PLUG_GAMEPAD = """() => {
  const pad = {index: 0, id: 'virtual pad', mapping: 'standard', connected: true, timestamp: 0,
               buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0})),
               axes: [0, 0, 0, 0]};
  window.kobiPad = pad;
  Object.defineProperty(navigator, 'getGamepads', {configurable: true, value: () => [pad, null, null, null]});
  window.dispatchEvent(new Event('gamepadconnected'));
  return true;
}"""


def pad_press(game, button, hold=0.08):
    game.evaluate("() => { window.kobiPad.buttons[%d] = {pressed: true, touched: true, value: 1}; return true; }"
                  % button)
    time.sleep(hold)
    game.evaluate("() => { window.kobiPad.buttons[%d] = {pressed: false, touched: false, value: 0}; return true; }"
                  % button)
    time.sleep(0.05)


def pad_stick(game, x, y):
    game.evaluate("() => { window.kobiPad.axes = [%f, %f, 0, 0]; return true; }" % (x, y))
    time.sleep(0.08)


SOUTH, WEST, BACK, START, UP, DOWN, LEFT, RIGHT = 0, 2, 8, 9, 12, 13, 14, 15


def scenario_gamepad(suite):
    """A virtual gamepad on the Gamepad API plays as the desktop's: any
    button ends the title, the pad moves the menu's frame and Start chooses;
    in the game the pad and the stick move the frame, a held direction
    repeats, X marks, A uncovers, and Back leaves as Esc."""
    game = suite.start("gamepad", quiet_settings)
    kit = Kit()
    game.evaluate(PLUG_GAMEPAD)
    pad_press(game, SOUTH)
    menu = game.shot_until("the menu after A on the title", is_menu)
    run_e2e.menu_layout(1, False).verify(menu, "main menu", kit.glyphs)

    def frame_on(item):
        return lambda s: is_menu(s) and framed_at(*menu_cursor_at(item))(s)
    for button, item in ((DOWN, 2), (DOWN, 3), (UP, 2), (UP, 1), (UP, 8), (UP, 7), (UP, 6)):
        pad_press(game, button)
        game.shot_until("the frame on item %d" % item, frame_on(item))
    pad_press(game, START)
    run_e2e.check_colour_screen(game.shot_until("the colours screen after Start", run_e2e.is_colour_screen), kit)
    pad_press(game, START)
    game.shot_until("the menu after the colours screen", frame_on(6))
    for item in (7, 8, 1):
        pad_press(game, DOWN)
        game.shot_until("the frame on item %d" % item, frame_on(item))
    note("gamepad: A ends the title; the pad moves the menu's frame both ways round; Start chooses")

    pad_press(game, START)
    game.shot_until("an easy board after Start", run_e2e.is_board)
    board = run_e2e.Board(8, 8)
    pad_press(game, RIGHT)
    game.shot_until("the frame on (2, 1)", framed_at(*board.pixel(2, 1)))
    pad_stick(game, 0, 0.9)
    pad_stick(game, 0, 0)
    game.shot_until("the frame on (2, 2) after the stick", framed_at(*board.pixel(2, 2)))
    game.evaluate("() => { window.kobiPad.buttons[%d] = {pressed: true, touched: true, value: 1}; return true; }"
                  % RIGHT)
    game.shot_until("a held Right to repeat to (5, 2)", framed_at(*board.pixel(5, 2)), timeout=3, canvas=False)
    game.evaluate("() => { window.kobiPad.buttons[%d] = {pressed: false, touched: false, value: 0}; return true; }"
                  % RIGHT)
    time.sleep(0.3)
    shot = game.shot()
    stopped = next(x for x in range(1, 9) if framed_at(*board.pixel(x, 2))(shot))
    note("gamepad: Right and the stick move the game's frame; a held Right repeats (it stopped on (%d, 2))" % stopped)
    pad_press(game, WEST)
    shot = game.shot_until("a flag after X", marks_are(kit, 1))
    read_game(shot, board, kit, (stopped, 2), {(stopped, 2): "flag"})
    pad_press(game, LEFT)
    pad_press(game, SOUTH)
    game.shot_until("(%d, 2) uncovered after A" % (stopped - 1),
                    lambda s: run_e2e.has_end_message(s, kit) or not covered(board, kit, (stopped - 1, 2))(s))
    pad_press(game, BACK)  # on a loss's message Back leaves as Esc too
    expect_exit(game, 0, "Back in the game")
    note("gamepad: X marks, Back leaves the game as Esc with status 0")


def scenario_plain_server(suite):
    """A server that calls the module application/octet-stream: the browser
    will not compile it as it arrives, and the page loads it whole instead."""
    site = Site(suite.site_directory, UnknowingHandler)
    try:
        game = WebGame(suite.bridge, site, suite.shots, "plain-server")
        suite.games.append(game)
        game.shot_until("the title's picture", lambda s: len(set(s.pixels)) >= 4, canvas=False)
        to_menu(game)
        if game.message_text():
            fail("the page should load the module without a message, not %r" % game.message_text())
        note("plain server: the module served as application/octet-stream still plays: the title, then the menu")
        game.remove()
    finally:
        site.close()


SCENARIOS = {
    "title": scenario_title,
    "menu": run_e2e.scenario_menu,
    "games": scenario_games,
    "best-time": scenario_best_time,
    "keypad": scenario_keypad,
    "damaged": scenario_damaged,
    "sound": scenario_sound,
    "slow-storage": scenario_slow_storage,
    "storage-full": scenario_storage_full,
    "stored-entry": scenario_stored_entry,
    "silent-storage": scenario_silent_storage,
    "odd-names": scenario_odd_names,
    "two-tabs": scenario_two_tabs,
    "touch": scenario_touch,
    "touch-name": scenario_touch_name,
    "gamepad": scenario_gamepad,
    "plain-server": scenario_plain_server,
}


def main():
    from replay_web import REPLAY_SCENARIOS  # imported here: it takes its helpers from the desktop suite
    from phone_web import PHONE_SCENARIOS
    SCENARIOS.update(REPLAY_SCENARIOS)
    SCENARIOS.update(PHONE_SCENARIOS)
    return run_from_command_line(
        __doc__.split("\n")[0], SCENARIOS,
        lambda parser: parser.add_argument("--site", required=True, help="the built site (build/web/site)"),
        lambda args: WebSuite(args.site, args.keep), "visit(s) of the page")


if __name__ == "__main__":
    sys.exit(main())
