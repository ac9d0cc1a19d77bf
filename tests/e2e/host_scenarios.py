"""The real game on a desktop that misbehaves: the X server going away, a
signal or the close button during a message, a broken or closed stderr, a
second copy, a sound library with no device, the player's own pointer, and
fullscreen with no window manager to grant it."""

import os
import signal
import struct
import time

from kobi_session import E2EError, Game, XConnection, XServer, settings_lines, wait_for
from run_e2e import (SOUND_LINE, dismiss_message_box, expect_exit, fail, message_in_window, note,
                     quiet_settings, to_menu)

LOST_STATUS = 3


def own_server_game(suite, name, **options):
    """A game with an X server of its own, which the test may end."""
    server = XServer()
    game = Game(server, suite.kobi, suite.data_files, name=name, **options)
    suite.games.append(game)
    return server, game


def changed_sound(lines):
    quiet_settings(lines)
    lines[SOUND_LINE] = " 1 "


def mark_untouched(game):
    os.utime(game.settings, (0, 0))


def untouched(game):
    return game.settings.stat().st_mtime == 0 and game.settings.read_bytes() == game.settings_at_start


def to_low_scores(game):
    to_menu(game)
    for _ in range(4):
        game.keys("Down")
    game.keys("Return")
    time.sleep(0.3)


def to_game(game):
    to_menu(game)
    game.keys("Return")
    time.sleep(0.5)


def scenario_lost_display(suite):
    """The X server ends under each screen: status 3, a message, and the file
    saved as Esc would (sound switched off in the menu first), or untouched
    while the title still shows."""
    def menu_sound_off(game):
        to_menu(game)
        for _ in range(6):
            game.keys("Down")
        game.keys("Return")  # the sound switch, flipped in place
        time.sleep(0.3)

    cases = [("title", lambda g: time.sleep(0.5), False),
             ("menu", menu_sound_off, True),
             ("game", to_game, True),
             ("low-scores", to_low_scores, True)]
    for screen, reach, saved in cases:
        server, game = own_server_game(suite, "lost-" + screen, settings_edit=changed_sound)
        mark_untouched(game)
        reach(game)
        game.check_running()
        server.close()
        expect_exit(game, LOST_STATUS, "the X server ended during the %s" % screen)
        text = game.stderr_text()
        if "The display was lost" not in text:
            fail("%s: no message about the lost display: %r" % (screen, text))
        if saved:
            lines = settings_lines(game.settings)
            if untouched(game) or len(lines) != 26:
                fail("%s: the settings were not saved when the display was lost" % screen)
            if screen == "menu" and lines[SOUND_LINE] != " 0 ":
                fail("menu: the sound switch flipped before the display was lost was not saved")
        elif not untouched(game):
            fail("title: kobi4.dat was written although it had not been read")
        note("X server gone during the %s: status %d, message, %s"
             % (screen, LOST_STATUS, "settings saved" if saved else "nothing written"))


def failed_save_box(suite, name, server=None):
    if server is None:
        game = suite.start(name, quiet_settings, file_size_errors=True)
    else:
        game = Game(server, suite.kobi, suite.data_files, settings_edit=quiet_settings, name=name,
                    file_size_errors=True)
        suite.games.append(game)
    to_menu(game)
    game.limit_file_size(16)
    game.keys("Escape")
    wait_for("the message in the window", lambda: message_in_window(game), timeout=10)
    return game


