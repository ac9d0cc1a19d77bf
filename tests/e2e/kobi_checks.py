"""What the game's screens must show, checked on screenshots.

`Layout` describes a screen as texts (in their attributes) and exact pixel
blocks over a blank background; `Kit` holds what the suite learns from the
game's own drawing of known things (the glyphs of the font, the digit and
question-mark sprites of the colours screen's sample block), so that later
screens can be read back as text and as board cells.
"""

import re

from kobi_screen import (BUTTON, CAT, CELL, CHAR_H, CHAR_W, CHEESE, CURSOR, FLAG, HEIGHT, OPEN,
                         SPRITE, UNKNOWN, WIDTH, WRONG_MARK, Glyphs, digit_problem, query_problem, show, xor)
from kobi_session import E2EError


def fail(message, shot=None):
    if shot is not None:
        message += "\n  screenshot: %s" % shot.path
    raise E2EError(message)


def number_text(value):
    """An integer as the game prints it: sign position, digits, one blank."""
    return ("-" if value < 0 else " ") + str(abs(value)) + " "


def row_text(*pieces):
    """An 80-column text row from (column, text) pieces, later pieces on top."""
    line = [" "] * 80
    for column, text in pieces:
        for i, char in enumerate(text):
            if column - 1 + i < 80:
                line[column - 1 + i] = char
    return "".join(line)


def next_zone(column):
    """Where an item ending in a zone move leaves the text cursor."""
    for zone in (15, 29, 43, 57):
        if zone > column:
            return zone
    return None


def outline(x0, y0, x1, y1, attribute):
    """The pixels of a one-pixel rectangle outline, as (x, y, attribute) triples."""
    points = [(x, y) for x in range(x0, x1 + 1) for y in (y0, y1)]
    points += [(x, y) for y in range(y0 + 1, y1) for x in (x0, x1)]
    return [(x, y, attribute) for x, y in points]


class Layout:
    """A screen: texts and pixels on a background of attribute 0.

    Pixels take precedence over texts, and `free` areas over both: they are
    not checked here (something else checks them)."""

    EXACT = 1
    FREE = 2

    def __init__(self):
        self.texts = []
        self.expected = bytearray(WIDTH * HEIGHT)
        self.owner = bytearray(WIDTH * HEIGHT)  # 0: background or text
        self.free_rects = []

    def text(self, row, column, text, attribute):
        self.texts.append((row, column, text, attribute))
        return self

    def block(self, x, y, block):
        for v, line in enumerate(block):
            start = (y + v) * WIDTH + x
            self.expected[start:start + len(line)] = bytes(line)
            self.owner[start:start + len(line)] = bytes([self.EXACT]) * len(line)
        return self

    def points(self, triples):
        for x, y, a in triples:
            self.expected[y * WIDTH + x] = a
            self.owner[y * WIDTH + x] = self.EXACT
        return self

    def free(self, x0, y0, x1, y1):
        self.free_rects.append((x0, y0, x1, y1))
        return self

    def verify(self, shot, what, glyphs=None, region=(0, 0, WIDTH - 1, HEIGHT - 1)):
        """Checks every pixel of `region`; learns the glyphs of untouched text cells."""
        cells = {}
        for row, column, text, attribute in self.texts:
            for i, char in enumerate(text):
                cells[(row, column + i)] = (char, attribute)
        owner = bytearray(self.owner)
        for x0, y0, x1, y1 in self.free_rects:
            for y in range(y0, y1 + 1):
                owner[y * WIDTH + x0:y * WIDTH + x1 + 1] = bytes([self.FREE]) * (x1 - x0 + 1)
        have = bytearray(shot.pixels)
        want = bytearray(self.expected)
        problems = []
        learned = []
        rx0, ry0, rx1, ry1 = region
        for (row, column), (char, attribute) in cells.items():
            x0, y0 = (column - 1) * CHAR_W, (row - 1) * CHAR_H
            if x0 > rx1 or y0 > ry1 or x0 + CHAR_W <= rx0 or y0 + CHAR_H <= ry0:
                continue
            inked = set()
            touched = False
            for y in range(y0, y0 + CHAR_H):
                for i in range(y * WIDTH + x0, y * WIDTH + x0 + CHAR_W):
                    if owner[i]:
                        touched = True
                        continue
                    if have[i]:
                        inked.add(have[i])
                    have[i] = want[i] = 0  # checked here
            if char == " " and inked:
                problems.append("row %d column %d should be blank but has ink in %s"
                                % (row, column, sorted(inked)))
            elif char != " " and not touched and not inked:
                problems.append("row %d column %d should show %r but is blank" % (row, column, char))
            elif inked - {attribute}:
                problems.append("row %d column %d (%r) is inked in %s, expected attribute %d"
                                % (row, column, char, sorted(inked), attribute))
            elif not touched:
                learned.append((row, column, char))
        for x0, y0, x1, y1 in self.free_rects:
            for y in range(y0, y1 + 1):
                a, b = y * WIDTH + x0, y * WIDTH + x1 + 1
                have[a:b] = want[a:b]
        for y in range(ry0, ry1 + 1):
            a, b = y * WIDTH + rx0, y * WIDTH + rx1 + 1
            if have[a:b] == want[a:b]:
                continue
            for i in range(a, b):
                if have[i] != want[i] and len(problems) < 12:
                    problems.append("pixel (%d, %d) is %d, expected %d" % (i % WIDTH, y, have[i], want[i]))
            if len(problems) >= 12:
                break
        if problems:
            fail("%s: %d problem(s):\n    %s" % (what, len(problems), "\n    ".join(problems[:12])), shot)
        if glyphs is not None:
            for row, column, char in learned:
                glyphs.learn(shot, row, column, char)


