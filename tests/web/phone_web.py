"""The page on phones, played by touch alone: the board framed while a game
is on, zoomed by two fingers and panned by one, the controls beside the
picture, Esc asked twice; checked on what the page paints (its own
screenshot, device pixels), on what lies under the fingers (elementFromPoint)
and on the game's Print Screen. Run by run_web.py."""

import base64
import json
import time

import run_e2e
from kobi_checks import Kit, check_status_line, fail
from kobi_screen import HEIGHT, WIDTH, Shot
from kobi_session import E2EError, wait_for
from run_e2e import check_colour_screen, check_marks, is_menu, menu_layout, note, quiet_settings, read_game
from run_web import CANVAS_PIXELS, FRAMES_SHOWN, TouchGame

# Phones in CSS pixels, upright and held across, at one and three device pixels to a CSS pixel.
UPRIGHT = (390, 844)
ACROSS = (844, 390)
SMALLEST_CELL = {UPRIGHT: 44, ACROSS: 30}  # an easy board's cells, each way, CSS px

# Run in the page on its own screenshot: where runs of a colour begin along
# the row and the column through the middle of the board's fourth row and
# column (the game's pointer sits on the first cell), and the colour's box;
# in device pixels. A covered cell's shadow (its border colour) crosses each
# of these lines once. And how many pixels of that row are of none of the
# game's colours: a picture drawn at the device's pixels has none, one
# enlarged by the browser blends them at every edge.
FACES = """async (png) => {
  const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), c => c.charCodeAt(0))], {type: 'image/png'}));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height), context = canvas.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const w = bitmap.width, h = bitmap.height, data = context.getImageData(0, 0, w, h).data;
  const [r, g, b] = window.kobiLookFor;
  const palette = new Set((window.kobiPalette || []).map(([r, g, b]) => (r << 16) | (g << 8) | b));
  const face = (x, y) => { const i = (y * w + x) * 4; return data[i] === r && data[i + 1] === g && data[i + 2] === b; };
  let left = w, right = -1, top = h, bottom = -1;
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) if (face(x, y)) {
    left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
  }
  const starts = (count, at) => {
    const found = [];
    let run = 0;
    for (let i = 0; i < count; i++) {
      if (at(i)) { if (run++ === 0) found.push(i); } else {
        if (run === 1) found.pop();  // a single pixel: not a shadow
        run = 0;
      }
    }
    return found;
  };
  const y = Math.round(top + (bottom - top) * 7 / 16), x = Math.round(left + (right - left) * 7 / 16);
  let blended = 0;
  if (right >= 0) for (let i = left; i <= right; i++) {
    const o = (y * w + i) * 4;
    if (!palette.has((data[o] << 16) | (data[o + 1] << 8) | data[o + 2])) blended++;
  }
  return {box: [left, top, right + 1, bottom + 1], size: [w, h], blended,
          across: right < 0 ? [] : starts(w, (i) => face(i, y)), down: right < 0 ? [] : starts(h, (i) => face(x, i))};
}"""

# Every control a finger can reach: its box, whether it is what lies under
# its middle, and the boxes of the picture's views.
CONTROLS = """() => {
  const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible' &&
                      Number(getComputedStyle(e).opacity) > 0;
  const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  const controls = [];
  for (const e of document.querySelectorAll('button, a[href], input, select, label')) {
    if (e.tagName === 'INPUT' && !seen(e)) continue;
    const touched = e.tagName === 'INPUT' && e.closest('label') ? e.closest('label') : e;
    if (!seen(touched) || controls.some((c) => c.element === touched)) continue;
    const [l, t, r, b] = box(touched);
    const under = document.elementFromPoint((l + r) / 2, (t + b) / 2);
    controls.push({element: touched, name: touched.id || touched.textContent.trim().slice(0, 24), box: [l, t, r, b],
                   reached: under !== null && touched.contains(under)});
  }
  const views = ['kobi-screen', 'kobi-status'].map((id) => document.getElementById(id)).filter(seen).map(box);
  return {controls: controls.map(({name, box, reached}) => ({name, box, reached})), views,
          page: [innerWidth, innerHeight]};
}"""