def scenario_ways_out_of_a_message(suite):
    """While the window shows a message (a failed save, a missing file), every
    way out ends the program with the status it would have had: 1."""
    ways = [("SIGTERM", lambda g: g.signal(signal.SIGTERM)),
            ("SIGINT", lambda g: g.signal(signal.SIGINT)),
            ("SIGHUP", lambda g: g.signal(signal.SIGHUP)),
            ("the close button", lambda g: g.close_window()),
            ("Return", dismiss_message_box)]
    for way, leave in ways:
        game = failed_save_box(suite, "box-" + way.replace(" ", "-"))
        leave(game)
        expect_exit(game, 1, "%s during the failed save's message" % way, timeout=5)
        if game.settings.read_bytes() != game.settings_at_start:
            fail("%s during the message: the old kobi4.dat was changed" % way)
        note("failed save's message, %s: status 1, old file intact" % way)

    server = XServer()
    game = failed_save_box(suite, "box-lost-display", server)
    server.close()
    expect_exit(game, 1, "the X server ended during the failed save's message", timeout=5)
    note("failed save's message, X server gone: status 1")

    game = suite.start("missing", lambda lines: None)
    game.settings.unlink()
    game.keys("Left")
    wait_for("the missing file's message", lambda: message_in_window(game), timeout=10)
    game.signal(signal.SIGTERM)
    expect_exit(game, 1, "SIGTERM during the missing file's message", timeout=5)
    if "kobi4.dat: File not found" not in game.stderr_text() or game.settings.exists():
        fail("missing file: wrong message or a file written: %r" % game.stderr_text())
    note("missing kobi4.dat's message, SIGTERM: status 1, nothing written")


def scenario_stdio(suite):
    """stderr a pipe no one reads, or fds 0 to 2 closed at start: the game
    plays, writes its messages nowhere, saves and ends normally."""
    read_end, write_end = os.pipe()
    os.close(read_end)

    def broken_stderr():
        os.dup2(write_end, 1)
        os.dup2(write_end, 2)

    game = suite.start("broken-stderr", quiet_settings, child_setup=broken_stderr)
    os.close(write_end)
    to_menu(game)  # Print Screen: each shot writes a line to stderr
    game.shot()
    game.check_running()
    mark_untouched(game)
    game.keys("Escape")
    expect_exit(game, 0, "Esc with a broken stderr")
    if untouched(game):
        fail("broken stderr: the settings were not saved")
    note("stderr a broken pipe: messages after Print Screen, Esc saves, status 0")

    for closed in ((2,), (0, 1, 2)):
        def closed_stdio(closed=closed):
            for fd in closed:
                os.close(fd)

        name = "fd %d" % closed[0] if len(closed) == 1 else "fds 0 to 2"
        game = suite.start("closed-stdio", quiet_settings, child_setup=closed_stdio)
        to_menu(game)  # Print Screen writes its line to fd 2, which the X connection could have taken
        game.shot()
        game.check_running()
        mark_untouched(game)
        game.keys("Escape")
        expect_exit(game, 0, "Esc with %s closed at start" % name, timeout=5)
        if untouched(game):
            fail("%s closed at start: the settings were not saved" % name)
        note("%s closed at start: messages go nowhere, the game plays, saves, status 0" % name)


def scenario_second_copy(suite):
    """A second copy on the same directory says so and ends without touching
    the file; a copy that was killed leaves no lock behind."""
    first = suite.start("first", quiet_settings)
    to_menu(first)
    mark_untouched(first)
    second = Game(suite.server, suite.kobi, suite.data_files, name="second", directory=first.directory)
    suite.games.append(second)
    wait_for("the second copy's message", lambda: message_in_window(second), timeout=10)
    if "KOBI is already running in %s." % first.directory not in second.stderr_text():
        fail("second copy: stderr should say KOBI is already running there: %r" % second.stderr_text())
    dismiss_message_box(second)
    expect_exit(second, 1, "the second copy")
    if not untouched(first):
        fail("second copy: kobi4.dat was touched")
    if first.window_file.exists():
        fail("second copy: it wrote window.conf, which is the first copy's to write")
    first.keys("Escape")
    expect_exit(first, 0, "Esc in the first copy")
    note("second copy on the same directory: message in its window and on stderr, status 1, "
         "kobi4.dat untouched, no window.conf written")

    crashed = Game(suite.server, suite.kobi, suite.data_files, name="crashed", directory=first.directory)
    suite.games.append(crashed)
    to_menu(crashed)
    crashed.kill()
    after = Game(suite.server, suite.kobi, suite.data_files, name="after", directory=first.directory)
    suite.games.append(after)
    to_menu(after)
    after.keys("Escape")
    expect_exit(after, 0, "a copy started after one was killed")
    note("a copy killed with SIGKILL leaves no lock: the next one plays")


