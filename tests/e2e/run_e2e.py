#!/usr/bin/env python3
"""End-to-end checks of the real KOBI binary in an Xvfb server.

Each scenario starts the game in a scratch directory holding copies of its
data files, drives it with xdotool key presses and clicks, reads its screens
through the game's own Print Screen shots (palette-indexed PNGs: index =
colour attribute) and checks what it writes to kobi4.dat and how it ends.

    run_e2e.py --kobi build/kobi --data data/kobi4.dat build/data/*.kbi [scenario ...]
"""

import os
import random
import re
import signal
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from kobi_checks import (CONGRATULATIONS, LOSER_MESSAGES, NAME_PROMPT, PRESS_ANY_KEY, WINNER_MESSAGES,
                         Board, Kit, Layout, check_colour_screen, check_cursor_moved, check_status_line,
                         colour_cursor_at, end_message, fail, has_end_message, is_colour_screen, is_menu,
                         menu_cursor_at, menu_layout, number_text, outline, row_text)
from kobi_screen import CURSOR, SPRITE, UNKNOWN, colour_rgb, xor
from kobi_session import (E2EError, Game, XServer, add_game_options, run_from_command_line, settings_lines,
                          wait_for)

SOUND_LINE = 25          # index of the sound switch among the file's 26 lines
PALETTE_LINE = 6         # index of palette entry 0
DIFFICULTIES = {1: (8, 8, 10), 2: (16, 16, 40), 3: (32, 16, 99)}


class Suite:
    def __init__(self, kobi, data_files, keep):
        self.kobi = kobi
        self.data_files = data_files
        self.keep = keep
        self.server = None
        self.games = []
        self.shipped = settings_lines(next(f for f in data_files if Path(f).name == "kobi4.dat"))

    def start(self, name, edit=None, **options):
        if self.server is None:
            self.server = XServer()
        game = Game(self.server, self.kobi, self.data_files, settings_edit=edit, name=name, **options)
        self.games.append(game)
        return game

    def close(self, failed):
        kept = []
        for game in self.games:
            if failed or self.keep:
                game.kill()
                kept.append(game.directory)
            else:
                game.remove()
        if self.server:
            self.server.close()
        for directory in kept:
            print("  scratch directory kept: %s" % directory)


def note(text):
    print("  ok  %s" % text, flush=True)


# --- driving the screens ------------------------------------------------------

def to_menu(game):
    """Ends the title screen with a key that the menu ignores (Left) until the
    menu shows: a key typed while the title is still loading is discarded."""
    deadline = time.monotonic() + 15
    while True:
        game.keys("Left")
        shot = game.shot()
        if is_menu(shot):
            return shot
        if time.monotonic() > deadline:
            fail("the main menu did not appear after the title screen", shot)
        time.sleep(0.05)


def is_board(shot):
    """A game's page: the status line begins at row 1, column 22."""
    return not is_menu(shot) and bool(shot.ink(1, 22))


def framed_at(x, y):
    """Whether the cursor frame (attribute bit 3 in its band) lies on the 15 x 15 square at (x, y)."""
    return lambda shot: bool(shot.at(x + 1, y + 13) & 8) and bool(shot.at(x + 13, y + 1) & 8)


def menu_key(game, key, before, old_item, new_item):
    """A key that moves the menu frame; checks that only the frame moved."""
    game.keys(key)
    shot = game.shot_until("the menu frame on item %d" % new_item,
                           lambda s: s.region(*menu_cursor_at(new_item)) != before.region(*menu_cursor_at(new_item)))
    check_cursor_moved(before, shot, menu_cursor_at(old_item), menu_cursor_at(new_item),
                       "%s from menu item %d" % (key, old_item))
    return shot


def click_menu_item(game, item):
    """Selects and starts a menu item with the mouse."""
    game.click(300, 14 * item + 62)


def expect_exit(game, status, what, timeout=10):
    code = game.wait_exit(timeout)
    if code != status:
        fail("%s: exit status %d, expected %d; output: %s" % (what, code, status, game.stderr_text().strip()))


def expect_settings(game, expected, what):
    lines = settings_lines(game.settings)
    if lines != expected:
        count = max(len(lines), len(expected))
        have, want = lines + [None] * (count - len(lines)), expected + [None] * (count - len(expected))
        diffs = ["line %d: %r, expected %r" % (i + 1, a, b) for i, (a, b) in enumerate(zip(have, want)) if a != b]
        fail("%s: kobi4.dat is not as expected (%s):\n    %s" % (what, game.settings, "\n    ".join(diffs)))


def quiet_settings(lines):
    """Sound off, so that the end-of-game tunes cost no time, and palette entry
    12 set to 5: the game forces it to 14 at start, so a saved file shows 14."""
    lines[SOUND_LINE] = " 0 "
    lines[PALETTE_LINE + 12] = " 5 "


