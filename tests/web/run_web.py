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

import argparse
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
from kobi_session import E2EError, run_scenarios, settings_lines, wait_for, write_settings  # noqa: E402
from run_e2e import (SOUND_LINE, click_menu_item, is_menu, custom_layout, expect_exit, expect_settings,  # noqa: E402
                     is_low_scores, learn_menu_and_colours, note, quiet_saved, quiet_settings, to_menu)

SETTINGS_PATH = "/kobi/kobi4.dat"
SHIPPED_SETTINGS_PATH = "/shipped/kobi4.dat"
VIEWPORT = (1000, 700)  # wider than 4:3: every click goes through the pillarbox


class Site:
    """The built site on a local HTTP server of its own."""

    def __init__(self, directory):
        handler = functools.partial(QuietHandler, directory=str(directory))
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


# Reads the canvas at the middle of each screen pixel's place in the letterbox.
CANVAS_PIXELS = """() => {
  const canvas = document.getElementById('kobi-screen');
  const w = canvas.width, h = canvas.height;
  const data = canvas.getContext('2d').getImageData(0, 0, w, h).data;
  let rw, rh;
  if (w * 3 >= h * 4) { rh = h; rw = Math.min(w, Math.floor((h * 4 + 1) / 3)); }
  else { rw = w; rh = Math.min(h, Math.floor((w * 3 + 2) / 4)); }
  const rx = Math.floor((w - rw) / 2), ry = Math.floor((h - rh) / 2);
  const middle = (p, size, n) => {
    const first = Math.floor((p * size + n - 1) / n), last = Math.floor(((p + 1) * size + n - 1) / n) - 1;
    return first + Math.max(0, Math.floor((last - first) / 2));
  };
  const columns = [], out = new Uint8Array(640 * 350 * 3);
  for (let x = 0; x < 640; x++) columns.push(rx + middle(x, rw, 640));
  for (let y = 0; y < 350; y++) {
    const row = (ry + middle(y, rh, 350)) * w;
    for (let x = 0; x < 640; x++) {
      const i = (row + columns[x]) * 4, o = (y * 640 + x) * 3;
      out[o] = data[i]; out[o + 1] = data[i + 1]; out[o + 2] = data[i + 2];
    }
  }
  let text = '';
  for (let i = 0; i < out.length; i += 0x8000) text += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
  return btoa(text);
}"""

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
            i = 3 * (y * WIDTH + x)
            if (canvas[i], canvas[i + 1], canvas[i + 2]) != colours[index]:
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

    def __init__(self, bridge, site, shots, name, settings_edit=None, scale=1):
        self.bridge = bridge
        self.viewport = VIEWPORT
        self.site = site
        self.name = name
        self.id = name
        self.shots = shots
        self.shots_taken = 0
        self.status = None
        self.scratch = Path(tempfile.mkdtemp(prefix="kobi-web-%s-" % name, dir=shots))
        self.bridge.call("open", id=self.id, url=site.url, width=VIEWPORT[0], height=VIEWPORT[1], scale=scale)
        self.wait_for_storage()
        if settings_edit:
            # A first visit has no kobi4.dat of its own before the title ends: the shipped one, edited.
            lines = settings_lines(self.page_file(SETTINGS_PATH if self.evaluate(
                "() => FS.analyzePath(%r).exists" % SETTINGS_PATH) else SHIPPED_SETTINGS_PATH))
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
        data = self.evaluate("() => Array.from(FS.readFile(%r))" % page_path)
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
        self.evaluate("() => new Promise((resolve, reject) => { FS.writeFile(%r, new Uint8Array(%s));"
                      " FS.syncfs(false, e => e ? reject(String(e)) : resolve(true)); })"
                      % (SETTINGS_PATH, json.dumps(list(path.read_bytes()))))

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
        wait_for("the canvas at %d x %d" % (w, h), lambda: self.evaluate(
            "() => { const c = document.getElementById('kobi-screen');"
            " return c.width === Math.round(%d * devicePixelRatio) && c.height === Math.round(%d * devicePixelRatio); }"
            % (w, h)), timeout=5)

    def picture_rect(self):
        w, h = self.viewport
        pic_w = min(w, h * 4 // 3)
        pic_h = pic_w * 3 // 4
        return ((w - pic_w) // 2, (h - pic_h) // 2, pic_w, pic_h)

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
        ticks between the two gets a second and a third look."""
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
                              " document.getElementById('kobi-ended').textContent]")
        if shown != [True, "none", "KOBI has ended — reload to play again"]:
            fail("after the end the page should show only 'KOBI has ended — reload to play again': %r" % (shown,))
        return self.status

    def stderr_text(self):
        return "\n".join(self.bridge.call("console", id=self.id)["lines"])

    def message_text(self):
        return self.evaluate("() => document.getElementById('kobi-message').hidden ? '' :"
                             " document.getElementById('kobi-message').textContent")

    def remove(self):
        self.bridge.call("close", id=self.id)

    kill = remove


class WebSuite:
    """The desktop suite's Suite, with the page in place of the binary."""

    def __init__(self, site, keep):
        self.shots = Path(tempfile.mkdtemp(prefix="kobi-web-"))
        self.site = Site(site)
        self.bridge = Bridge(self.shots)
        self.keep = keep
        self.games = []
        self.shipped = settings_lines(Path(site) / ".." / "wasm" / "shipped" / "kobi4.dat")

    def start(self, name, edit=None, scale=1, **options):
        if options:
            raise E2EError("the web page has no %s" % ", ".join(options))
        game = WebGame(self.bridge, self.site, self.shots, "%s-%d" % (name, len(self.games) + 1), edit, scale)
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
    note("title: after a resize to 700 x 1000 the canvas shows the letterboxed screen and a click finds item 6")
    game.remove()


def scenario_best_time(suite):
    """The desktop's won easy game and its low score, then a reload of the
    page: the low scores screen still shows the time and the name."""
    run_e2e.scenario_low_score(suite)
    game = suite.games[-1]
    saved = settings_lines(game.settings)
    score = int(saved[0])
    game.reload()
    kit = Kit()
    learn_menu_and_colours(game, kit)
    click_menu_item(game, 5)
    low = game.shot_until("the low scores screen after a reload", is_low_scores)
    run_e2e.check_low_scores(low, kit, [score, 9999, 9999], ["Lea", "", ""], "low scores after a reload")
    note("best time: %d s and the name Lea survive a reload of the page" % score)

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


SCENARIOS = {
    "title": scenario_title,
    "menu": run_e2e.scenario_menu,
    "games": scenario_games,
    "best-time": scenario_best_time,
    "damaged": scenario_damaged,
    "sound": scenario_sound,
    "slow-storage": scenario_slow_storage,
}


def main():
    from replay_web import REPLAY_SCENARIOS  # imported here: it takes its helpers from the desktop suite
    SCENARIOS.update(REPLAY_SCENARIOS)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--site", required=True, help="the built site (build/web/site)")
    parser.add_argument("--keep", action="store_true", help="keep the screenshots")
    parser.add_argument("scenarios", nargs="*", metavar="scenario",
                        help="any of %s (all when none is named)" % ", ".join(SCENARIOS))
    args = parser.parse_args()
    unknown = [name for name in args.scenarios if name not in SCENARIOS]
    if unknown:
        parser.error("unknown scenario(s): %s" % ", ".join(unknown))
    names = args.scenarios or list(SCENARIOS)
    return run_scenarios(WebSuite(args.site, args.keep), SCENARIOS, names, "visit(s) of the page")


if __name__ == "__main__":
    sys.exit(main())