def scenario_hostile_limits(suite):
    """A file size limit (ulimit -f) refuses the screenshot and the save with
    the usual messages and status, and kills nothing; an 8-bit display is
    refused with one clear line and status 1."""
    game = suite.start("file-size-limit", quiet_settings)
    to_menu(game)
    shots_before = set(game.directory.glob("kobi-*.png"))
    game.limit_file_size(64)
    game.keys("F12")
    wait_for("the refused screenshot's line", lambda: "screenshot not saved" in game.stderr_text()
             or game.process.poll() is not None, timeout=10)
    game.check_running()
    if "File too large" not in game.stderr_text():
        fail("a screenshot beyond the file size limit should say why: %r" % game.stderr_text())
    if set(game.directory.glob("kobi-*.png")) != shots_before:
        fail("a refused screenshot left a file behind")
    game.keys("Escape")
    wait_for("the failed save's message in the window", lambda: message_in_window(game), timeout=10)
    dismiss_message_box(game)
    expect_exit(game, 1, "Esc beyond the file size limit")
    if "could not be saved" not in game.stderr_text() or game.settings.read_bytes() != game.settings_at_start:
        fail("beyond the file size limit: no word of the failed save, or kobi4.dat changed: %r"
             % game.stderr_text())
    note("ulimit -f: the screenshot is refused with its reason and leaves no file, the save fails "
         "with its message, status 1")

    server = XServer(depth=8)
    try:
        game = Game(server, suite.kobi, suite.data_files, name="eight-bit", wait_for_window=False)
        suite.games.append(game)
        expect_exit(game, 1, "an 8-bit display")
        lines = game.stderr_text().splitlines()
        if len(lines) != 1 or "colour depth is not supported" not in lines[0]:
            fail("an 8-bit display should get one line about its colour depth: %r" % game.stderr_text())
        if game.window_file.exists():
            fail("a game that opened no window wrote window.conf")
    finally:
        server.close()
    note("an 8-bit display: one line about its colour depth, status 1, nothing written")


def scenario_sound_device(suite):
    """No sound device: one line says the game plays silently, however many
    sounds it makes, and the sound library's own complaints stay out."""
    game = suite.start("no-sound", changed_sound, env={"SDL_AUDIODRIVER": "alsa", "AUDIODEV": "hw:99,0"})
    to_menu(game)
    game.keys("Return")  # an easy game
    time.sleep(0.5)
    for _ in range(3):
        game.keys("Right", "space")
        time.sleep(0.3)
    # Esc until it is taken: one pressed during the loss tune is thrown away.
    deadline = time.monotonic() + 15
    while game.process.poll() is None and time.monotonic() < deadline:
        game.keys("Escape")
        time.sleep(1)
    expect_exit(game, 0, "Esc after sounds with no device", timeout=2)
    lines = [l for l in game.stderr_text().splitlines() if l.strip()]
    silent = [l for l in lines if "plays silently" in l]
    if len(silent) != 1 or any("ALSA" in l for l in lines if l not in silent):
        fail("no sound device: expected one line that the game plays silently, got %r" % lines)
    note("no sound device: one line on stderr (%s)" % silent[0].strip())


def picture_box(pixels):
    """The bounding box (x0, y0, x1, y1) of the window's non-black pixels."""
    h, w = len(pixels), len(pixels[0])
    rows = [y for y in range(h) if any(p != (0, 0, 0) for p in pixels[y][::3])]
    cols = [x for x in range(w) if any(pixels[y][x] != (0, 0, 0) for y in range(0, h, 3))]
    return (cols[0], rows[0], cols[-1], rows[-1])