class Kit:
    """Glyphs and sprites learned from the game's own screens."""

    def __init__(self):
        self.glyphs = Glyphs()
        self.digits = {}   # 1..8 -> block
        self.query = None

    def read(self, shot, row, first=1, last=80):
        return self.glyphs.read(shot, row, first, last)

    def expect_row(self, shot, row, expected, what, first=1, last=80, skip=()):
        """Row `row` must read as `expected`; a glyph never learned must stand
        where a character stands that was never learned either. Columns in
        `skip` (drawn over) are not compared."""
        reading = "".join("~" if first + i in skip else c
                          for i, c in enumerate(self.read(shot, row, first, last)))
        want = "".join("~" if first + i in skip else c for i, c in enumerate(expected[first - 1:last]))
        if not self.fits(reading, want):
            fail("%s: text row %d reads\n    %r\n  expected\n    %r" % (what, row, reading, want), shot)
        return reading

    def fits(self, reading, expected):
        known = set(self.glyphs.shapes.values())
        for have, want in zip(reading, expected):
            if have == UNKNOWN:
                if want in known:
                    return False
            elif have != want:
                return False
        return len(reading) == len(expected)

    def need(self, text, what):
        # A minus sign shows on no screen that the suite learns from.
        missing = sorted(set(text) - set(self.glyphs.shapes.values()) - {"-"})
        if missing:
            raise E2EError("%s: the suite has not learned the glyphs of %r yet" % (what, "".join(missing)))

    def classify(self, block):
        """The kind of a board cell from its 15 x 15 pixels, or None.
        A cell under the cursor frame is recognised too: (kind, framed)."""
        framed = bool(block[0][0] & 8)
        plain = xor(block, CURSOR) if framed else block
        for kind, sprite in (("covered", BUTTON), ("flag", FLAG), ("open", OPEN), ("cheese", CHEESE),
                             ("cat", CAT), ("wrong", WRONG_MARK)):
            if plain == sprite:
                return kind, framed
        for n, sprite in self.digits.items():
            if plain == sprite:
                return n, framed
        if self.query is not None and plain == self.query:
            return "query", framed
        return None, framed


# --- the main menu -------------------------------------------------------------

MENU_LABELS = ("Easy Game ( 8 x 8 )", "Intermediate Game ( 16 x 16 )", "Hard Game ( 32 x 16 )",
               "Customized Game", "Show Low Scores", "Change Colors")
MENU_BOX = outline(219, 70, 460, 182, 6)


def menu_cursor_at(item):
    return (220, 14 * item + 55)


def is_menu(shot):
    return all(shot.at(x, y) == 6 for x, y, _ in MENU_BOX if not (220 <= x <= 234))


