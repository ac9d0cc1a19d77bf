#!/usr/bin/env python3
"""Starts the installed KOBI the way its desktop entry does, in an Xvfb, and
checks that it reaches its title screen with the installed pictures.

    check_title.py DESKTOP_FILE SHIPPED_DIR DATA_HOME

DATA_HOME becomes XDG_DATA_HOME: the game sets up DATA_HOME/kobi, the
game's Print Screen shot of the title lands there, and SIGTERM then ends
the game, which must save and exit with status 0.
"""

import os
import shlex
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))

from kobi_screen import WIDTH, PngError, Shot  # noqa: E402
from kobi_session import E2EError, XServer, wait_for  # noqa: E402

TITLE_AT = (150, 1)        # where the title screen puts cat7.kbi
TAIL_TOP = 228             # the tail frames are drawn over the picture from here down
MATCH_NEEDED = 0.98        # the bouncing pointer may cover some of the picture


def desktop_command(desktop_file):
    """The entry's Exec line as an argument list (it has no field codes)."""
    for line in Path(desktop_file).read_text().splitlines():
        if line.startswith("Exec="):
            return shlex.split(line[len("Exec="):])
    raise E2EError("%s has no Exec line" % desktop_file)


def picture_rows(kbi_file):
    """The attribute rows of a picture file: a 7-byte header, then width and
    height and, for each row, its four bit planes (bit 0 of the attribute first)."""
    data = Path(kbi_file).read_bytes()[7:]
    w, h = data[0] | data[1] << 8, data[2] | data[3] << 8
    row_bytes = (w + 7) // 8
    rows = []
    for v in range(h):
        planes = data[4 + v * 4 * row_bytes:4 + (v + 1) * 4 * row_bytes]
        rows.append([sum(1 << p for p in range(4) if planes[p * row_bytes + u // 8] & (0x80 >> u % 8))
                     for u in range(w)])
    return rows


def title_match(shot, rows):
    x0, y0 = TITLE_AT
    compared = matched = 0
    for v, row in enumerate(rows):
        if y0 + v >= TAIL_TOP:
            break
        for u, attribute in enumerate(row):
            compared += 1
            matched += shot.pixels[(y0 + v) * WIDTH + x0 + u] == attribute
    return matched / compared


def main():
    desktop_file, shipped, data_home = sys.argv[1:4]
    command = desktop_command(desktop_file)
    rows = picture_rows(Path(shipped) / "cat7.kbi")
    server = XServer()
    env = dict(os.environ, DISPLAY=server.display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=data_home)
    env.pop("XAUTHORITY", None)
    env.pop("WAYLAND_DISPLAY", None)
    data_dir = Path(data_home) / "kobi"
    game = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        def window():
            if game.poll() is not None:
                raise E2EError("the game ended before its window appeared (status %d): %s"
                               % (game.returncode, game.stdout.read().decode(errors="replace")))
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(game.pid),
                                    "--name", "^KOBI$"], env=env, capture_output=True, text=True)
            return found.stdout.split()[:1]
        window_id = wait_for("the KOBI window of %s" % " ".join(command), window, timeout=20, interval=0.05)[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], env=env, check=True, timeout=10)

        # A key pressed while the title is still loading is dropped, so Print
        # Screen is pressed until a shot appears.
        def title_shot():
            subprocess.run(["xdotool", "key", "Print"], env=env, check=True, timeout=10)
            time.sleep(0.2)
            for png in sorted(data_dir.glob("kobi-*.png")):
                try:
                    return Shot(png)
                except (PngError, OSError, ValueError, IndexError):
                    return None  # still being written
            return None
        shot = wait_for("a Print Screen shot in %s" % data_dir, title_shot, timeout=20, interval=0.3)
        match = title_match(shot, rows)
        if match < MATCH_NEEDED:
            raise E2EError("the screen is not the title: %.1f %% of cat7.kbi's pixels at %s in %s"
                           % (100 * match, TITLE_AT, shot.path))
        print("deb: the title screen shows the installed title picture (%.1f %% of its pixels)" % (100 * match))

        game.send_signal(signal.SIGTERM)
        status = game.wait(timeout=15)
        if status != 0:
            raise E2EError("the game ended with status %d after SIGTERM: %s"
                           % (status, game.stdout.read().decode(errors="replace")))
        for name in ("kobi4.dat", "cat7.kbi", "tail11.kbi", "tail22.kbi"):
            if not (data_dir / name).is_file():
                raise E2EError("the game did not copy %s into %s" % (name, data_dir))
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()
        server.close()


if __name__ == "__main__":
    try:
        main()
    except (E2EError, OSError, subprocess.SubprocessError) as error:
        print("deb: FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
