#!/usr/bin/env python3
"""The KOBI web page as an installed app, in headless Chromium: offline play,
a new build taking over, the installability check and the page on a phone.

Uses run_web.py's browser bridge and page driver, and the desktop suite's
scenarios and checks, on a site server that can be taken away and can
switch to another build. Every screen is checked on the canvas's pixels.

    run_app.py --site build/web/site [scenario ...]
"""

import base64
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

sys.dont_write_bytecode = True
HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE.parent / "e2e"))
sys.path.insert(0, str(HERE))

import run_e2e  # noqa: E402
import run_web  # noqa: E402  the bridge and the page driver
from kobi_checks import Kit, fail  # noqa: E402
from kobi_session import E2EError, run_from_command_line, settings_lines, wait_for  # noqa: E402
from run_e2e import (Board, check_low_scores, check_status_line, click_menu_item, is_board, is_low_scores,  # noqa: E402
                     is_menu, learn_menu_and_colours, note, play_to_end, quiet_settings, to_menu)
from run_web import SETTINGS_PATH, SHIPPED_SETTINGS_PATH, WebGame  # noqa: E402

WORKER = "service-worker.js"
# The build a page's service worker keeps, and whether it controls the page.
WORKER_STATE = """async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  const names = (await caches.keys()).filter((name) => name.startsWith('kobi-'));
  return {controlled: navigator.serviceWorker.controller !== null,
          active: !!(registration && registration.active && registration.active.state === 'activated'),
          waiting: !!(registration && registration.waiting), installing: !!(registration && registration.installing),
          screen: document.body.dataset.kobiScreen, caches: names};
}"""
# The worker's first line as a browser without static routes would run it:
# InstallEvent.addRoutes hidden, so that every file of the build goes
# through the worker's fetch handler. (A browser where the property cannot be
# replaced throws here, and the worker never installs.)
NO_ROUTES = (b"if (self.InstallEvent) Object.defineProperty(InstallEvent.prototype, 'addRoutes',"
             b" {value: undefined});\n")


class AppSite:
    """A site server on 127.0.0.1 that serves one build at a time, can switch
    to another and can go away (every connection closed unanswered). With
    no_routes it serves the worker as for a browser without static routes,
    and nothing for the browser's HTTP cache, so that whatever the worker
    leaves to the network reaches this server; asked lists every path."""

    def __init__(self, directory):
        self.directory = Path(directory)
        self.down = False
        self.no_routes = False
        self.asked = []
        self.asked_while_down = []
        site = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                                  **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json"})

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(site.directory), **kwargs)

            def handle_one_request(self):
                if site.down:
                    line = self.rfile.readline(65537).decode("latin-1").split()
                    site.asked_while_down.append(line[1] if len(line) > 1 else "?")
                    self.close_connection = True
                    return
                super().handle_one_request()

            def do_GET(self):
                site.asked.append(self.path)
                if site.no_routes and self.path == "/" + WORKER:
                    worker = NO_ROUTES + (site.directory / WORKER).read_bytes()
                    self.send_response(200)
                    self.send_header("Content-Type", "text/javascript")
                    self.send_header("Content-Length", str(len(worker)))
                    self.end_headers()
                    self.wfile.write(worker)
                    return
                super().do_GET()

            def end_headers(self):
                if site.no_routes:
                    self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()


def build_of(site_dir):
    """The build named in a site's service worker."""
    match = re.search(r"const BUILD = '([0-9a-f]+)';", (Path(site_dir) / WORKER).read_text())
    if not match:
        raise E2EError("%s names no build" % (Path(site_dir) / WORKER))
    return match.group(1)


def kept_files(site_dir):
    """The files a site's service worker keeps, as the site names them."""
    worker = (Path(site_dir) / WORKER).read_text()
    return ["index.html" if name == "./" else name for name in re.findall(r"'([^']+)': '[0-9a-f]{64}'", worker)]