def menu_layout(item, sound_on):
    layout = Layout()
    layout.text(2, 29, "Let's Play KOBI!!", 6)
    layout.text(5, 23, "What is your pleasure?", 6)
    for i, label in enumerate(MENU_LABELS):
        layout.text(6 + i, 29, label, 6)
    layout.text(12, 29, "SOUND is", 6)
    layout.text(12, 37, " ON " if sound_on else " OFF ", 12)
    layout.text(13, 29, "ESCape = QUIT", 5)
    layout.text(14, 23, "Use the UP/DOWN keys to select your choice", 6)
    layout.text(15, 23, "Press any other key when you are ready.", 6)
    layout.points(MENU_BOX)
    x, y = menu_cursor_at(item)
    layout.free(x, y, x + SPRITE - 1, y + SPRITE - 1)
    return layout


def check_cursor_moved(before, after, old, new, what, from_y=0):
    """Between two shots only the frame moved from `old` to `new`: the frame is
    Xor-ed away at one place and onto the other, all else is equal (from pixel
    row `from_y` down: a game's clock ticks on row 1)."""
    want = bytearray(before.pixels)
    for fx, fy in (old, new):
        for v in range(SPRITE):
            for u in range(SPRITE):
                want[(fy + v) * WIDTH + fx + u] ^= CURSOR[v][u]
    start = from_y * WIDTH
    if after.pixels[start:] == bytes(want[start:]):
        return
    i = next(i for i in range(start, len(want)) if after.pixels[i] != want[i])
    x, y = i % WIDTH, i // WIDTH
    fail("%s: pixel (%d, %d) is %d, expected %d: the frame should move from %s to %s and nothing"
         " else change;\nbefore (%s) at %s:\n%s\nafter at %s:\n%s"
         % (what, x, y, after.pixels[i], want[i], old, new, before.path, new, show(before.region(*new)), new,
            show(after.region(*new))), after)


# --- the colours screen ------------------------------------------------------------

COLOUR_LABELS = ("0  BACKGROUND", "1  BUTTON", "2  BUTTON BORDER", "3  SYMBOL 1,4,7 ", "4  SYMBOL 2,5,8",
                 "5  SYMBOL ? X", "6  TEXT", "7  SYMBOL 3,6", "8  CURSOR", "9  HILITE BUTTON",
                 "A  HILITE BUTTON BORDER", "B  CHEESE BORDER", "C  CHEESE", "D  FLAG", "E  CAT FACE")


def colour_cursor_at(role):
    return (220, 14 * role + 55)


def sample_cell(i, j):
    """What the colours screen's sample cell (i, j) shows: (kind, framed)."""
    if i in (1, 8):
        return ("flag" if j == 1 else j - 1), i == 8
    if i in (2, 7):
        kind = {1: 8, 2: "cat", 3: "wrong", 4: "query", 8: "cheese"}.get(j, "covered")
        framed = i == 7 and j not in (6, 7)
        return kind, framed
    return "covered", False


def is_colour_screen(shot):
    """Its quit prompts: "Press" at row 21, column 18 and "ESCape" at row 23, column 35."""
    return shot.ink(21, 18) == {4} and shot.ink(23, 35) == {5}


