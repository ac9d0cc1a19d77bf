"""Runs the real KOBI binary in an Xvfb server and drives it with real X input.

`XServer` owns one Xvfb; `Game` is one run of the game in its own scratch
directory, driven with xdotool and watched through its Print Screen shots.
"""

import argparse
import ctypes
import os
import resource
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import traceback
import zlib
from pathlib import Path

from kobi_screen import HEIGHT, WIDTH, PngError, Shot

SETTINGS = "kobi4.dat"
PR_SET_PDEATHSIG = 1


class E2EError(AssertionError):
    pass


def wait_for(what, check, timeout, interval=0.01):
    """Polls `check` until it gives something true; fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise E2EError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class XServer:
    """An Xvfb on a display number it picks itself."""

    def __init__(self, depth=24):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x%d" % depth, "-br",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_suite)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                self.close()
                raise E2EError("Xvfb did not start within 20 s")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise E2EError("Xvfb did not report its display number")
            number += chunk
        os.close(read_end)
        self.number = int(number)
        self.display = ":%d" % self.number

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def send_delete_window(self, window):
        """What a window manager's close button does: a WM_DELETE_WINDOW
        client message to the window."""
        with XConnection(self.number) as x:
            protocols = x.intern("WM_PROTOCOLS")
            delete = x.intern("WM_DELETE_WINDOW")
            event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
            x.request(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)  # SendEvent
            x.sync()

    def other_window(self, window):
        """A named top-level window other than `window` (a message box), or None."""
        with XConnection(self.number) as x:
            name_atom = x.intern("WM_NAME")
            for child in x.children(x.root):
                if child != window and x.property(child, name_atom):
                    return child
        return None


class XConnection:
    """Just enough of the X protocol, over the local socket, for what xdotool
    does not offer: a client message, and the list of top-level windows."""

    def __init__(self, number):
        self.conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.conn.settimeout(5)
        self.conn.connect("/tmp/.X11-unix/X%d" % number)
        self.conn.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        head = self._receive(8)
        if head[0] != 1:
            raise E2EError("the X server refused the connection")
        setup = self._receive(struct.unpack("<H", head[6:8])[0] * 4)
        vendor_length, formats = struct.unpack("<H", setup[16:18])[0], setup[21]
        first_screen = 32 + vendor_length + (-vendor_length % 4) + 8 * formats
        self.root = struct.unpack("<I", setup[first_screen:first_screen + 4])[0]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.conn.close()

    def _receive(self, size):
        data = b""
        while len(data) < size:
            chunk = self.conn.recv(size - len(data))
            if not chunk:
                raise E2EError("the X server closed the connection")
            data += chunk
        return data

    def request(self, data):
        self.conn.sendall(data)

    def reply(self):
        head = self._receive(32)
        if head[0] == 0:
            raise E2EError("X error %d on request %d" % (head[1], head[10]))
        return head + self._receive(struct.unpack("<I", head[4:8])[0] * 4)

    def sync(self):
        """A round trip: every request before it has been carried out."""
        self.request(struct.pack("<BxH", 43, 1))  # GetInputFocus
        self.reply()

    def intern(self, name):
        raw = name.encode()
        padded = raw + b"\0" * (-len(raw) % 4)
        self.request(struct.pack("<BBHHxx", 16, 0, 2 + len(padded) // 4, len(raw)) + padded)
        return struct.unpack("<I", self.reply()[8:12])[0]

    def children(self, window):
        self.request(struct.pack("<BxHI", 15, 2, window))  # QueryTree
        reply = self.reply()
        count = struct.unpack("<H", reply[16:18])[0]
        return list(struct.unpack("<%dI" % count, reply[32:32 + 4 * count]))

    def get_image(self, window, x, y, w, h):
        """The window's pixels as (w, h, rows of (r, g, b)), from a 24-bit screen."""
        self.request(struct.pack("<BBHIhhHHI", 73, 2, 5, window, x, y, w, h, 0xFFFFFFFF))
        data = self.reply()[32:]
        pad = (-w * 4) % 4
        rows = []
        for row in range(h):
            start = row * (w * 4 + pad)
            line = data[start:start + w * 4]
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, w * 4, 4)])
        return rows

    def query_pointer(self):
        """Where the desktop's pointer is, on the root window."""
        self.request(struct.pack("<BxHI", 38, 2, self.root))
        reply = self.reply()
        return struct.unpack("<hh", reply[16:20])

    def property(self, window, atom):
        self.request(struct.pack("<BBHIIIII", 20, 0, 6, window, atom, 0, 0, 64))  # GetProperty
        reply = self.reply()
        unit, length = max(reply[1] // 8, 1), struct.unpack("<I", reply[16:20])[0]
        return reply[32:32 + length * unit]


def run_scenarios(suite, scenarios, names, visits):
    """Runs the named scenarios in turn on `suite`, stopping at the first
    failure, and reports; gives the exit status. `visits` names what each
    of suite.games is ("run(s) of the game")."""
    began = time.monotonic()
    failed = False
    try:
        for name in names:
            print("%s:" % name, flush=True)
            scenarios[name](suite)
    except Exception as error:  # noqa: BLE001 - every failure is reported the same way
        failed = True
        print("FAILED: %s" % error, flush=True)
        if not isinstance(error, E2EError):
            traceback.print_exc()
    finally:
        suite.close(failed)
    shots = sum(g.shots_taken for g in suite.games)
    print("%s: %d scenario(s), %d %s, %d screenshots, %.1f s"
          % ("FAILED" if failed else "passed", len(names), len(suite.games), visits, shots,
             time.monotonic() - began))
    return 1 if failed else 0


def add_game_options(parser):
    """The options of a runner that plays the desktop game."""
    parser.add_argument("--kobi", required=True, help="the kobi binary")
    parser.add_argument("--data", nargs=4, required=True, help="kobi4.dat, cat7.kbi, tail11.kbi, tail22.kbi")


def run_from_command_line(description, scenarios, add_options, make_suite, visits):
    """A runner's command line: its own options (`add_options(parser)`),
    --keep and the names of the scenarios to run, all when none is named;
    runs them on make_suite(args) and gives the exit status."""
    parser = argparse.ArgumentParser(description=description)
    add_options(parser)
    parser.add_argument("--keep", action="store_true", help="keep the screenshots and scratch directories")
    parser.add_argument("scenarios", nargs="*", metavar="scenario",
                        help="any of %s (all when none is named)" % ", ".join(scenarios))
    args = parser.parse_args()
    unknown = [name for name in args.scenarios if name not in scenarios]
    if unknown:
        parser.error("unknown scenario(s): %s" % ", ".join(unknown))
    return run_scenarios(make_suite(args), scenarios, args.scenarios or list(scenarios), visits)


def _die_with_suite():
    """In a child: ends it when the suite ends, also when the suite is killed
    (a test timeout), so that no X server or game is left behind."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _game_child_setup(file_size_errors):
    def setup():
        _die_with_suite()
        if file_size_errors:
            # A write beyond the file size limit then fails with EFBIG, as on
            # a full disk, instead of killing the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return setup


def settings_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n"):
        raise E2EError("%s does not end with CR LF: %r" % (path, data[-20:]))
    return data[:-2].decode("latin-1").split("\r\n")


def write_settings(path, lines):
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))


class Game:
    """One run of the game binary in a scratch directory under an X server."""

    def __init__(self, server, kobi, data_files, settings_edit=None, name="game",
                 file_size_errors=False, directory=None, env=None, child_setup=None,
                 wait_for_window=True, args=()):
        self.server = server
        self.name = name
        self.directory = directory or Path(tempfile.mkdtemp(prefix="kobi-e2e-%s-" % name))
        for source in data_files if directory is None else []:
            shutil.copy(source, self.directory)
        self.settings = self.directory / SETTINGS
        if settings_edit:
            lines = settings_lines(self.settings)
            settings_edit(lines)
            write_settings(self.settings, lines)
        self.settings_at_start = self.settings.read_bytes()
        # The remembered window goes into the scratch directory, never into the
        # player's own ~/.config.
        self.env = dict(os.environ, DISPLAY=server.display, SDL_AUDIODRIVER="dummy",
                        XDG_CONFIG_HOME=str(self.directory / ".config"))
        self.env.pop("XAUTHORITY", None)
        self.env.update(env or {})
        setup = _game_child_setup(file_size_errors)
        # Through a pipe, not a file: the game's file size limit must not stop its messages.
        self._output = bytearray()
        self.window_file = self.directory / ".config" / "kobi" / "window.conf"
        self.process = subprocess.Popen([str(kobi), *args], cwd=self.directory, env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT,
                                        preexec_fn=(lambda: (setup(), child_setup()))
                                        if child_setup else setup)
        self._reader = threading.Thread(target=self._collect_output, daemon=True)
        self._reader.start()
        self.shots_taken = 0
        self._picture_rect = None
        self.status = None
        self.window = None
        try:
            if wait_for_window:
                self.window = self._find_window()
                self.xdotool("windowfocus", "--sync", str(self.window))
        except BaseException:
            self.kill()
            raise

    # --- X input -------------------------------------------------------------

    def xdotool(self, *args, timeout=10):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        if result.returncode != 0:
            raise E2EError("xdotool %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def _find_window(self):
        def search():
            if self.process.poll() is not None:
                raise E2EError("the game ended before its window appeared (status %d): %s"
                               % (self.process.returncode, self.stderr_text()))
            found = subprocess.run(
                ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                 "--name", "^KOBI$"],
                env=self.env, capture_output=True, text=True).stdout.split()
            return int(found[0]) if found else None
        return wait_for("the KOBI window", search, timeout=15, interval=0.05)

    def keys(self, *names):
        self.xdotool("key", "--delay", "20", *names)

    def picture_rect(self):
        """The letterboxed 4:3 picture inside the window: (x, y, w, h)."""
        if self._picture_rect is None:
            self._picture_rect = self._measure_picture_rect()
        return self._picture_rect

    def _measure_picture_rect(self):
        out = self.xdotool("getwindowgeometry", str(self.window))
        size = next(line for line in out.splitlines() if "Geometry:" in line).split()[-1]
        w, h = (int(v) for v in size.split("x"))
        pic_w = min(w, h * 4 // 3)
        pic_h = pic_w * 3 // 4
        return ((w - pic_w) // 2, (h - pic_h) // 2, pic_w, pic_h)

    def window_point(self, sx, sy):
        rx, ry, rw, rh = self.picture_rect()
        return (int(rx + (sx + 0.5) * rw / WIDTH), int(ry + (sy + 0.5) * rh / HEIGHT))

    def click(self, sx, sy, button=1):
        """Clicks screen pixel (sx, sy) of the 640 x 350 picture."""
        wx, wy = self.window_point(sx, sy)
        self.xdotool("mousemove", "--window", str(self.window), str(wx), str(wy),
                     "click", "--delay", "0", str(button))

    def resize(self, w, h):
        self.xdotool("windowsize", "--sync", str(self.window), str(w), str(h))
        self._picture_rect = None

    def window_size(self):
        out = self.xdotool("getwindowgeometry", str(self.window))
        size = next(line for line in out.splitlines() if "Geometry:" in line).split()[-1]
        return tuple(int(v) for v in size.split("x"))

    def window_pixels(self):
        """What the window really shows (not the game's own copy of its page)."""
        w, h = self.window_size()
        with XConnection(self.server.number) as x:
            return x.get_image(self.window, 0, 0, w, h)

    def pointer_location(self):
        with XConnection(self.server.number) as x:
            return x.query_pointer()

    # --- screenshots -----------------------------------------------------------

    def _shot_files(self):
        return {p.name for p in self.directory.glob("kobi-*.png")}

    def shot(self, timeout=5):
        """Presses Print Screen and returns the new screenshot once it is complete."""
        before = self._shot_files()
        self.xdotool("key", "Print")

        def complete():
            for name in sorted(self._shot_files() - before):
                try:
                    return Shot(self.directory / name)
                except (PngError, OSError, ValueError, IndexError, struct.error, zlib.error):
                    return None  # still being written
            self.check_running()
            return None
        shot = wait_for("a screenshot in %s" % self.directory, complete, timeout)
        self.shots_taken += 1
        return shot

    def shot_until(self, what, ready, timeout=5):
        """Screenshots until `ready(shot)` holds: the game draws what it is
        given in its own time, and a shot may come before it."""
        deadline = time.monotonic() + timeout
        while True:
            shot = self.shot()
            if ready(shot):
                return shot
            if time.monotonic() > deadline:
                raise E2EError("timed out waiting for %s; last screenshot %s" % (what, shot.path))
            time.sleep(0.02)

    # --- process ---------------------------------------------------------------

    def _collect_output(self):
        for chunk in iter(lambda: self.process.stdout.read1(4096), b""):
            self._output += chunk

    def stderr_text(self):
        return self._output.decode(errors="replace")

    def check_running(self):
        if self.process.poll() is not None:
            raise E2EError("the game ended unexpectedly with status %d; stderr: %s"
                           % (self.process.returncode, self.stderr_text().strip()))

    def wait_exit(self, timeout=10):
        try:
            self.status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2EError("the game did not end within %d s (scratch directory %s)" % (timeout, self.directory))
        self._reader.join(timeout=5)
        return self.status

    def signal(self, number):
        os.kill(self.process.pid, number)

    def limit_file_size(self, size):
        """From now on the game cannot make any file bigger than `size` bytes."""
        resource.prlimit(self.process.pid, resource.RLIMIT_FSIZE, (size, size))

    def close_window(self):
        self.server.send_delete_window(self.window)

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()

    def remove(self):
        self.kill()
        shutil.rmtree(self.directory, ignore_errors=True)