def scenario_fullscreen_without_window_manager(suite):
    """Alt+Enter with no window manager to grant it: the picture stays whole,
    scaled to the window's real size, and again after the second Alt+Enter."""
    game = suite.start("fullscreen", quiet_settings)
    to_menu(game)
    before = picture_box(game.window_pixels())
    for press in ("first", "second"):
        game.keys("alt+Return")
        time.sleep(0.6)
        w, h = game.window_size()
        box = picture_box(game.window_pixels())
        # The menu's frame reaches the picture's edges; its box is the 4:3 letterbox.
        if box != before:
            fail("after the %s Alt+Enter the picture in the %dx%d window is at %r, not %r"
                 % (press, w, h, box, before))
    game.keys("Escape")
    expect_exit(game, 0, "Esc after Alt+Enter")
    note("Alt+Enter without a window manager: the picture stays whole at %r" % (before,))


def scenario_pointer(suite):
    """The game never moves the desktop's pointer (the title bounces its own),
    and hides its own while the desktop's is outside the window."""
    game = suite.start("pointer", quiet_settings)
    wx, wy = game.window_point(320, 300)
    game.xdotool("mousemove", "--window", str(game.window), str(wx), str(wy))
    start = game.pointer_location()
    time.sleep(1.0)  # the title moves its pointer every frame
    if game.pointer_location() != start:
        fail("the title moved the desktop's pointer from %r to %r" % (start, game.pointer_location()))
    to_menu(game)
    if game.pointer_location() != start:
        fail("the desktop's pointer moved from %r to %r" % (start, game.pointer_location()))
    note("the desktop's pointer stays at %r through the title and into the menu" % (start,))

    def image_at(x, y, root=False):
        if root:
            game.xdotool("mousemove", str(x), str(y))
        else:
            game.xdotool("mousemove", "--window", str(game.window), str(x), str(y))
        time.sleep(0.3)
        return game.window_pixels()

    # A real motion first: the game's pointer is where the title left it.
    wx, wy = game.window_point(330, 310)
    inside = image_at(wx, wy)
    outside = image_at(0, 0, root=True)
    changed = [(x, y) for y, row in enumerate(inside) for x, p in enumerate(row) if p != outside[y][x]]
    if not changed:
        fail("the game's pointer is still drawn while the desktop's pointer is outside the window")
    # 16 x 16 screen pixels with the hot spot at (7, 0), scaled to the window.
    if not all(wx - 16 <= x <= wx + 20 and wy - 2 <= y <= wy + 40 for x, y in changed):
        fail("the pointer's picture is not where the desktop's pointer was: %r" % (changed[:5],))
    again = image_at(wx, wy)
    if again != inside:
        fail("the game's pointer did not come back with the desktop's")
    note("the game's pointer hides while the desktop's is outside (%d pixels) and returns" % len(changed))

    # A right button pressed on the easy board's first cell and let go outside
    # the window: the click still ends, and marks the cell. (The game waits
    # for the release; the desktop sends it to the window that saw the press.)
    game.keys("Return")
    time.sleep(0.5)
    cx, cy = game.window_point(240 + 16 + 8, 95 + 16 + 8)
    game.xdotool("mousemove", "--window", str(game.window), str(cx), str(cy), "mousedown", "3")
    time.sleep(0.3)
    held = game.window_pixels()
    game.xdotool("mousemove", "0", "0", "mouseup", "3")

    def marked():
        now = game.window_pixels()
        return any(now[y][x] != held[y][x] for y in range(cy - 8, cy + 8) for x in range(cx - 8, cx + 8))
    wait_for("the cell's mark after a button let go outside the window", marked, timeout=3)
    game.keys("Escape")
    expect_exit(game, 0, "Esc after the pointer checks")
    note("a button let go outside the window still ends the click")


def window_differs(game, tries=3):
    """A screenshot and the window read just after it, and where they differ;
    tried again when the game's clock ticked between the two."""
    for _ in range(tries):
        shot = game.shot()
        wrong = window_mismatches(game, shot)
        if not wrong:
            break
        time.sleep(0.1)
    return shot, wrong