def quiet_saved(shipped):
    lines = list(shipped)
    lines[SOUND_LINE] = " 0 "
    return lines


def learn_menu_and_colours(game, kit):
    """The menu and the colours screen, whose texts and sample block teach the
    suite the font's glyphs and the digit sprites. Leaves the menu on item 6."""
    menu = to_menu(game)
    menu_layout(1, False).verify(menu, "main menu", kit.glyphs)
    click_menu_item(game, 6)
    colours = game.shot_until("the colours screen after a click on item 6", is_colour_screen)
    check_colour_screen(colours, kit)
    game.keys("Return")
    menu = game.shot_until("the menu after the colours screen", lambda s: is_menu(s) and framed_at(*menu_cursor_at(6))(s))
    return menu


# --- scenarios ------------------------------------------------------------------

def scenario_menu(suite):
    """The menu's frame, box, texts and palette; moving the frame with the keys,
    wrapping at both ends; the sound switch; Esc saves and exits with 0."""
    kit = Kit()
    game = suite.start("menu")
    first = to_menu(game)
    palette = [int(v) for v in suite.shipped[PALETTE_LINE:PALETTE_LINE + 16]]
    for attribute, colour in enumerate(palette):
        if first.palette[attribute] != colour_rgb(colour):
            fail("menu palette entry %d is %s, expected colour %d = %s"
                 % (attribute, first.palette[attribute], colour, colour_rgb(colour)), first)
    menu_layout(1, True).verify(first, "main menu", kit.glyphs)
    x, y = menu_cursor_at(1)
    framed = first.region(x, y)
    # The frame Xor-ed over the blank row above the first item shows attribute 8.
    if framed[0] != (8,) * SPRITE:
        fail("menu frame: row y = 69 above the first item should be attribute 8 throughout: %s" % (framed[0],), first)
    note("menu: texts in their attributes, box (219,70)-(460,182) in attribute 6, palette = shipped colours")

    shot = menu_key(game, "Down", first, 1, 2)
    menu_layout(2, True).verify(shot, "main menu, frame on item 2", kit.glyphs)
    shot = menu_key(game, "Up", shot, 2, 1)
    shot = menu_key(game, "Up", shot, 1, 8)
    shot = menu_key(game, "Up", shot, 8, 7)
    note("menu: the frame moves by Xor with the cursor sprite, Up on item 1 wraps to item 8")

    game.keys("Return")
    shot = game.shot_until("the sound switch to read OFF", lambda s: s.ink(12, 40) == {12})
    menu_layout(7, False).verify(shot, "main menu after the sound switch", kit.glyphs)
    note("menu: item 7 switches the sound to OFF in place")

    game.keys("Escape")
    expect_exit(game, 0, "Esc on the menu")
    expect_settings(game, quiet_saved(suite.shipped), "after the sound was switched off and Esc")
    note("menu: Esc exits with status 0 and kobi4.dat keeps the sound switch off")


def custom_layout(width, height, cats):
    layout = Layout()
    layout.text(2, 1, "                     Use ", 6).text(2, 26, "UP/DOWN", 12)
    layout.text(2, 33, " to select parameter", 6)
    layout.text(3, 1, "                     Use ", 6).text(3, 26, "LEFT/RIGHT", 12)
    layout.text(3, 36, " to change value", 6)
    for row, label, value in ((7, "1  Width", width), (8, "2  Height", height), (9, "3  No. of Cats", cats)):
        layout.text(row, 29, label, 6).text(row, 50, number_text(value) + "   ", 6)
    layout.text(13, 1, "                Press any other key or click the mouse", 4)
    layout.text(14, 1, "                        when you are ready", 4)
    layout.text(22, 30, "ESCape to quit", 5)
    layout.free(220, 83, 234, 97)
    return layout


LOW_SCORE_LABELS = ("             EASY  GAME = ", "            MEDIUM GAME = ", "              HARD GAME = ")


def low_score_rows(scores, names):
    rows = {4: row_text((1, "               LOW SCORES"))}
    for i, (score, name) in enumerate(zip(scores, names)):
        rows[6 + 2 * i] = row_text((1, LOW_SCORE_LABELS[i]), (29, number_text(score)), (43, name))
    rows[13] = row_text((1, "          Press the   R   to reset scores."))
    rows[15] = row_text((1, "          Press any other key to return to menu"))
    rows[17] = row_text((1, "          ESCape to Quit"))
    return rows


def check_low_scores(shot, kit, scores, names, what):
    rows = low_score_rows(scores, names)
    layout = Layout()
    for row, text in rows.items():
        layout.text(row, 1, text, 5 if row == 17 else 6)
    layout.points(outline(170, 165, 190, 185, 12) + outline(168, 163, 192, 187, 12))
    layout.verify(shot, what)
    for row, text in rows.items():
        kit.need(text, what)
        # The frames around the R cross columns 22, 24 and 25 of row 13.
        kit.expect_row(shot, row, text, what, skip=(22, 24, 25) if row == 13 else ())