# What lies under points spread over the board's and the status line's views.
UNDER_VIEWS = """() => {
  const found = [];
  for (const id of ['kobi-screen', 'kobi-status']) {
    const r = document.getElementById(id).getBoundingClientRect();
    for (let i = 0; i < 5; i++) for (let j = 0; j < 5; j++) {
      const x = r.left + 1 + (r.width - 2) * i / 4, y = r.top + 1 + (r.height - 2) * j / 4;
      const e = document.elementFromPoint(x, y);
      if (!e || e.id !== id) found.push([id, Math.round(x), Math.round(y), e ? e.id || e.tagName : null]);
    }
  }
  return found;
}"""

# Every device pixel of the board's and the status line's views against the
# game's screen (its attributes, base64, and the palette's colours): each
# shows the screen pixel under its middle, by its view's `data-kobi-view`
# (that part of the picture drawn over the whole canvas, smoothing off), or
# black past the picture's edges. A middle exactly on the line between two
# screen pixels may show either. Gives the screen pixels shown in another
# colour (the first 5000; past an edge, the nearest), and how many device
# pixels were compared.
VIEWS_AGAINST_SCREEN = """(screen, palette) => {
  const pixels = Uint8Array.from(atob(screen), (c) => c.charCodeAt(0));
  const wrong = new Map();
  let compared = 0;
  const sources = (d, start, size, count) => {
    const at = start + (d + 0.5) * size / count, nearest = Math.round(at);
    return Math.abs(at - nearest) < 1e-4 ? [nearest - 1, nearest] : [Math.floor(at)];
  };
  for (const id of ['kobi-screen', 'kobi-status']) {
    const canvas = document.getElementById(id);
    if (!canvas.dataset.kobiView) return {unframed: id};
    const [vx, vy, vw, vh] = canvas.dataset.kobiView.split(' ').map(Number);
    const w = canvas.width, h = canvas.height, data = canvas.getContext('2d').getImageData(0, 0, w, h).data;
    const columns = [];
    for (let dx = 0; dx < w; dx++) columns.push(sources(dx, vx, vw, w));
    for (let dy = 0; dy < h; dy++) {
      const rows = sources(dy, vy, vh, h);
      for (let dx = 0; dx < w; dx++) {
        const i = (dy * w + dx) * 4;
        let fits = false;
        for (const sy of rows) for (const sx of columns[dx]) {
          const inside = sx >= 0 && sx < 640 && sy >= 0 && sy < 350;
          const want = inside ? palette[pixels[sy * 640 + sx]] : [0, 0, 0];
          fits = fits || (want[0] === data[i] && want[1] === data[i + 1] && want[2] === data[i + 2]);
        }
        compared++;
        if (!fits && wrong.size < 5000) {
          const sx = Math.min(639, Math.max(0, columns[dx][0])), sy = Math.min(349, Math.max(0, rows[0]));
          wrong.set(sy * 640 + sx, [sx, sy]);
        }
      }
    }
  }
  return {compared, wrong: Array.from(wrong.values())};
}"""

VIEW = """() => { const c = document.getElementById('kobi-screen'), r = c.getBoundingClientRect();
  return {view: c.dataset.kobiView ? c.dataset.kobiView.split(' ').map(Number) : null,
          box: [r.left, r.top, r.width, r.height], status: document.getElementById('kobi-status').getBoundingClientRect().toJSON(),
          framed: document.body.classList.contains('kobi-framed')}; }"""