def check_colour_screen(shot, kit, role=6):
    """The whole colours screen; learns the digit and question-mark sprites
    and the glyphs of its texts."""
    fixed = {"covered": BUTTON, "flag": FLAG, "cat": CAT, "wrong": WRONG_MARK, "cheese": CHEESE}
    layout = Layout()
    plain_blocks = {}
    for i in range(1, 9):
        for j in range(1, 9):
            kind, framed = sample_cell(i, j)
            x, y = CELL * i, CELL * j
            block = shot.region(x, y)
            plain = xor(block, CURSOR) if framed else block
            what = "colours screen sample cell (%d, %d) at (%d, %d)" % (i, j, x, y)
            if kind in fixed:
                if plain != fixed[kind]:
                    fail("%s should be the %s sprite%s; it is (un-framed):\n%s\nexpected:\n%s"
                         % (what, kind, " under the frame" if framed else "", show(plain),
                            show(fixed[kind])), shot)
            else:
                problem = digit_problem(plain, kind) if kind != "query" else query_problem(plain)
                if problem:
                    fail("%s should be the %s sprite%s: %s\n%s" % (
                        what, "digit %d" % kind if kind != "query" else "question mark",
                        " under the frame" if framed else "", problem, show(plain)), shot)
            if kind not in fixed:
                other = plain_blocks.setdefault(kind, plain)
                if other != plain:
                    fail("%s: the %s sprite is not the same plain and under the frame" % (what, kind), shot)
            layout.block(x, y, block)
    digits = {n: plain_blocks[n] for n in range(1, 9)}
    if len(set(digits.values())) != 8:
        fail("the eight digit sprites of the colours screen are not all different", shot)
    kit.digits = digits
    kit.query = plain_blocks["query"]

    layout.text(2, 1, "                     Use ", 6).text(2, 26, "UP/DOWN", 12)
    layout.text(2, 33, " to select palette", 6)
    layout.text(3, 1, "                     Use ", 6).text(3, 26, "LEFT/RIGHT", 12)
    layout.text(3, 36, " to change color", 6)
    for k, label in enumerate(COLOUR_LABELS):
        layout.text(k + 5, 29, label, 6)
    layout.text(7, 45, "      Mouse is not available", 12)
    layout.text(8, 45, "           for this menu", 12)
    layout.text(21, 1, "                 Press any other key to quit this screen", 4)
    layout.text(23, 29, "      ESCape to Quit", 5)
    x, y = colour_cursor_at(role)
    layout.free(x, y, x + SPRITE - 1, y + SPRITE - 1)
    layout.verify(shot, "colours screen", kit.glyphs)
    framed = xor(shot.region(x, y), CURSOR)
    if any(a not in (0, 6) for line in framed for a in line) or not any(6 in line for line in framed):
        fail("colours screen: the frame at (%d, %d) should lie over the first character of role %d's label"
             " (attribute 6):\n%s" % (x, y, role, show(shot.region(x, y))), shot)


# --- the board ---------------------------------------------------------------------