def is_low_scores(shot):
    return shot.at(170, 175) == 12 and shot.at(168, 175) == 12


def scenario_colours_and_scores(suite):
    """The colours screen's sample block against the sprite tables, a colour
    change and its saving; the custom game screen; a 1 x 1 custom game won by
    its first mark, which keeps no low score; the low scores screen with the
    stored scores and names, and its reset."""
    scores, names = [9999, 238, 61], ["", "Lea", "Dot Ray"]

    def edit(lines):
        quiet_settings(lines)
        lines[0:3] = [number_text(s) for s in scores]
        lines[3:6] = [" 1 ", " 1 ", " 1 "]
        lines[22:25] = names

    kit = Kit()
    game = suite.start("colours", edit)
    menu = to_menu(game)
    menu_layout(1, False).verify(menu, "main menu", kit.glyphs)
    shot = menu
    for item in range(1, 6):
        shot = menu_key(game, "Down", shot, item, item + 1)
    game.keys("Return")
    colours = game.shot_until("the colours screen", is_colour_screen)
    check_colour_screen(colours, kit)
    note("colours: the 8 x 8 sample block matches every sprite, plain in columns 1, 2 and framed in 7, 8")

    game.keys("Right")
    changed = game.shot_until("palette entry 6 to become colour 32", lambda s: s.palette[6] == colour_rgb(32))
    if changed.pixels != colours.pixels:
        fail("Right on the colours screen should change palette entry 6 only, not the pixels", changed)
    game.keys("Down")
    moved = game.shot_until("the frame on role 7", framed_at(*colour_cursor_at(7)))
    check_cursor_moved(changed, moved, colour_cursor_at(6), colour_cursor_at(7), "Down on the colours screen")
    game.keys("Return")
    menu = game.shot_until("the menu with its frame on item 6",
                           lambda s: is_menu(s) and framed_at(*menu_cursor_at(6))(s))
    if menu.palette[6] != colour_rgb(32):
        fail("the menu should show attribute 6 in the colour chosen (32): %s" % (menu.palette[6],), menu)
    menu_layout(6, False).verify(menu, "main menu after the colours screen", kit.glyphs)
    note("colours: Right recolours attribute 6 without redrawing, Down moves the frame, the menu keeps the colour")

    shot = menu_key(game, "Up", menu, 6, 5)
    shot = menu_key(game, "Up", shot, 5, 4)
    game.keys("Return")
    custom = game.shot_until("the custom game screen", lambda s: s.ink(13, 17) == {4})
    custom_layout(1, 1, 1).verify(custom, "custom game screen", kit.glyphs)
    plain = xor(custom.region(220, 83), CURSOR)
    if any(a not in (0, 6) for line in plain for a in line):
        fail("custom game screen: the frame at (220, 83) should lie over the label's digit in attribute 6", custom)
    for row, label in ((7, "1  Width"), (8, "2  Height"), (9, "3  No. of Cats")):
        kit.expect_row(custom, row, row_text((29, label), (50, " 1    ")), "custom game screen", 31)
    note("custom game screen: labels, values 1, 1, 1 at column 50, frame on parameter 1")

    game.keys("Return")
    board = Board(1, 1)
    start = game.shot_until("the 1 x 1 board", is_board)
    board.layout(start, kit, (1, 1), {(1, 1): "covered"})
    check_status_line(start, kit, 1, 0)
    game.keys("Tab")
    won = game.shot_until("the end of the 1 x 1 game", lambda s: has_end_message(s, kit))
    # The winning mark leaves the flag under the frame.
    board.layout(won, kit, (1, 1), {(1, 1): "flag"}, message_rows=(21, 22))
    message = end_message(won, kit, WINNER_MESSAGES)
    if message is None:
        fail("row 21 should hold one of the winner messages: %r" % kit.read(won, 21, 22, 65), won)
    kit.expect_row(won, 22, row_text((22, PRESS_ANY_KEY)), "end of a won custom game", 22, 65)
    if any(won.ink(row, column) for row in (19, 20) for column in range(1, 81)):
        fail("a won custom game must not congratulate a low scorer or ask for a name (rows 19, 20)", won)
    Layout().text(21, 22, message.ljust(44), 12).text(22, 22, PRESS_ANY_KEY.ljust(44), 12).verify(
        won, "end-of-game lines", region=(0, 252, 639, 349))
    note("custom 1 x 1 game with 1 cat: the first Tab wins (%r), no low score asked" % message.strip())

    game.keys("Return")
    game.shot_until("the menu with its frame on item 4", lambda s: is_menu(s) and framed_at(*menu_cursor_at(4))(s))
    game.keys("Return")
    game.shot_until("the custom game screen again", lambda s: s.ink(13, 17) == {4})
    game.keys("Return")
    game.shot_until("the 1 x 1 board again", is_board)
    game.keys("space")
    lost = game.shot_until("the end of the lost 1 x 1 game", lambda s: has_end_message(s, kit))
    board.layout(lost, kit, None, {(1, 1): "cat"}, message_rows=(21, 22))
    message = end_message(lost, kit, LOSER_MESSAGES)
    if message is None:
        fail("row 21 should hold one of the loser messages: %r" % kit.read(lost, 21, 22, 65), lost)
    Layout().text(21, 22, message.ljust(44), 12).text(22, 22, PRESS_ANY_KEY.ljust(44), 12).verify(
        lost, "end-of-game lines", region=(0, 252, 639, 349))
    note("custom 1 x 1 game again: Space uncovers the cat, the cat sprite shows without the frame (%r)"
         % message.strip())

    game.keys("Return")
    menu = game.shot_until("the menu with its frame on item 4",
                           lambda s: is_menu(s) and framed_at(*menu_cursor_at(4))(s))
    shot = menu_key(game, "Down", menu, 4, 5)
    game.keys("Return")
    low = game.shot_until("the low scores screen", is_low_scores)
    check_low_scores(low, kit, scores, names, "low scores screen")
    note("low scores: scores at column 29 and names at column 43 on rows 6, 8, 10 as stored;"
         " the custom win left them alone")

    game.keys("r")
    menu = game.shot_until("the menu after the reset", lambda s: is_menu(s) and framed_at(*menu_cursor_at(5))(s))
    game.keys("Return")
    low = game.shot_until("the low scores screen after the reset", is_low_scores)
    check_low_scores(low, kit, [9999] * 3, [" "] * 3, "low scores screen after a reset")
    game.keys("Escape")
    expect_exit(game, 0, "Esc on the low scores screen")
    expected = quiet_saved(suite.shipped)
    expected[0:6] = [" 9999 "] * 3 + [" 1 "] * 3
    expected[PALETTE_LINE + 6] = " 32 "
    expected[22:25] = [" "] * 3
    expect_settings(game, expected, "after a colour change, a custom game and a reset of the scores")
    note("low scores: r resets to 9999 and blank names; Esc saves colour, custom size and reset, status 0")