def later_build(site_dir, into, mark):
    """A second site built from the first with a changed page and script,
    its service worker written as the build writes it."""
    shutil.copytree(site_dir, into)
    files = kept_files(site_dir)
    with open(into / "index.html", "a", encoding="utf-8") as page:
        page.write("<!-- %s -->\n" % mark)
    with open(into / "kobi.js", "a", encoding="utf-8") as script:
        script.write("\n// %s\n" % mark)
    subprocess.run(["cmake", "-DSITE=%s" % into, "-DTEMPLATE=%s" % (ROOT / "web" / "service_worker.js"),
                    "-DFILES=%s" % ";".join(files), "-P", str(ROOT / "web" / "make_service_worker.cmake")], check=True)
    if build_of(into) == build_of(site_dir):
        raise E2EError("the later build has the first one's name %s" % build_of(site_dir))
    # Made later, as far as the server's dates (whole seconds) tell.
    later = max(path.stat().st_mtime for path in Path(site_dir).iterdir()) + 2
    for name in ("index.html", "kobi.js", WORKER):
        os.utime(into / name, (later, later))
    return into


class AppSuite(run_web.WebSuite):
    """run_web's suite on an AppSite, each game a visit that has been made
    once online so that its service worker keeps the build."""

    def __init__(self, site, keep):
        super().__init__(site, keep)
        self.site.close()
        self.site_dir = Path(site)
        self.site = AppSite(site)
        self.offline = False

    def start(self, name, edit=None, scale=1, **options):
        if options:
            raise E2EError("the web page has no %s" % ", ".join(options))
        game = WebGame(self.bridge, self.site, self.shots, "%s-%d" % (name, len(self.games) + 1), None, scale)
        self.games.append(game)
        kept = first_visit_kept(game)
        if self.offline:
            take_network_away(game, self.site)
            game.reload()
        if edit:
            lines = settings_lines(game.page_file(SETTINGS_PATH if game.evaluate(
                "() => Module.kobiFile(%r) !== null" % SETTINGS_PATH) else SHIPPED_SETTINGS_PATH))
            edit(lines)
            game.store_settings(lines)
            game.reload()
        game.build = kept
        return game


def worker_state(game):
    return game.evaluate(WORKER_STATE)


def wait_until_kept(game, build=None, timeout=20):
    """Until the page is under a service worker that keeps one build (the
    one named, when one is) and no other; gives that build."""
    last = {}

    def kept():
        state = last["state"] = worker_state(game)
        if not (state["controlled"] and state["active"] and len(state["caches"]) == 1):
            return None
        name = state["caches"][0][len("kobi-"):]
        return name if build in (None, name) else None
    try:
        return wait_for("the service worker to keep build %s" % (build or "of the page"), kept, timeout)
    except E2EError as error:
        raise E2EError("%s; last %r; console: %s" % (error, last.get("state"), game.stderr_text())) from None


def first_visit_kept(game):
    """Until a first visit's service worker keeps the build and the page is
    under it; gives that build. Chromium now and then leaves the first page
    unclaimed by its new worker (the claim never comes, about one visit in
    ten here, with the static routes or without): the page is then visited
    again, as it would be under the worker."""
    def in_cache():
        state = worker_state(game)
        return state["active"] and len(state["caches"]) == 1
    wait_for("the service worker to keep the build", in_cache, 20)
    if not worker_state(game)["controlled"]:
        game.reload()
    return wait_until_kept(game)


def take_network_away(game, site):
    """The DevTools protocol's offline emulation on the page, and the site's
    server answering nothing."""
    game.bridge.call("cdp", id=game.id, method="Network.enable")
    game.bridge.call("cdp", id=game.id, method="Network.emulateNetworkConditions",
                     params=dict(offline=True, latency=0, downloadThroughput=-1, uploadThroughput=-1))
    site.down = True


def check_nothing_fetched(site, what):
    """Offline, only the browser's own look for a new worker may reach for the server."""
    fetched = [path for path in site.asked_while_down if path.lstrip("/") != WORKER]
    if fetched:
        fail("%s: the page fetched %s from the network" % (what, ", ".join(sorted(set(fetched)))))