class PhoneGame(TouchGame):
    """A phone that zooms and pans: a tap on a cell out of view first drags
    the board until the cell is in view."""

    def view(self):
        return self.evaluate(VIEW)

    def gesture(self, frames, pause=16):
        self.bridge.call("gesture", id=self.id, frames=[[list(p) for p in frame] for frame in frames], pause=pause)

    def drag(self, start, end, steps=8):
        (x0, y0), (x1, y1) = start, end
        self.gesture([[(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)] for i in range(steps + 1)])

    def pinch(self, centre, gap_from, gap_to, steps=10):
        x, y = centre
        self.gesture([[(x - g / 2, y), (x + g / 2, y)]
                      for g in (gap_from + (gap_to - gap_from) * i / steps for i in range(steps + 1))])

    def faces(self, colour, palette=()):
        self.evaluate("() => { window.kobiLookFor = %r; window.kobiPalette = %r; return true; }"
                      % (list(colour), [list(c) for c in palette]))
        return self.bridge.call("pageShot", id=self.id, look=FACES)["value"]

    def click(self, sx, sy, button=1):
        if self.view()["framed"]:
            self.bring_into_view(sx, sy, 12)
        return super().click(sx, sy, button)

    def bring_into_view(self, sx, sy, margin=0):
        """Drags the board until screen pixel (sx, sy) shows in the board's view."""
        for _ in range(30):
            x, y = self.window_point(sx, sy)
            bx, by, bw, bh = self.view()["box"]
            if bx + margin <= x <= bx + bw - margin and by + margin <= y <= by + bh - margin:
                return
            cx, cy = bx + bw / 2, by + bh / 2
            dx = max(-bw / 3, min(bw / 3, cx - x))
            dy = max(-bh / 3, min(bh / 3, cy - y))
            self.drag((cx - dx / 2, cy - dy / 2), (cx + dx / 2, cy + dy / 2))
        fail("screen pixel (%d, %d) could not be panned into view: %r" % (sx, sy, self.view()))

    def screen_pixel_at(self, x, y):
        rx, ry, rw, rh = self.picture_rect()
        return ((x - rx) * 640 / rw, (y - ry) * 350 / rh)


def start_phone(suite, name, size, scale, insets=None):
    """A visit on a phone, at its menu, the font learnt; `insets`: the
    screen's unsafe edges (a notch, a home bar), as the browser tells the
    page, and the controls checked on the colours screen."""
    game = suite.start(name, quiet_settings, scale=scale, mobile=True, viewport=size, kind=PhoneGame)
    if insets:
        game.bridge.call("cdp", id=game.id, method="Emulation.setSafeAreaInsetsOverride", params={"insets": insets})
    kit = Kit()
    # The title's "any key" and the menu, then the colours screen (the font's
    # glyphs) left by the key strip's Enter: touch alone.
    # (In a corner that is no menu item: a tap that comes late must not choose one.)
    deadline = time.monotonic() + 15
    while True:
        game.tap_at(630, 340)
        try:
            menu = game.shot_until("the menu after a tap on the title", is_menu, timeout=2)
            break
        except run_e2e.E2EError:
            if time.monotonic() > deadline:
                raise
    menu_layout(1, False).verify(menu, "main menu", kit.glyphs)
    run_e2e.click_menu_item(game, 6)
    colours = game.shot_until("the colours screen", run_e2e.is_colour_screen)
    check_colour_screen(colours, kit)
    if insets:
        check_controls(game, "%d x %d, the colours screen" % size, insets)
    tap_key(game, "Enter")
    game.shot_until("the menu after the colours screen", is_menu)
    return game, kit


def tap_key(game, key):
    box = game.evaluate("() => { const b = document.querySelector('#kobi-keys [data-key=%s]');"
                        " const r = b.getBoundingClientRect(); return r.width ? [r.left + r.width / 2, r.top + r.height / 2] : null; }"
                        % key)
    if box is None:
        fail("the key strip offers no %s here" % key)
    game.touch([box], 60)


def check_controls(game, what, insets):
    """Every control at least 44 x 44, inside the screen's safe area, under
    the finger that touches it, and clear of the picture's views, which lie
    inside the safe area too."""
    seen = game.evaluate(CONTROLS)
    width, height = seen["page"]
    safe = (insets["left"], insets["top"], width - insets["right"], height - insets["bottom"])
    inside = lambda l, t, r, b: l >= safe[0] - 0.5 and t >= safe[1] - 0.5 and r <= safe[2] + 0.5 and b <= safe[3] + 0.5
    for view in seen["views"]:
        if not inside(*view):
            fail("%s: the picture's view %r lies outside the safe area %r" % (what, view, safe))
    for control in seen["controls"]:
        l, t, r, b = control["box"]
        if r - l < 44 - 0.01 or b - t < 44 - 0.01:
            fail("%s: %r is %.0f x %.0f CSS px, smaller than 44 x 44" % (what, control["name"], r - l, b - t))
        if not inside(l, t, r, b):
            fail("%s: %r lies partly outside the safe area %r: %r" % (what, control["name"], safe, control["box"]))
        if not control["reached"]:
            fail("%s: a finger on %r meets something else" % (what, control["name"]))
        for vl, vt, vr, vb in seen["views"]:
            if l < vr and r > vl and t < vb and b > vt:
                fail("%s: %r lies over the picture (%r)" % (what, control["name"], (vl, vt, vr, vb)))
    return len(seen["controls"])