def congratulated(shot, kit):
    return kit.fits(kit.read(shot, 19, 22, 65), CONGRATULATIONS)


def uncover(game, board, kit, cell, by_key=False):
    """Clicks a covered cell (or presses Space, with the frame on it); returns
    the next shot that shows the result."""
    if by_key:
        game.keys("space")
    else:
        game.click(*board.centre(*cell))
    px, py = board.pixel(*cell)
    return game.shot_until("cell %s to be uncovered" % (cell,),
                           lambda s: has_end_message(s, kit) or congratulated(s, kit)
                           or kit.classify(s.region(px, py))[0] not in ("covered", "cat"))


def read_game(shot, board, kit, cursor, expect=None):
    """A running game's board checked pixel by pixel; returns the cell kinds."""
    kinds = board.layout(shot, kit, cursor, expect)
    board.check_counts(shot, kinds)
    return kinds


def after_loss(game, shot, board, kit, cell, difficulty):
    """Checks a lost game and goes back to a new game of the same size."""
    kinds, _ = board.read(shot, kit, skip_rows=(21, 22))
    if kinds[cell] not in ("cat", None):
        fail("the cat uncovered at %s should show the cat sprite, not %s" % (cell, kinds[cell]), shot)
    if any(k in ("flag", "query") for k in kinds.values() if k):
        fail("after a loss no flag may remain (it shows a cat or the crossed cat)", shot)
    if end_message(shot, kit, LOSER_MESSAGES) is None:
        fail("row 21 should hold one of the loser messages: %r" % kit.read(shot, 21, 22, 65), shot)
    game.keys("Return")
    game.shot_until("the menu after a lost game", lambda s: is_menu(s) and framed_at(*menu_cursor_at(difficulty))(s))
    click_menu_item(game, difficulty)
    return game.shot_until("a new board", is_board)