class Board:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.left = 304 - 8 * width
        self.top = 159 - 8 * height

    def pixel(self, x, y):
        return (self.left + CELL * x, self.top + CELL * y)

    def centre(self, x, y):
        px, py = self.pixel(x, y)
        return (px + 7, py + 7)

    def cells(self):
        return [(x, y) for y in range(1, self.height + 1) for x in range(1, self.width + 1)]

    def neighbours(self, x, y):
        return [(x + dx, y + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                if (dx or dy) and 1 <= x + dx <= self.width and 1 <= y + dy <= self.height]

    def read(self, shot, kit, skip_rows=()):
        """Every cell's kind and which cell carries the frame; fails on a
        cell that is no sprite of the game. Cells under text rows in
        `skip_rows` (end-of-game messages) read as None."""
        kinds = {}
        framed = []
        for x, y in self.cells():
            px, py = self.pixel(x, y)
            if any((row - 1) * CHAR_H <= py + SPRITE - 1 and py <= row * CHAR_H - 1 for row in skip_rows):
                kinds[(x, y)] = None
                continue
            block = shot.region(px, py)
            kind, is_framed = kit.classify(block)
            if kind is None:
                fail("board cell (%d, %d) at (%d, %d) is none of the game's sprites:\n%s"
                     % (x, y, px, py, show(block)), shot)
            kinds[(x, y)] = kind
            if is_framed:
                framed.append((x, y))
        return kinds, framed

    def layout(self, shot, kit, cursor, expect=None, message_rows=()):
        """The board area (below text row 1) pixel by pixel: every cell a sprite
        as read (or as `expect` says), the cursor frame on `cursor` alone,
        attribute 0 in the gaps and around the board. Text rows in
        `message_rows` are left to other checks."""
        kinds, framed = self.read(shot, kit, message_rows)
        if framed != ([cursor] if cursor else []):
            fail("the cursor frame should be on cell %s alone; framed cells: %s" % (cursor, framed), shot)
        layout = Layout()
        for (x, y), kind in kinds.items():
            if expect and (x, y) in expect and expect[(x, y)] != kind:
                fail("board cell (%d, %d) should be %s, it is %s" % (x, y, expect[(x, y)], kind), shot)
            layout.block(*self.pixel(x, y), shot.region(*self.pixel(x, y)))
        for row in message_rows:
            layout.free(0, (row - 1) * CHAR_H, WIDTH - 1, row * CHAR_H - 1)
        layout.verify(shot, "the %dx%d board" % (self.width, self.height), region=(0, CHAR_H, WIDTH - 1, HEIGHT - 1))
        return kinds

    def check_counts(self, shot, kinds):
        """What a running game's cells must agree on: an open empty cell has no
        covered neighbour left (the flood fill opened them), and a digit n has
        at least n covered or marked neighbours (its cats are among them)."""
        for (x, y), kind in kinds.items():
            near = [kinds[c] for c in self.neighbours(x, y)]
            hidden = sum(1 for k in near if k in ("covered", "flag", "query"))
            if kind in ("open", "cheese") and any(k == "covered" for k in near):
                fail("open empty cell (%d, %d) still has a covered neighbour" % (x, y), shot)
            if isinstance(kind, int) and hidden < kind:
                fail("cell (%d, %d) shows %d but only %d of its neighbours are covered" % (x, y, kind, hidden), shot)


STATUS_PATTERN = re.compile(r"^ {21}CATS = ( ?\d+ ) MARKED = ( ?\d+ )")


def check_status_line(shot, kit, board_cats_max, marks):
    """Text row 1 of a running game, read back and laid out anew from the
    counts it shows; returns the cat count."""
    reading = kit.read(shot, 1)
    match = STATUS_PATTERN.match(reading)
    if not match:
        fail("status line should begin with 'CATS = n  MARKED = m' at column 22; it reads %r" % reading, shot)
    cats = int(match.group(1))
    if not 1 <= cats <= board_cats_max:
        fail("status line shows %d cats, expected 1..%d" % (cats, board_cats_max), shot)
    if int(match.group(2)) != marks:
        fail("status line shows %s marks, expected %d" % (match.group(2).strip(), marks), shot)
    column = 22
    pieces = []
    for text in ("CATS = ", number_text(cats), " MARKED = ", number_text(marks), "  Time = "):
        pieces.append((column, text))
        column += len(text)
    hint_column = next_zone(column)
    pieces.append((hint_column, "     ESCape to Quit"))
    time_match = re.match("[ %s](\\d+) " % UNKNOWN, reading[52:])
    if not time_match:
        fail("status line: no elapsed time at column 53: %r" % reading, shot)
    shown_time = (-1 if reading[52] == UNKNOWN else 1) * int(time_match.group(1))
    pieces.append((53, number_text(shown_time)))
    expected = row_text(*pieces)
    if not kit.fits(reading, expected):
        fail("status line reads\n    %r\n  expected\n    %r" % (reading, expected), shot)
    layout = Layout()
    for column, text in pieces:
        layout.text(1, column, text, 5 if text.endswith("Quit") else 6)
    layout.verify(shot, "status line", region=(0, 0, WIDTH - 1, CHAR_H - 1))
    inked = [c for c in range(1, 81) if shot.ink(1, c)]
    if inked[0] != 22 or inked[-1] != 75:
        fail("status line ink should run from column 22 to 75, it runs from %d to %d" % (inked[0], inked[-1]), shot)
    return cats


WINNER_MESSAGES = (" A Winner!   Just Dumb Luck.", " Were you born Lucky?", " Don't you ever lose?",
                   " A Winner!   Take your luck away.", " A Winner!   So you are good for something!",
                   " Another Winner!  Geez!", " A Winner!   Who cares!", " Again a Winner!",
                   " A Winner every time!")
LOSER_MESSAGES = (" Loser!!  Loser!!  Loser!!", " Another Loser!!", " Lost Again!!  Sheesh!!",
                  " You can't win for losing!!", " Gad!!  What a loser you are!!", " So Sorry, You have lost!",
                  " Lucky in love, unlucky at KOBI!!", " All the world hates a Loser!!",
                  " You're a loser!!  Oh yes you are!!")
PRESS_ANY_KEY = " Press any key to continue"
CONGRATULATIONS = " Congratulations!!  You are the low scorer. "
NAME_PROMPT = " What is your name, please? "


def end_message(shot, kit, messages):
    """The end-of-game message on row 21 (one of `messages`), or None."""
    reading = kit.read(shot, 21, 22, 65)
    for message in messages:
        if kit.fits(reading, message.ljust(44)):
            return message
    return None


def has_end_message(shot, kit):
    """Whether row 22 asks for a key to continue (written over any cells there)."""
    return kit.fits(kit.read(shot, 22, 22, 65), PRESS_ANY_KEY.ljust(44))