def check_framed_views(game, shot, kit, what, marks, most_cats=run_e2e.DIFFICULTIES[1][2]):
    """While the board is framed, every device pixel of the board's and the
    status line's views shows the game's screen, but for the game's pointer
    (which the screenshot leaves out: one 16 x 16 patch at most); a clock
    that ticks between the two gets a second and a third look. Where the
    status line's view gives each screen pixel a device pixel or more, the
    status line read off the page says the cats and the marks."""
    for attempt in range(3):
        game.evaluate(FRAMES_SHOWN)
        seen = game.evaluate("() => (%s)(%s, %s)" % (VIEWS_AGAINST_SCREEN, json.dumps(base64.b64encode(shot.pixels).decode()),
                                                     json.dumps([list(c) for c in shot.palette])))
        if "unframed" in seen:
            fail("%s: the board should be framed, but %s shows no part of the picture" % (what, seen["unframed"]))
        xs, ys = [x for x, _ in seen["wrong"]], [y for _, y in seen["wrong"]]
        if not xs or (max(xs) - min(xs) < 16 and max(ys) - min(ys) < 16):
            break
        if attempt == 2:
            fail("%s: the framed views differ from the game's screen at %d screen pixels (%d device pixels"
                 " compared), from (%d, %d) to (%d, %d), such as %r"
                 % (what, len(xs), seen["compared"], min(xs), min(ys), max(xs), max(ys), seen["wrong"][:8]), shot)
        shot = game.shot()
    status = game.evaluate("() => { const c = document.getElementById('kobi-status'), v = c.dataset.kobiView.split(' ');"
                           " return c.width >= Number(v[2]) && c.height >= Number(v[3]); }")
    if status:
        try:
            check_status_line(views_shot(game, shot), kit, most_cats, marks)
        except E2EError as error:
            fail("%s: read off the framed views, the %s" % (what, error))
    return seen["compared"], status


def views_shot(game, shot):
    """The screen as the framed views show it, each pixel's colour taken back
    to its attribute (the lowest of the palette's with that colour); what
    no view shows is the background."""
    canvas = base64.b64decode(game.evaluate(CANVAS_PIXELS))
    attribute = {}
    for index, colour in reversed(list(enumerate(shot.palette))):
        attribute[tuple(colour)] = index
    pixels = bytearray(WIDTH * HEIGHT)
    for i in range(WIDTH * HEIGHT):
        if canvas[4 * i + 3]:
            pixels[i] = attribute.get(tuple(canvas[4 * i:4 * i + 3]), 0xff)
    seen = Shot.__new__(Shot)
    seen.path, seen.pixels, seen.palette = "%s, as the page's views show it" % shot.path, bytes(pixels), shot.palette
    return seen