def scenario_games(suite, difficulties=(1, 2, 3)):
    """A game of each fixed size: the board's origin and pitch, the cursor frame
    and its wrapping, flag, question mark and button by Tab and by the right
    button, uncovering by clicks until a digit shows, the status line; then the
    program is ended by Esc, by the window's close button and by SIGTERM."""
    endings = {1: "Esc", 2: "the close button", 3: "SIGTERM"}
    for difficulty in difficulties:
        width, height, cats = DIFFICULTIES[difficulty]
        board = Board(width, height)
        kit = Kit()
        game = suite.start("game-%d" % difficulty, quiet_settings)
        learn_menu_and_colours(game, kit)
        if difficulty == 2:
            # A window wider than 4:3: the picture is pillarboxed and every
            # click below goes through that mapping.
            game.resize(1000, 560)
        click_menu_item(game, difficulty)
        shot = game.shot_until("the %d x %d board" % (width, height), is_board)
        kinds = read_game(shot, board, kit, (1, 1))
        if set(kinds.values()) != {"covered"}:
            fail("a new board should be all buttons", shot)
        shown_cats = check_status_line(shot, kit, cats, 0)
        note("game %dx%d: origin (%d, %d), every cell a button 16 pixels apart, frame on (1, 1),"
             " status line columns 22..75 (%d cats)" % (width, height, board.left, board.top, shown_cats))

        for key, old, new in (("Left", (1, 1), (width, 1)), ("Up", (width, 1), (width, height))):
            game.keys(key)
            moved = game.shot_until("the frame on %s" % (new,), framed_at(*board.pixel(*new)))
            check_cursor_moved(shot, moved, board.pixel(*old), board.pixel(*new), "%s in the game" % key,
                               from_y=14)
            read_game(moved, board, kit, new)
            shot = moved
        corner = (width, height)
        for key, kind, marks in (("Tab", "flag", 1), ("Tab", "query", 0), ("Tab", "covered", 0)):
            before = shot.region(*board.pixel(*corner))
            game.keys(key)
            shot = game.shot_until("a change of %s after Tab" % (corner,),
                                   lambda s: s.region(*board.pixel(*corner)) != before and check_marks(s, kit, marks))
            read_game(shot, board, kit, corner, {corner: kind})
            check_status_line(shot, kit, cats, marks)
        other = (1, height)
        for kind, marks in (("flag", 1), ("query", 0), ("covered", 0)):
            before = shot.region(*board.pixel(*other))
            game.click(*board.centre(*other), button=3)
            shot = game.shot_until("a change of %s after a right click" % (other,),
                                   lambda s: s.region(*board.pixel(*other)) != before and check_marks(s, kit, marks))
            read_game(shot, board, kit, other, {other: kind})
        note("game %dx%d: Left and Up wrap the frame; Tab and right clicks cycle flag, question mark, button;"
             " the mark count follows" % (width, height))

        digit_seen = None
        won_by_luck = False
        uncovered_by = set()
        losses = 0
        order = board.cells()
        random.shuffle(order)
        cell = other  # the frame is there: the first try is by Space
        while digit_seen is None or uncovered_by != {"Space", "a click"}:
            by_key = "Space" not in uncovered_by
            shot = uncover(game, board, kit, cell, by_key)
            if congratulated(shot, kit) or end_message(shot, kit, WINNER_MESSAGES):
                # A rare board that one flood fill opens whole: a new low score.
                won_by_luck = True
                if congratulated(shot, kit):
                    game.shot_until("the name prompt", lambda s: kit.fits(kit.read(s, 20, 22, 49), NAME_PROMPT))
                    game.xdotool("type", "--delay", "40", "Lea")
                    game.shot_until("the name typed", lambda s: kit.read(s, 20, 50, 52) == "Lea")
                    game.keys("Return")
                    game.shot_until("the winner message", lambda s: has_end_message(s, kit))
                game.keys("Return")
                game.shot_until("the menu after a won game",
                                lambda s: is_menu(s) and framed_at(*menu_cursor_at(difficulty))(s))
                click_menu_item(game, difficulty)
                shot = game.shot_until("a new board", is_board)
                kinds = read_game(shot, board, kit, (1, 1))
                cell = (1, 1)
                continue
            if has_end_message(shot, kit):
                losses += 1
                if losses > 12:
                    fail("%d games lost in a row before a digit showed" % losses, shot)
                shot = after_loss(game, shot, board, kit, cell, difficulty)
                kinds = read_game(shot, board, kit, (1, 1))
                cell = (1, 1)
                continue
            uncovered_by.add("Space" if by_key else "a click")
            kinds = read_game(shot, board, kit, cell)
            if digit_seen is None and any(isinstance(k, int) for k in kinds.values()):
                digit_seen = ("Space" if by_key else "a click", cell, kinds[cell],
                              len([k for k in kinds.values() if k != "covered"]))
            cell = next(c for c in order if kinds[c] == "covered")
        check_status_line(shot, kit, cats, 0)
        note("game %dx%d: uncovered by Space and by clicks; %s on %s showed %r with %d cells open;"
             " digits agree with their covered neighbours (%d game(s) lost on the way)"
             % ((width, height) + digit_seen + (losses,)))

        if difficulty == 1:
            game.keys("Escape")
        elif difficulty == 2:
            game.close_window()
        else:
            game.signal(signal.SIGTERM)
        expect_exit(game, 0, "%s during a game" % endings[difficulty])
        expected = quiet_saved(suite.shipped)
        if won_by_luck:
            expected[difficulty - 1] = settings_lines(game.settings)[difficulty - 1]
            expected[21 + difficulty] = "Lea"
        expect_settings(game, expected, "after %s during a game" % endings[difficulty])
        note("game %dx%d: %s ends the program with status 0 and kobi4.dat written anew"
             % (width, height, endings[difficulty]))