def check_title(game, what):
    """The title's picture, on the screen and on the canvas (which, as the
    title animates, is not compared pixel by pixel with a screenshot)."""
    shot = game.shot_until("the title's picture (%s)" % what, lambda s: len(set(s.pixels)) >= 4, canvas=False)
    if is_menu(shot):
        fail("%s: the page should open on the title, not the menu" % what, shot)
    game.evaluate(run_web.FRAMES_SHOWN)
    canvas = base64.b64decode(game.evaluate(run_web.CANVAS_PIXELS))
    colours = {canvas[i:i + 3] for i in range(0, len(canvas), 4)}  # red, green, blue and whether shown
    if len(colours) < 4:
        fail("%s: the canvas should show the title's picture, not %d colour(s)" % (what, len(colours)), shot)
    return shot


def start_easy_game(game, kit):
    click_menu_item(game, 1)
    shot = game.shot_until("a new easy board", is_board)
    return shot, check_status_line(shot, kit, 10, 0)


# --- the scenarios -----------------------------------------------------------

def scenario_offline(suite):
    """Visited once, then without the network: the title, a whole won game,
    its best time and name, and a later visit still offline that shows them."""
    suite.offline = True
    try:
        run_e2e.scenario_low_score(suite)
    finally:
        suite.offline = False
    game = suite.games[-1]
    check_nothing_fetched(suite.site, "a visit and a game offline")
    saved = settings_lines(game.settings)
    score = int(saved[0])
    game.reload()
    check_title(game, "a second visit offline")
    kit = Kit()
    learn_menu_and_colours(game, kit)
    click_menu_item(game, 5)
    low = game.shot_until("the low scores screen offline", is_low_scores)
    check_low_scores(low, kit, [score, 9999, 9999], ["Lea", "", ""], "low scores on a later visit offline")
    check_nothing_fetched(suite.site, "a later visit offline")
    note("offline: the title, an easy game won in %d s and the name Lea, all without the network, and kept for"
         " the next visit offline" % score)
    suite.site.down = False
    game.remove()
    offline_without_routes(suite)


def offline_without_routes(suite):
    """In a browser without static routes every file of the build goes
    through the worker's fetch handler: a reload with the network there is
    answered from the cache, the server asked for none of the build's files;
    a reload offline shows the title and plays."""
    site = suite.site
    build = {"/" if name == "index.html" else "/" + name for name in kept_files(suite.site_dir)}
    site.no_routes = True
    try:
        game = WebGame(suite.bridge, site, suite.shots, "offline-no-routes-%d" % (len(suite.games) + 1), quiet_settings)
        suite.games.append(game)
        first_visit_kept(game)
        del site.asked[:]
        game.reload()
        wait_until_kept(game)
        check_title(game, "a reload through the worker's fetch handler")
        fetched = sorted(set(site.asked) & build)
        if fetched:
            fail("with the build kept, the worker should answer from its cache, not the network: the server was"
                 " asked for %s" % ", ".join(fetched))
        del site.asked_while_down[:]
        take_network_away(game, site)
        game.reload()
        check_title(game, "a reload offline through the worker's fetch handler")
        kit = Kit()
        learn_menu_and_colours(game, kit)
        start_easy_game(game, kit)
        check_nothing_fetched(site, "a reload offline through the worker's fetch handler")
    finally:
        site.no_routes = site.down = False
    note("offline: without static routes, the worker's fetch handler answered a reload from its cache (%d files"
         " of the build kept, none asked of the server), and offline the title and a new game" % len(build))
    game.remove()


