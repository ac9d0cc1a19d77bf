#!/usr/bin/env python3
"""The installed KOBI on a real Wayland compositor: a headless sway of the
test's own, keys typed by wtype, the output taken by grim.

    wayland_e2e.py [--cmake CMAKE] --build BUILD_DIR [--keep] [play]

The build is installed into BUILD_DIR/wayland-e2e/prefix and copied where an
unprivileged user can read it: sway refuses to run as root, so when the test
is root the compositor, the tools and the game run as the system user
kobi-e2e (made when missing), with a private XDG_RUNTIME_DIR. The installed
game starts on SDL's wayland driver; it plays the title, the
menu, the colours screen and an easy game to its end. Each screen is checked
on the game's own F12 screenshot, as the X suite checks them, and grim's
picture of the output must show that screenshot's every pixel. Esc ends the
game with status 0, and kobi4.dat holds the sound switch turned off on the
menu (and the best time, when the game was won).

Every wtype process is a new virtual keyboard. When the last keyboard leaves
the seat, sway takes the keyboard away from its clients, and the next wtype's
first press comes before the game has bound the new one: the press reaches
no one and shows only among the keys held when the keyboard enters, which
are no presses. So one wtype that only sleeps keeps a keyboard in the seat
for the whole run.
"""

import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from kobi_checks import (LOSER_MESSAGES, NAME_PROMPT, WINNER_MESSAGES, Board, Kit,  # noqa: E402
                         check_colour_screen, check_cursor_moved, check_status_line, end_message, fail,
                         is_colour_screen, is_menu, menu_cursor_at, menu_layout, number_text)
from kobi_screen import HEIGHT, WIDTH, PngError, Shot  # noqa: E402
from kobi_session import (E2EError, _die_with_suite, run_from_command_line, settings_lines,  # noqa: E402
                          wait_for)
from run_e2e import SOUND_LINE, framed_at, is_board, note, read_game, uncover  # noqa: E402
from run_e2e import play_to_end as run_e2e_play_to_end  # noqa: E402

USER = "kobi-e2e"
# The output is exactly 4:3, so the picture fills the window, and each of
# the game's pixels is two output pixels wide and 2.7 high: the output pixel
# at a game pixel's middle shows that pixel's own colour, unmixed.
OUTPUT = (1280, 960)
SWAY_CONFIG = """\
xwayland disable
output HEADLESS-1 resolution %dx%d position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
""" % OUTPUT
# The title's animated parts: the palette entry that shimmers, and the box
# the tail's two frames are put into.
SHIMMER_ATTRIBUTE = 11
TAIL_BOX = (296, 224, 466, 280)


class Skipped(Exception):
    pass