def check_marks(shot, kit, marks):
    try:
        check_status_line(shot, kit, 999, marks)
    except E2EError:
        return False
    return True


def dismiss_message_box(game):
    """A failed save also shows a message in the game's window; Return closes it."""
    if not message_in_window(game):
        return False
    game.xdotool("windowfocus", "--sync", str(game.window))
    game.xdotool("key", "Return")
    return True


def message_in_window(game):
    """Whether the window shows the game's message frame: the middle column of
    the window crosses a white frame on a blue ground."""
    try:
        pixels = game.window_pixels()
    except E2EError:
        return False
    column = [row[len(row) // 2] for row in pixels]
    return (255, 255, 255) in column and (0, 0, 170) in column


def expect_failed_save(game, reason, what):
    wait_for("the message that the settings could not be saved",
             lambda: "could not be saved" in game.stderr_text(), timeout=10)
    boxes = 0
    deadline = time.monotonic() + 10
    while game.process.poll() is None:
        if time.monotonic() > deadline:
            fail("%s: the game did not end after the failed save" % what)
        if dismiss_message_box(game):
            boxes += 1
        time.sleep(0.1)
    expect_exit(game, 1, what)
    if not boxes:
        fail("%s: the window never showed the message" % what)
    text = game.stderr_text()
    wanted = "Your scores and settings could not be saved: cannot write "
    line = next((l for l in text.splitlines() if wanted in l), "")
    if not line or "kobi4.dat: " + reason not in line or "/./" in line:
        fail("%s: stderr should say %r...kobi4.dat: %s; it says %r" % (what, wanted, reason, text))
    if game.settings.read_bytes() != game.settings_at_start:
        fail("%s: the old kobi4.dat was changed" % what)
    return boxes


def deduce(board, kinds, cats):
    """The covered cells that the digits prove safe, and the cats they prove
    (added to `cats`)."""
    safe = set()
    while True:
        constraints = []
        for cell, kind in kinds.items():
            if not isinstance(kind, int):
                continue
            near = board.neighbours(*cell)
            unknown = frozenset(c for c in near if kinds[c] == "covered" and c not in cats)
            if unknown:
                constraints.append((unknown, kind - sum(1 for c in near if c in cats)))
        found_cats = set()
        for unknown, remaining in constraints:
            if remaining == 0:
                safe |= unknown
            elif remaining == len(unknown):
                found_cats |= unknown
        for a, ra in constraints:
            for b, rb in constraints:
                if a < b:
                    rest = b - a
                    if rb - ra == 0:
                        safe |= rest
                    elif rb - ra == len(rest):
                        found_cats |= rest
        if not found_cats - cats:
            return safe - cats
        cats |= found_cats


def guess(board, kinds, cats, total_cats):
    """The covered cell least likely to hide a cat, by a simple estimate: the
    worst share of its numbered neighbours' cats, or the overall density; a
    cell with fewer neighbours first, as it more often opens a region."""
    unknown = [c for c, k in kinds.items() if k == "covered" and c not in cats]
    density = (total_cats - len(cats)) / max(len(unknown), 1)
    shares = {c: [] for c in unknown}
    for cell, kind in kinds.items():
        if isinstance(kind, int):
            near = board.neighbours(*cell)
            hidden = [c for c in near if c in shares]
            for c in hidden:
                shares[c].append((kind - sum(1 for n in near if n in cats)) / len(hidden))
    return min(unknown, key=lambda c: (max(shares[c], default=density), len(board.neighbours(*c))))


def play_to_end(game, board, kit, shot, total_cats, uncover_cell=None):
    """Plays the running game by clicks (or `uncover_cell(cell)`, which gives
    the shot after) on cells the digits prove safe, or on the best guess;
    returns (won, last shot, cheeses found by hand)."""
    uncover_cell = uncover_cell or (lambda cell: uncover(game, board, kit, cell))
    kinds = read_game(shot, board, kit, (1, 1))
    cats = set()
    cheeses = 0
    while True:
        safe = deduce(board, kinds, cats)
        cell = min(safe) if safe else guess(board, kinds, cats, total_cats)
        shot = uncover_cell(cell)
        if congratulated(shot, kit):
            kinds, _ = board.read(shot, kit, skip_rows=(19, 20))
            return True, shot, cheeses + (kinds.get(cell) == "cheese")
        if has_end_message(shot, kit):
            return False, shot, cheeses
        kinds = read_game(shot, board, kit, cell)
        cheeses += kinds[cell] == "cheese"


def win_easy_game_named(game, kit, name):
    """Easy games played through real clicks until one is won, the
    congratulations and the name typed and entered, up to the winner
    message. Gives the game's time by the clock and the cheeses found."""
    learn_menu_and_colours(game, kit)
    board = Board(8, 8)
    deadline = time.monotonic() + 50
    played = 0
    while True:
        played += 1
        started = time.monotonic()
        click_menu_item(game, 1)
        shot = game.shot_until("a new easy board", is_board)
        total_cats = check_status_line(shot, kit, 10, 0)
        won, shot, cheeses = play_to_end(game, board, kit, shot, total_cats)
        if won:
            break
        if time.monotonic() > deadline:
            fail("no easy game won in %d tries" % played, shot)
        game.keys("Return")
        game.shot_until("the menu after a lost game", lambda s: is_menu(s) and framed_at(*menu_cursor_at(1))(s))
    game_time = time.monotonic() - started
    game.shot_until("the name prompt", lambda s: kit.fits(kit.read(s, 20, 22, 49), NAME_PROMPT))
    kit.expect_row(shot, 19, row_text((22, CONGRATULATIONS)), "a new low score", 22, 65)
    game.xdotool("type", "--delay", "40", name)
    shot = game.shot_until("the name typed", lambda s: kit.read(s, 20, 50, 49 + len(name)) == name)
    game.keys("Return")
    shot = game.shot_until("the winner message", lambda s: has_end_message(s, kit))
    message = end_message(shot, kit, WINNER_MESSAGES)
    if message is None:
        fail("row 21 should hold one of the winner messages: %r" % kit.read(shot, 21, 22, 65), shot)
    note("low score: an easy game won by clicks in game %d (%d cheese(s) found by hand), name typed" % (played, cheeses))
    return game_time, cheeses


def scenario_low_score(suite):
    """An easy game won through real clicks, replayed until a board is won;
    the congratulations and the name entry; the low scores screen shows the
    time and the name; Esc saves them."""
    kit = Kit()
    game = suite.start("low-score", quiet_settings)
    game_time, cheeses = win_easy_game_named(game, kit, "Lea")

    game.keys("Return")
    game.shot_until("the menu after the win", lambda s: is_menu(s) and framed_at(*menu_cursor_at(1))(s))
    click_menu_item(game, 5)
    low = game.shot_until("the low scores screen", is_low_scores)
    reading = kit.read(low, 6, 29, 42)
    match = re.match("([ %s])(\\d+) " % UNKNOWN, reading)
    if not match:
        fail("low scores: no score at column 29 of row 6: %r" % reading, low)
    score = (-1 if match.group(1) == UNKNOWN else 1) * int(match.group(2))
    if not -1 - 5 * cheeses <= score <= game_time + 1 - 5 * cheeses:
        fail("low scores: the easy game's time %d is not within the game's %.1f s, less 5 s for each of %d"
             " cheese(s)" % (score, game_time, cheeses), low)
    check_low_scores(low, kit, [score, 9999, 9999], ["Lea", "", ""], "low scores screen after a win")
    game.keys("Escape")
    expect_exit(game, 0, "Esc on the low scores screen")
    expected = quiet_saved(suite.shipped)
    expected[0] = number_text(score)
    expected[22] = "Lea"
    expect_settings(game, expected, "after a new low score")
    note("low score: %d s with the name Lea at columns 29 and 43 of row 6, saved by Esc" % score)


def scenario_failed_save(suite):
    """A save that cannot be written (the disk full, as far as the game can
    tell, and a read-only directory where that stops the user): exit status 1,
    a message naming the file and the reason, and the old file untouched."""
    game = suite.start("full-disk", quiet_settings, file_size_errors=True)
    to_menu(game)
    game.limit_file_size(16)
    game.keys("Escape")
    boxes = expect_failed_save(game, "File too large", "a save onto a full disk")
    note("save fails (file size limit): status 1, message on stderr and in the window, old kobi4.dat intact")
    if os.geteuid() != 0:
        game = suite.start("read-only", quiet_settings)
        to_menu(game)
        game.directory.chmod(0o555)
        try:
            game.keys("Escape")
            expect_failed_save(game, "Permission denied", "a save into a read-only directory")
        finally:
            game.directory.chmod(0o755)
        note("save fails (read-only directory): status 1, message, old kobi4.dat intact")


def window_file_lines(game):
    return [l for l in game.window_file.read_text().splitlines() if l and not l.startswith("#")]


def scenario_window(suite):
    """The remembered window: opened at the size and scaling of window.conf,
    rewritten with the size the player gave it; options on the command line
    hold for their run and are not written."""
    game = suite.start("window")
    to_menu(game)
    game.keys("Escape")
    expect_exit(game, 0, "Esc on the menu")
    if "window.conf" in game.stderr_text() or not game.window_file.exists():
        fail("a first start should say nothing of the missing window.conf and write one: %s"
             % game.stderr_text())
    note("window: a first start says nothing of the missing window.conf and writes it at the end")

    game.window_file.write_text("size = 800x600\nscale = integer\n")
    game = suite.start("window-remembered", directory=game.directory)
    if game.window_size() != (800, 600):
        fail("the window opened at %s, not the remembered 800x600" % (game.window_size(),))
    to_menu(game)
    game.resize(900, 700)
    game.keys("Escape")
    expect_exit(game, 0, "Esc after resizing")
    lines = window_file_lines(game)
    if lines != ["size = 900x700", "fullscreen = no", "scale = integer", "aspect = 4:3", "speech = off"]:
        fail("window.conf after resizing to 900x700: %s" % lines)
    note("window: opened at the remembered size, the new size and the scaling written at the end")

    game = suite.start("window-options", directory=game.directory,
                       args=("--size", "700x500", "--scale=nearest", "--aspect", "square"))
    if game.window_size() != (700, 500):
        fail("--size 700x500 opened a window of %s" % (game.window_size(),))
    to_menu(game)
    game.keys("Escape")
    expect_exit(game, 0, "Esc with options")
    if window_file_lines(game) != lines:
        fail("options were remembered: %s" % window_file_lines(game))
    # A link planted where a temporary window file once went, as an attacker
    # who knows the process id would: the write must follow no link.
    game = suite.start("window-planted-link", directory=game.directory)
    to_menu(game)
    victim = game.directory / "precious.txt"
    victim.write_text("the player's own\n")
    planted = game.window_file.parent / (".window.conf.%d.tmp" % game.process.pid)
    planted.symlink_to(victim)
    game.keys("Escape")
    expect_exit(game, 0, "Esc with a link planted beside window.conf")
    if victim.read_text() != "the player's own\n" or game.window_file.is_symlink():
        fail("a planted link redirected the window file's write: %r, window.conf a link: %s"
             % (victim.read_text(), game.window_file.is_symlink()))
    if game.window_file.stat().st_mode & 0o777 != 0o600:
        fail("window.conf is mode %o, not 600" % (game.window_file.stat().st_mode & 0o777))
    planted.unlink()
    note("window: a link planted at the temporary's name redirects nothing; window.conf is the player's alone")

    game.window_file.write_text("size = wide\n")
    game = suite.start("window-damaged", directory=game.directory)
    to_menu(game)
    game.keys("Escape")
    expect_exit(game, 0, "Esc with a damaged window.conf")
    if "line 1: size 'wide' is not WIDTHxHEIGHT" not in game.stderr_text():
        fail("a damaged window.conf was not noted: %s" % game.stderr_text())
    note("window: options hold for their run only; a damaged file gives a note and the defaults")


def mapped_libraries(game):
    with open("/proc/%d/maps" % game.process.pid) as maps:
        return {line.split()[-1].rsplit("/", 1)[-1] for line in maps if "/" in line}


# What only a screenshot, a game controller, a voice or a replay's link
# needs is not loaded before.
UNUSED_AT_START = ("libpng", "libudev", "libspeechd", "libz.so")


def scenario_unused_libraries(suite):
    """A run that takes no screenshot and has no controller plugged in maps
    neither libpng nor libudev nor zlib (nor, without a voice, libspeechd),
    on the title or the menu; the first
    screenshot still saves."""
    game = suite.start("libraries")
    time.sleep(1)  # the title, animated
    game.keys("Left")
    time.sleep(0.5)  # the menu
    for name in sorted(mapped_libraries(game)):
        if name.startswith(UNUSED_AT_START):
            fail("%s is mapped before anything needs it" % name)
    to_menu(game)  # by screenshots
    game.keys("Escape")
    expect_exit(game, 0, "Esc after the first screenshot")
    note("libraries: neither libpng nor libudev at start; screenshots load libpng when taken")


SCENARIOS = {
    "menu": scenario_menu,
    "unused-libraries": scenario_unused_libraries,
    "colours": scenario_colours_and_scores,
    "games": scenario_games,
    "low-score": scenario_low_score,
    "save": scenario_failed_save,
    "window": scenario_window,
}


def main():
    # Imported here: it takes its helpers from this module.
    from host_scenarios import HOST_SCENARIOS
    SCENARIOS.update(HOST_SCENARIOS)
    from replay_scenarios import REPLAY_SCENARIOS
    SCENARIOS.update(REPLAY_SCENARIOS)
    return run_from_command_line(__doc__.split("\n")[0], SCENARIOS, add_game_options,
                                 lambda args: Suite(args.kobi, args.data, args.keep), "run(s) of the game")


if __name__ == "__main__":
    sys.exit(main())