def scenario_update(suite):
    """A new build published while a game runs: the game goes on to its end,
    the build is fetched when the menu comes back, takes over, and the next
    visit plays it. A build published during a game, found by another visit,
    takes over without cutting that game off either."""
    scratch = Path(tempfile.mkdtemp(prefix="kobi-builds-", dir=suite.shots))
    second = later_build(suite.site_dir, scratch / "second", "the second build")
    third = later_build(second, scratch / "third", "the third build")
    game = suite.start("update", quiet_settings)
    if game.build != build_of(suite.site_dir):
        fail("the first visit should keep build %s, not %s" % (build_of(suite.site_dir), game.build))
    game.evaluate("() => { window.kobiSameVisit = true; return true; }")
    kit = Kit()
    learn_menu_and_colours(game, kit)
    board = Board(8, 8)
    shot, cats = start_easy_game(game, kit)

    suite.site.directory = second
    won, shot, _ = play_to_end(game, board, kit, shot, cats)
    if won:
        game.shot_until("the name prompt", lambda s: kit.fits(kit.read(s, 20, 22, 49), run_e2e.NAME_PROMPT))
        game.keys("Return")
        game.shot_until("the winner message", lambda s: run_e2e.has_end_message(s, kit))
    game.keys("Return")
    game.shot_until("the menu after the game", is_menu)
    wait_until_kept(game, build_of(second))
    # Still the same visit of the first build, and it plays on.
    shot, cats = start_easy_game(game, kit)
    play_to_end(game, board, kit, shot, cats)
    if not game.evaluate("() => window.kobiSameVisit === true"):
        fail("the page reloaded itself when the new build took over")
    note("update: a build published during a game left it to its end (%s), was fetched at the menu, took over,"
         " and the same visit played another game to its end" % ("won" if won else "lost"))

    game.reload()
    check_title(game, "the next visit")
    if "the second build" not in game.evaluate("() => new XMLSerializer().serializeToString(document)"):
        fail("the next visit should play the second build")
    to_menu(game)
    shot, cats = start_easy_game(game, kit)
    note("update: the next visit played the second build %s, its title and a game" % build_of(second))

    # Another visit, in a tab beside the game, finds the third build.
    game.evaluate("() => { window.kobiSameVisit = true; return true; }")
    suite.site.directory = third
    beside = "%s-beside" % game.id
    game.bridge.call("visitBeside", id=beside, beside=game.id, url=suite.site.url)
    wait_until_kept(game, build_of(third))
    game.bridge.call("front", id=game.id)
    game.evaluate(run_web.FRAMES_SHOWN)
    won, shot, _ = play_to_end(game, board, kit, shot, cats)
    if not game.evaluate("() => window.kobiSameVisit === true"):
        fail("the game was cut off when the third build took over")
    game.bridge.call("closeTab", id=beside)
    game.reload()
    check_title(game, "the visit after the third build")
    if "the third build" not in game.evaluate("() => new XMLSerializer().serializeToString(document)"):
        fail("the next visit should play the third build")
    note("update: the third build, found by another tab during a game, took over and the game played on to its"
         " end (%s); the next visit played it" % ("won" if won else "lost"))
    game.remove()


def scenario_install(suite):
    """Chromium finds the page installable, with the manifest's name,
    display, orientation and icons."""
    game = ProfileGame(suite.bridge, suite.site, suite.shots, "install-%d" % (len(suite.games) + 1))
    suite.games.append(game)
    first_visit_kept(game)
    errors = game.bridge.call("cdp", id=game.id, method="Page.getInstallabilityErrors")["value"]
    if errors.get("installabilityErrors") != []:
        fail("Chromium should find the page installable: %r" % errors)
    manifest = game.bridge.call("cdp", id=game.id, method="Page.getAppManifest")["value"]
    if manifest.get("errors"):
        fail("the manifest has errors: %r" % manifest["errors"])
    parsed = manifest.get("manifest") or {}
    wanted = {"name": "KOBI", "display": "fullscreen", "orientation": "landscape"}
    # The protocol names its own enumerations (kFullscreen, LANDSCAPE).
    found = {key: re.sub(r"^k(?=[A-Z])", "", str(parsed.get(key))).lower() for key in wanted}
    found["name"] = parsed.get("name")
    if parsed and found != wanted:
        fail("the manifest should say %r, not %r" % (wanted, found))
    note("install: no installability errors; the manifest names KOBI, fullscreen, landscape")
    game.remove()


class ProfileGame(WebGame):
    """A visit in a browser of its own, on an ordinary profile."""

    def __init__(self, bridge, site, shots, name):
        self.bridge, self.site, self.shots, self.name, self.id = bridge, site, shots, name, name
        self.viewport = run_web.VIEWPORT
        self.shots_taken = 0
        self.status = None
        self.scratch = Path(tempfile.mkdtemp(prefix="kobi-web-%s-" % name, dir=shots))
        self.bridge.call("openProfile", id=self.id, url=site.url, width=self.viewport[0], height=self.viewport[1],
                         profile=str(self.scratch / "profile"))
        self.wait_for_storage()