def period(starts):
    steps = sorted(b - a for a, b in zip(starts, starts[1:]))
    return steps[len(steps) // 2] if steps else 0


def all_covered(game, board, kit, what):
    shot = game.shot_until(what, run_e2e.is_board)
    kinds = read_game(shot, board, kit, (1, 1))
    opened = [cell for cell, kind in kinds.items() if kind != "covered"]
    if opened or not check_marks(shot, kit, 0):
        fail("%s: no cell should be uncovered or marked, but %r are" % (what, opened), shot)
    return shot


def scenario_phone_board(suite):
    """On each phone, upright and across, at 1 and 3 device pixels to a CSS
    pixel: the easy board framed whole with big cells (measured on the
    page's screenshot), the status line in view above it, the picture under
    the fingers there, the controls big, beside the picture and reachable;
    a pinch zooms about the fingers and a drag pans, neither opening or
    marking a cell; a long press on the zoomed, panned board marks the cell
    under the finger; the phone turned during a game; Esc by the key strip
    asks once more."""
    no_insets = dict(top=0, left=0, right=0, bottom=0)
    for size, scale, insets in [(UPRIGHT, 3, dict(top=47, left=0, right=0, bottom=34)), (ACROSS, 1, no_insets),
                                (UPRIGHT, 1, no_insets), (ACROSS, 3, dict(top=0, left=47, right=47, bottom=21))]:
        label = "%d x %d at %d" % (size[0], size[1], scale)
        game, kit = start_phone(suite, "phone-board", size, scale, insets)
        if any(insets.values()):
            label += " with unsafe edges"
        board = run_e2e.Board(8, 8)
        check_controls(game, "%s, the menu" % label, insets)
        run_e2e.click_menu_item(game, 1)
        shot = all_covered(game, board, kit, "an easy board")
        wait_for("the board framed", lambda: game.view()["framed"], 5)
        face = shot.palette[2]  # the cells' shadows
        faces = game.faces(face, shot.palette)
        if faces["blended"]:
            fail("%s: the board should be drawn at the device's pixels, not enlarged by the browser: %d pixels"
                 " of one row blend the game's colours" % (label, faces["blended"]))
        across, down = period(faces["across"]) / scale, period(faces["down"]) / scale
        if len(faces["across"]) != 8 or len(faces["down"]) != 8:
            fail("%s: the whole easy board should be in view, 8 cells each way: %r" % (label, faces))
        l, t, r, b = faces["box"]
        if l < 0 or t < 0 or r > faces["size"][0] or b > faces["size"][1]:
            fail("%s: the board lies partly off the page: %r" % (label, faces))
        if min(across, down) < SMALLEST_CELL[size]:
            fail("%s: an easy board's cell is %.1f x %.1f CSS px, smaller than %d" % (label, across, down, SMALLEST_CELL[size]))
        # The status line: the game's red ESCape to Quit, in the page's paint, above the board and in view.
        view = game.view()
        status = view["status"]
        red = game.faces(shot.palette[5])["box"]
        if not (status["top"] >= 0 and status["bottom"] <= view["box"][1] + 0.5 and red[2] > red[0]
                and status["top"] * scale - 1 <= red[1] and red[3] <= status["bottom"] * scale + 1
                and red[3] <= t):
            fail("%s: the status line should show the game's ESCape to Quit in view above the board:"
                 " status %r, red %r, board top %d" % (label, status, red, t))
        missed = game.evaluate(UNDER_VIEWS)
        if missed:
            fail("%s: over the picture's views the page has something else: %r" % (label, missed[:5]))
        count = check_controls(game, "%s, a game" % label, insets)
        compared, read = check_framed_views(game, shot, kit, label, 0)
        note("phone %s: the easy board whole in view, cells %.1f x %.1f CSS px, the status line above it,"
             " %d controls of 44 x 44 or more beside the picture" % (label, across, down, count))
        note("phone %s: the framed views show the game's screen at all %d device pixels%s"
             % (label, compared, ", the status line read off them" if read else ""))
        if scale == 3:
            zoom_and_pan(game, board, kit, label, face, across)
        elif size == UPRIGHT:
            turned(game, board, kit, face)
        guarded_escape(game, label)
        game.remove()


def zoom_and_pan(game, board, kit, label, face, cell_before):
    bx, by, bw, bh = game.view()["box"]
    # Off the middle, so that the board can stay where the fingers hold it.
    centre = (bx + bw * 0.4, by + bh * 0.45)
    held = game.screen_pixel_at(*centre)
    game.pinch(centre, 60, 60 * 2)
    faces = game.faces(face)
    grown = period(faces["across"]) / 3
    if not min(1.6 * cell_before, 60) < grown <= 64 * 1.05:
        fail("%s: two fingers spread to twice their gap should zoom the cells from %.1f to about twice,"
             " up to 64 CSS px: %.1f" % (label, cell_before, grown))
    # Held, unless the board would leave a gap at a side of its box, or is
    # smaller than its box that way (it stays in the middle then).
    still = game.screen_pixel_at(*centre)
    view = game.view()["view"]
    first = board.pixel(1, 1)
    held_along = [first[i] + 0.01 < view[i] and view[i] + view[2 + i] < first[i] + 16 * 8 - 0.01 for i in (0, 1)]
    if any(held_along[i] and abs(still[i] - held[i]) > 2 for i in (0, 1)):
        fail("%s: the place between the fingers should stay under them as they zoom: screen pixel %r, then %r"
             % (label, held, still))
    all_covered(game, board, kit, "%s: the board after a pinch" % label)
    view_before = game.view()["view"]
    game.drag((centre[0] + 60, centre[1] + 40), (centre[0] - 60, centre[1] - 40))
    view_after = game.view()["view"]
    pans = [view_after[i] > view_before[i] for i in (0, 1) if view_before[2 + i] < 16 * 8]
    if not pans or not all(pans):
        fail("%s: a drag up and to the left should move the board with the finger: %r, then %r"
             % (label, view_before, view_after))
    all_covered(game, board, kit, "%s: the board after a drag" % label)
    # A long press on the zoomed, panned board marks the cell under the finger.
    game.click(*board.centre(7, 6), button=3)
    shot = game.shot_until("a flag on (7, 6) on the zoomed board", lambda s: run_e2e.is_board(s) and check_marks(s, kit, 1))
    read_game(shot, board, kit, (7, 6), {(7, 6): "flag"})
    # Two fingers that land and barely move are still a right click, zoomed too.
    game.bring_into_view(*board.centre(6, 5), 12)
    x, y = game.window_point(*board.centre(6, 5))
    game.gesture([[(x, y), (x + 40, y + 10)], [(x + 3, y + 2), (x + 43, y + 7)], [(x + 4, y + 3), (x + 45, y + 12)]], 40)
    shot = game.shot_until("a flag on (6, 5) by two fingers that barely moved",
                           lambda s: run_e2e.is_board(s) and check_marks(s, kit, 2))
    read_game(shot, board, kit, (6, 5), {(7, 6): "flag", (6, 5): "flag"})
    check_framed_views(game, shot, kit, "%s: the zoomed, panned board with two flags" % label, 2)
    note("phone %s: two fingers spread zoom the cells to %.1f CSS px, a drag pans the board, neither opens"
         " or marks a cell; a long press and a two-finger tap on the zoomed, panned board flag the cells under"
         " the finger" % (label, grown))


def turned(game, board, kit, face):
    """The phone turned during a game: the board framed anew, whole, for the new shape."""
    upright = game.view()["box"]
    game.bridge.call("viewport", id=game.id, width=ACROSS[0], height=ACROSS[1])
    game.viewport = ACROSS
    wait_for("the board framed held across", lambda: game.view()["box"][2] > upright[2], 5)
    game.evaluate(FRAMES_SHOWN)
    faces = game.faces(face)
    across, down = period(faces["across"]), period(faces["down"])
    if len(faces["across"]) != 8 or len(faces["down"]) != 8 or min(across, down) < SMALLEST_CELL[ACROSS]:
        fail("turned during a game, the easy board should be framed whole with cells of %d CSS px or more: %r"
             % (SMALLEST_CELL[ACROSS], faces))
    shot = all_covered(game, board, kit, "the board after the phone was turned")
    check_framed_views(game, shot, kit, "the phone turned during a game", 0)
    game.bridge.call("viewport", id=game.id, width=UPRIGHT[0], height=UPRIGHT[1])
    game.viewport = UPRIGHT
    wait_for("the board framed upright again", lambda: game.view()["box"][2] < upright[2] + 1, 5)
    note("phone: turned during a game, the easy board is framed whole again, cells %.1f x %.1f CSS px" % (across, down))


def guarded_escape(game, label):
    tap_key(game, "Escape")
    time.sleep(0.6)
    asking = game.evaluate("() => document.querySelector('#kobi-keys [data-key=Escape]').textContent")
    if game.exit_status() is not None or not run_e2e.is_board(game.shot()):
        fail("%s: one tap on the strip's Esc should only ask, not end the game" % label)
    if "?" not in asking:
        fail("%s: the strip's Esc should ask once more after one tap, not say %r" % (label, asking))
    status = game.view()["status"]
    game.touch([(status["x"] + status["width"] / 2, status["y"] + status["height"] / 2)], 60)  # elsewhere: the question goes
    wait_for("the strip's Esc to stop asking",
             lambda: game.evaluate("() => document.querySelector('#kobi-keys [data-key=Escape]').textContent") == "Esc", 1.5)
    tap_key(game, "Escape")
    time.sleep(0.3)
    if game.exit_status() is not None:
        fail("%s: a tap on Esc after the question went should ask again" % label)
    tap_key(game, "Escape")
    if game.wait_exit() != 0:
        fail("%s: Esc tapped twice should end KOBI with status 0" % label)
    note("phone %s: the strip's Esc asks once more, a touch elsewhere takes the question back, two taps end KOBI"
         % label)


def zoom_to_reach(game, board, face, what):
    """Two fingers zoom the board until its cells are 40 CSS px or more
    (at one device pixel to a CSS pixel), and one pans it to every corner."""
    bx, by, bw, bh = game.view()["box"]
    game.pinch((bx + bw / 2, by + bh / 2), 40, 40 * 3)
    cell = period(game.faces(face)["across"])
    if cell < 40:
        fail("%s should zoom to cells of 40 CSS px or more, not %.1f" % (what, cell))
    last = (board.width, board.height)
    for corner in [last, (1, last[1]), (last[0], 1), (1, 1)]:
        game.bring_into_view(*board.centre(*corner))
    return cell


def scenario_phone_hard(suite):
    """A medium board zoomed and panned to every corner, and a hard game won
    by taps, on a phone held across: zoomed until its cells are 40 CSS px
    or more, panned to every corner, each cell tapped where the page shows
    it."""
    game, kit = start_phone(suite, "phone-hard", ACROSS, 1)
    medium = run_e2e.Board(16, 16)
    run_e2e.click_menu_item(game, 2)
    shot = all_covered(game, medium, kit, "a medium board")
    wait_for("the board framed", lambda: game.view()["framed"], 5)
    cell = zoom_to_reach(game, medium, shot.palette[2], "a medium board")
    all_covered(game, medium, kit, "the medium board zoomed and panned to its corners")
    note("phone: a medium board zoomed to %.0f CSS px cells and panned to its four corners, no cell opened" % cell)
    # Esc, asked twice, then Play again: the title and the menu, by touch.
    tap_key(game, "Escape")
    tap_key(game, "Escape")
    game.wait_exit()
    game.tap_element("kobi-play-again")
    wait_for("the game again", lambda: game.exit_status() is None, 5)
    game.tap_at(630, 340)
    game.shot_until("the menu after Play again", is_menu, timeout=10)
    board = run_e2e.Board(32, 16)
    deadline = time.monotonic() + 900  # a hard board is won about one game in three
    games = 0
    while True:
        games += 1
        run_e2e.click_menu_item(game, 3)
        shot = all_covered(game, board, kit, "a hard board")
        wait_for("the board framed", lambda: game.view()["framed"], 5)
        cell = zoom_to_reach(game, board, shot.palette[2], "a hard board")
        total = run_e2e.check_status_line(shot, kit, 99, 0)
        won, shot, _ = run_e2e.play_to_end(game, board, kit, shot, total)
        # The end's messages lie below the board: the whole picture shows them.
        wait_for("the whole picture at the game's end", lambda: not game.view()["framed"], 5)
        if won:
            break
        if time.monotonic() > deadline:
            fail("no hard game won by taps in %d tries" % games, shot)
        game.tap_at(320, 175)
        game.shot_until("the menu after a lost game", is_menu)
    note("phone: a hard game won by taps on a board zoomed to %.0f CSS px cells and panned (game %d)" % (cell, games))
    game.remove()


PHONE_SCENARIOS = {
    "phone-board": scenario_phone_board,
    "phone-hard": scenario_phone_hard,
}