def window_mismatches(game, shot):
    """Screen pixels whose 3 x 3 neighbourhood is of one colour but whose
    middle the window shows in another: what the window really shows against
    the game's own copy of the page (the pointer kept outside the window)."""
    pixels = game.window_pixels()
    rx, ry, rw, rh = game.picture_rect()
    wrong = []
    for sy in range(1, 349, 2):
        for sx in range(1, 639, 2):
            index = shot.at(sx, sy)
            if any(shot.at(sx + dx, sy + dy) != index for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                continue
            wx, wy = int(rx + (sx + 0.5) * rw / 640), int(ry + (sy + 0.5) * rh / 350)
            if pixels[wy][wx] != tuple(shot.palette[index]):
                wrong.append((sx, sy))
    return wrong


def scenario_window_shows_page(suite):
    """What the window shows after many small changes, each region sent on
    its own, and after a storm of new sizes, is the game's page."""
    game = suite.start("window", quiet_settings)
    game.xdotool("mousemove", "0", "0")  # the game's own pointer hides

    def icon_size():
        with XConnection(game.server.number) as x:
            icon = x.property(game.window, x.intern("_NET_WM_ICON"))
        return struct.unpack("<II", icon[:8]) if len(icon) >= 8 else None
    if wait_for("the window's icon", icon_size, timeout=5) != (32, 32):
        fail("the window's icon for the desktop is %r pixels, not 32 x 32" % (icon_size(),))
    to_menu(game)
    game.keys("Down", "Return")  # a medium game: 16 x 16
    time.sleep(0.5)
    for keys in (["Tab"], ["Right"] * 5 + ["Tab", "Tab"], ["Down"] * 15 + ["Tab"], ["Right"] * 9 + ["Tab"]):
        game.keys(*keys)  # flags and marks far apart, with the count on the top line
        time.sleep(0.05)
    time.sleep(0.2)
    shot, wrong = window_differs(game)
    if wrong:
        fail("the window differs from the game's page at %d screen pixels, e.g. %r" % (len(wrong), wrong[:5]), shot)
    note("after marks all over the board the window shows the game's page exactly")

    sizes = [(700 + 13 * i, 500 + 7 * (i % 9)) for i in range(30)] + [(1000, 560)]
    for w, h in sizes:
        game.xdotool("windowsize", str(game.window), str(w), str(h))
    game.resize(*sizes[-1])
    time.sleep(0.3)
    if game.window_size() != sizes[-1]:
        fail("the window is %r after the storm of sizes, not %r" % (game.window_size(), sizes[-1]))
    shot, wrong = window_differs(game)
    if wrong:
        fail("after %d new sizes the window differs from the page at %d pixels, e.g. %r"
             % (len(sizes), len(wrong), wrong[:5]), shot)
    game.keys("Left", "Tab", "Up", "Tab", "Tab")  # small changes again, into the new size's framebuffer
    time.sleep(0.2)
    shot, wrong = window_differs(game)
    if wrong:
        fail("marks after the storm of sizes differ from the page at %d pixels, e.g. %r" % (len(wrong), wrong[:5]),
             shot)
    game.keys("Escape")
    expect_exit(game, 0, "Esc after the storm of sizes")
    note("after a storm of %d sizes the last one, %dx%d, shows the whole page, and marks made in it"
         % ((len(sizes),) + sizes[-1]))


HOST_SCENARIOS = {
    "window-shows-page": scenario_window_shows_page,
    "lost-display": scenario_lost_display,
    "message-exits": scenario_ways_out_of_a_message,
    "stdio": scenario_stdio,
    "second-copy": scenario_second_copy,
    "sound-device": scenario_sound_device,
    "hostile-limits": scenario_hostile_limits,
    "fullscreen": scenario_fullscreen_without_window_manager,
    "pointer": scenario_pointer,
}