class PhoneGame(WebGame):
    """A visit on a phone: touch screen, three device pixels to a CSS pixel."""

    def __init__(self, bridge, site, shots, name, size):
        self.bridge, self.site, self.shots, self.name, self.id = bridge, site, shots, name, name
        self.viewport = size
        self.shots_taken = 0
        self.status = None
        self.scratch = Path(tempfile.mkdtemp(prefix="kobi-web-%s-" % name, dir=shots))
        self.bridge.call("openPhone", id=self.id, url=site.url, width=size[0], height=size[1])
        self.wait_for_storage()


TURN_NOTE = """() => {
  const note = document.getElementById('kobi-turn');
  const box = note.getBoundingClientRect();
  return {shown: !note.hidden && box.height > 0, text: note.textContent, top: box.top, bottom: box.bottom,
          left: box.left, right: box.right};
}"""

PAGE_FOR_TOUCH = """() => {
  const canvas = getComputedStyle(document.getElementById('kobi-screen'));
  return {touchAction: canvas.touchAction, canvasSelect: canvas.userSelect,
          pageSelect: getComputedStyle(document.body).userSelect, coarse: matchMedia('(pointer: coarse)').matches};
}"""


def scenario_phone(suite):
    """On a 390 x 844 phone: no gesture of the browser's over the canvas, no
    selection; the picture fills the width in portrait and the height in
    landscape; in portrait, once, the page suggests turning the phone, in the
    bar above the picture."""
    game = PhoneGame(suite.bridge, suite.site, suite.shots, "phone-%d" % (len(suite.games) + 1), (390, 844))
    suite.games.append(game)
    page = game.evaluate(PAGE_FOR_TOUCH)
    if page != {"touchAction": "none", "canvasSelect": "none", "pageSelect": "none", "coarse": True}:
        fail("on a phone the canvas should take every touch and nothing be selectable: %r" % page)
    turn = game.evaluate(TURN_NOTE)
    bar = (844 - 390 * 3 / 4) / 2
    if not turn["shown"] or not turn["text"].strip():
        fail("in portrait the page should suggest turning the phone: %r" % turn)
    if turn["top"] < 0 or turn["bottom"] > bar + 0.5:
        fail("the suggestion should lie in the bar above the picture (0 to %.1f): %r" % (bar, turn))
    menu = to_menu(game)
    game.check_canvas(menu)
    click_menu_item(game, 6)
    game.shot_until("the colours screen in portrait", run_e2e.is_colour_screen)
    game.keys("Return")
    game.shot_until("the menu after the colours screen", is_menu)

    game.resize(844, 390)
    if game.evaluate(TURN_NOTE)["shown"]:
        fail("the suggestion should go once the phone is turned")
    click_menu_item(game, 6)
    game.shot_until("the colours screen in landscape", run_e2e.is_colour_screen)
    game.keys("Return")
    game.shot_until("the menu after the colours screen", is_menu)
    game.resize(390, 844)
    if game.evaluate(TURN_NOTE)["shown"]:
        fail("the suggestion should come only once, not again when the phone is back in portrait")
    game.reload()
    if game.evaluate(TURN_NOTE)["shown"]:
        fail("the suggestion should come only once, not again on the next visit")
    note("phone: touch-action none and no selection on the canvas; the suggestion to turn the phone in the bar"
         " above the picture (%.0f to %.0f of %.0f px), gone when turned and not shown again; menu clicks found"
         " in both orientations" % (turn["top"], turn["bottom"], bar))
    game.remove()


SCENARIOS = {
    "install": scenario_install,
    "phone": scenario_phone,
    "offline": scenario_offline,
    "update": scenario_update,
}


def main():
    return run_from_command_line(
        __doc__.split("\n")[0], SCENARIOS,
        lambda parser: parser.add_argument("--site", required=True, help="the built site (build/web/site)"),
        lambda args: AppSuite(args.site, args.keep), "visit(s) of the page")


if __name__ == "__main__":
    sys.exit(main())