def unprivileged_user():
    """The account that runs the compositor, the tools and the game: None for
    the one running the test, unless that is root."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        pass
    useradd = shutil.which("useradd") or "/usr/sbin/useradd"
    try:
        made = subprocess.run([useradd, "--system", "--user-group", "--no-create-home", "--home-dir",
                               "/nonexistent", "--shell", "/usr/sbin/nologin", "--comment",
                               "KOBI's Wayland test", USER], capture_output=True, text=True, timeout=30)
        why = made.stderr.strip()
    except OSError as error:
        why = str(error)
    try:
        return pwd.getpwnam(USER)  # made here, or by a run at the same time
    except KeyError:
        raise Skipped("sway does not run as root, and the user %s cannot be made: %s" % (USER, why))


class Session:
    """A headless sway, run as the test user in a scratch directory, with
    the installed game under it."""

    def __init__(self, cmake, build, keep):
        self.cmake = cmake
        self.build = build
        self.keep = keep
        self.games = []
        self.processes = []
        self.scratch = None
        self.sway_log = None
        self.user = unprivileged_user()

    def start(self):
        cmake, build = self.cmake, self.build
        prefix = Path(build).resolve() / "wayland-e2e" / "prefix"
        shutil.rmtree(prefix, ignore_errors=True)
        installed = subprocess.run([cmake, "--install", str(build), "--prefix", str(prefix)],
                                   capture_output=True, text=True)
        if installed.returncode != 0:
            raise E2EError("cmake --install into %s failed: %s" % (prefix, installed.stderr.strip()))
        self.scratch = Path(tempfile.mkdtemp(prefix="kobi-wayland-"))
        self.prefix = self.scratch / "prefix"
        shutil.copytree(prefix, self.prefix, symlinks=True)
        self.runtime = self.scratch / "run"
        self.data = self.scratch / "data"
        self.config = self.scratch / "config"
        self.pictures = self.scratch / "pictures"
        for directory in (self.runtime, self.data, self.config, self.pictures):
            directory.mkdir(mode=0o700)
        (self.scratch / "sway.conf").write_text(SWAY_CONFIG)
        if self.user:
            for path in [self.scratch, *self.scratch.rglob("*")]:
                os.lchown(path, self.user.pw_uid, self.user.pw_gid)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": str(self.scratch), "XDG_RUNTIME_DIR": str(self.runtime),
                    "LANG": "C.UTF-8"}
        self.sway_log = open(self.scratch / "sway.log", "wb")
        self.sway = self.spawn(["sway", "--config", str(self.scratch / "sway.conf")],
                               {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
                                "WLR_HEADLESS_OUTPUTS": "1"}, stdout=self.sway_log)
        self.env["WAYLAND_DISPLAY"] = wait_for("sway's Wayland socket", lambda: self._socket("wayland-"), 15)
        self.env["SWAYSOCK"] = str(self.runtime / wait_for("sway's IPC socket", lambda: self._socket("sway-ipc."), 15))
        self.holder = self.spawn(["wtype", "-s", "3600000"])
        wait_for("the keyboard that stays in the seat", lambda: any(
            i["type"] == "keyboard" for i in self.ipc("get_inputs")), 10)

    def _socket(self, start):
        if self.sway.poll() is not None:
            raise E2EError("sway ended with status %d: %s" % (self.sway.returncode, self.sway_output()))
        names = [p.name for p in self.runtime.iterdir()
                 if p.name.startswith(start) and not p.name.endswith(".lock") and p.is_socket()]
        return names[0] if names else None

    def sway_output(self):
        self.sway_log.flush()
        return (self.scratch / "sway.log").read_text(errors="replace")[-2000:]

    def as_user(self, command):
        if not self.user:
            return command
        return ["setpriv", "--reuid", str(self.user.pw_uid), "--regid", str(self.user.pw_gid), "--clear-groups",
                "--pdeathsig", "KILL", "--", *command]

    def spawn(self, command, env=None, **options):
        options.setdefault("stdout", subprocess.DEVNULL)
        process = subprocess.Popen(self.as_user(command), env=dict(self.env, **(env or {})),
                                   stdin=subprocess.DEVNULL, stderr=subprocess.STDOUT,
                                   cwd=self.scratch, preexec_fn=_die_with_suite, **options)
        self.processes.append(process)
        return process

    def run(self, *command, timeout=10):
        result = subprocess.run(self.as_user(list(command)), env=self.env, cwd=self.scratch,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        if result.returncode != 0:
            raise E2EError("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                                   result.stderr.decode(errors="replace").strip()))
        return result.stdout

    def ipc(self, kind):
        return json.loads(self.run("swaymsg", "--raw", "--type", kind))

    def windows(self):
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.ipc("get_tree"))
        return found

    def picture(self):
        """The whole output as grim takes it: (width, height, RGB bytes)."""
        path = self.pictures / ("output-%d.ppm" % time.monotonic_ns())
        self.run("grim", "-t", "ppm", str(path))
        data = path.read_bytes()
        if not self.keep:
            path.unlink()
        fields = data.split(maxsplit=4)
        if len(fields) < 5 or fields[0] != b"P6" or fields[3] != b"255":
            raise E2EError("grim's picture is no 8-bit binary PPM: %r" % data[:20])
        width, height = int(fields[1]), int(fields[2])
        pixels = fields[4]
        if len(pixels) != 3 * width * height:
            raise E2EError("grim's picture holds %d bytes for %d x %d" % (len(pixels), width, height))
        return width, height, pixels

    def close(self, failed):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.sway_log:
            self.sway_log.close()
        if self.scratch is None:
            return
        if failed or self.keep:
            print("  scratch directory kept: %s" % self.scratch)
        else:
            shutil.rmtree(self.scratch, ignore_errors=True)


class Game:
    """The installed game's run, in the test user's data directory."""

    def __init__(self, session):
        self.session = session
        self.directory = session.data / "kobi"
        self.settings = self.directory / "kobi4.dat"
        self.shots_taken = 0
        self.log = session.scratch / "game.log"
        with open(self.log, "wb") as log:
            self.process = session.spawn([str(session.prefix / "bin" / "kobi")],
                                         {"SDL_VIDEODRIVER": "wayland", "SDL_AUDIODRIVER": "dummy",
                                          "XDG_DATA_HOME": str(session.data), "XDG_CONFIG_HOME": str(session.config)},
                                         stdout=log)
        session.games.append(self)
        try:
            self.window = wait_for("the game's window", self._window, 15, interval=0.05)
        except E2EError as error:
            raise E2EError("%s; the game says: %s" % (error, self.output() or "nothing")) from None

    def _window(self):
        self.check_running()
        return next((w for w in self.session.windows() if w.get("app_id") == "kobi" and w.get("visible")), None)

    def output(self):
        return self.log.read_text(errors="replace").strip()

    def check_running(self):
        if self.process.poll() is not None:
            raise E2EError("the game ended unexpectedly with status %d: %s" % (self.process.returncode, self.output()))

    def keys(self, *names):
        """Each key typed on a keyboard of its own, as a player's keys come
        one at a time: keys typed while a screen draws are dropped by the game."""
        for name in names:
            self.session.run("wtype", "-k", name)

    def type_text(self, text):
        self.session.run("wtype", "-d", "40", text)

    def _shot_files(self):
        return set(self.directory.glob("kobi-*.png"))

    def _screenshot(self):
        before = self._shot_files()
        self.keys("F12")

        def complete():
            for path in sorted(self._shot_files() - before):
                try:
                    return Shot(path)
                except (PngError, OSError, ValueError, IndexError):
                    return None  # still being written
            self.check_running()
            return None
        shot = wait_for("the game's screenshot in %s" % self.directory, complete, 5)
        self.shots_taken += 1
        return shot

    def shot(self, ignore=None):
        """The game's own F12 screenshot, once grim's picture of the output
        shows every one of its pixels (pixels for which `ignore(x, y,
        attribute)` holds may differ: what animates). The compositor shows a
        frame a moment after the game drew it, and a game's clock may tick
        between the two pictures: then both are taken again."""
        deadline = time.monotonic() + 3
        while True:
            shot = self._screenshot()
            wrong = output_mismatches(self.session.picture(), shot, ignore)
            if not wrong:
                return shot
            if time.monotonic() > deadline:
                fail("the output differs from the game's page at %d pixels, e.g. %s" % (len(wrong), wrong[:5]),
                     shot)
            time.sleep(0.05)

    def shot_until(self, what, ready, timeout=5, ignore=None):
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot(ignore)
            if ready(shot):
                return shot
            if time.monotonic() > deadline:
                fail("timed out waiting for %s" % what, shot)
            time.sleep(0.02)

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2EError("the game did not end within %d s" % timeout)


def output_mismatches(picture, shot, ignore=None):
    """The game pixels (x, y) that the output's pixel at their middle does not
    show in their colour; [] when it shows them all. The window fills the
    whole output."""
    width, height, data = picture
    if (width, height) != OUTPUT:
        raise E2EError("grim's picture is %d x %d, not the output's %d x %d" % (width, height, *OUTPUT))
    channels = [bytes(shot.palette[i][c] if i < len(shot.palette) else 0 for i in range(256)) for c in range(3)]
    wrong = []
    for y in range(HEIGHT):
        top = (2 * y + 1) * height // (2 * HEIGHT) * width * 3
        row = data[top:top + width * 3]
        line = shot.pixels[y * WIDTH:(y + 1) * WIDTH]
        # Game pixel x lies on output columns 2x and 2x + 1.
        if all(row[3 + c::6] == line.translate(channels[c]) for c in range(3)):
            continue
        for x in range(WIDTH):
            have = tuple(row[6 * x + 3:6 * x + 6])
            if have != shot.palette[line[x]] and not (ignore and ignore(x, y, line[x])):
                wrong.append((x, y, have, shot.palette[line[x]]))
    return wrong


def title_animation(x, y, attribute):
    x0, y0, x1, y1 = TAIL_BOX
    return attribute == SHIMMER_ATTRIBUTE or (x0 <= x <= x1 and y0 <= y <= y1)


def menu_on(item):
    return lambda s: is_menu(s) and framed_at(*menu_cursor_at(item))(s)


def menu_move(game, key, before, old, new):
    game.keys(key)
    shot = game.shot_until("the menu frame on item %d" % new, menu_on(new))
    check_cursor_moved(before, shot, menu_cursor_at(old), menu_cursor_at(new), "%s on menu item %d" % (key, old))
    return shot


def scenario_play(session):
    """The title, the menu, the sound switch, the colours screen and an easy
    game, all by keys; Esc ends with status 0 and the switch saved."""
    session.start()
    game = Game(session)
    if not game.window.get("focused") or (game.window["rect"]["width"], game.window["rect"]["height"]) != OUTPUT:
        fail("the game's window should have the focus and fill the %d x %d output: %s"
             % (*OUTPUT, {k: game.window.get(k) for k in ("focused", "rect")}))
    note("the window's app id is kobi; it has the focus and fills the output")
    shipped = settings_lines(session.prefix / "share" / "kobi" / "kobi4.dat")

    game.shot_until("the title screen", lambda s: s.ink(23, 55) == {10} and s.ink(22, 58) == {10},
                            ignore=title_animation)
    note("title: the output shows the cat and its two lines (the tail and shimmer aside)")

    deadline = time.monotonic() + 15
    while True:  # a key typed while the title still loads is discarded
        game.keys("Left")
        shot = game.shot(ignore=title_animation)
        if is_menu(shot):
            break
        if time.monotonic() > deadline:
            fail("the menu did not appear after the title screen", shot)
    kit = Kit()
    menu_layout(1, True).verify(shot, "main menu", kit.glyphs)
    shot = menu_move(game, "Up", shot, 1, 8)
    shot = menu_move(game, "Up", shot, 8, 7)
    game.keys("Return")
    shot = game.shot_until("the sound switch to read OFF", lambda s: s.ink(12, 40) == {12})
    menu_layout(7, False).verify(shot, "main menu after the sound switch", kit.glyphs)
    note("menu: its texts, the frame moved by Up and wrapping, the sound switched OFF; the output shows each")

    shot = menu_move(game, "Up", shot, 7, 6)
    game.keys("Return")
    check_colour_screen(game.shot_until("the colours screen", is_colour_screen), kit)
    game.keys("Return")
    shot = game.shot_until("the menu after the colours screen", menu_on(6))
    for old in (6, 7, 8):
        shot = menu_move(game, "Down", shot, old, old % 8 + 1)
    note("colours screen: every sample sprite; Down wraps the menu frame from item 8 to 1")

    started = time.monotonic()
    game.keys("Return")
    board = Board(8, 8)
    shot = game.shot_until("the easy board", is_board)
    if set(read_game(shot, board, kit, (1, 1)).values()) != {"covered"}:
        fail("a new board should be all buttons", shot)
    cats = check_status_line(shot, kit, 10, 0)
    for kind, marks in (("flag", 1), ("query", 0), ("covered", 0)):
        game.keys("Tab")
        shot = game.shot_until("cell (1, 1) to show the %s" % kind,
                               lambda s: kit.classify(s.region(*board.pixel(1, 1)))[0] == kind)
        read_game(shot, board, kit, (1, 1), {(1, 1): kind})
        check_status_line(shot, kit, 10, marks)
    won, shot, cheeses = play_to_end(game, board, kit, shot, cats)
    played = time.monotonic() - started
    expected = list(shipped)
    expected[SOUND_LINE] = " 0 "
    if won:
        game.shot_until("the name prompt", lambda s: kit.fits(kit.read(s, 20, 22, 49), NAME_PROMPT))
        game.type_text("Lea")
        game.shot_until("the name typed", lambda s: kit.read(s, 20, 50, 52) == "Lea")
        game.keys("Return")
        shot = game.shot_until("the winner message", lambda s: end_message(s, kit, WINNER_MESSAGES))
        expected[22] = "Lea"
        outcome = "won (%d cheese(s) found), a best time with the name Lea typed" % cheeses
    else:
        if end_message(shot, kit, LOSER_MESSAGES) is None:
            fail("row 21 should hold one of the loser messages: %r" % kit.read(shot, 21, 22, 65), shot)
        outcome = "lost on a cat"
    note("easy game: %d cats; Tab cycles flag, question mark and button with the count; played by the arrows and"
         " Space to its end: %s" % (cats, outcome))

    game.keys("Escape")
    status = game.wait_exit()
    if status != 0:
        fail("Esc: exit status %d, expected 0: %s" % (status, game.output()))
    saved = settings_lines(game.settings)
    if won:
        # The time is the clock's, less five seconds a cheese.
        best = int(saved[0]) if saved[0].strip().lstrip("-").isdigit() else None
        if best is None or not -1 - 5 * cheeses <= best <= played + 1 - 5 * cheeses:
            fail("kobi4.dat: the easy game's best time %r is not within the %.1f s played, less 5 s for each of"
                 " %d cheese(s)" % (saved[0], played, cheeses))
        expected[0] = number_text(best)
    if saved != expected:
        fail("kobi4.dat after Esc differs from the shipped one with the sound off%s: %s" % (
            " and the best time" if won else "",
            ["line %d: %r, expected %r" % (i + 1, a, b) for i, (a, b) in enumerate(zip(saved, expected)) if a != b]
            or saved))
    note("Esc ends the game with status 0; kobi4.dat is the shipped one with the sound switched off%s"
         % (" and the best time" if won else ""))


def move_frame(game, board, frame, cell):
    """Moves the board's frame from `frame` to `cell` by the arrow keys, one
    key and one look at a time."""
    x, y = frame
    while (x, y) != cell:
        if x != cell[0]:
            key, x = ("Right", x + 1) if cell[0] > x else ("Left", x - 1)
        else:
            key, y = ("Down", y + 1) if cell[1] > y else ("Up", y - 1)
        game.keys(key)
        game.shot_until("the frame on (%d, %d)" % (x, y), framed_at(*board.pixel(x, y)))


def play_to_end(game, board, kit, shot, total_cats):
    """Plays the running game by keys, the frame moved to each cell the X
    suite's player would click; returns (won, last shot, cheeses found)."""
    frame = [(1, 1)]

    def by_keys(cell):
        move_frame(game, board, frame[0], cell)
        frame[0] = cell
        return uncover(game, board, kit, cell, by_key=True)
    return run_e2e_play_to_end(game, board, kit, shot, total_cats, by_keys)


def main():
    def add_options(parser):
        parser.add_argument("--cmake", default="cmake", help="the cmake that installs the build")
        parser.add_argument("--build", required=True, help="the build tree to install")
    try:
        return run_from_command_line(__doc__.split("\n")[0], {"play": scenario_play}, add_options,
                                     lambda args: Session(args.cmake, args.build, args.keep), "run(s) of the game")
    except Skipped as why:
        print("SKIPPED: %s" % why)
        return 0


if __name__ == "__main__":
    sys.exit(main())
