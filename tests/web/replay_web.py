"""The golden replays of tests/replays/ played on the web page: the same
frames and tones as on the headless player and the desktop."""

import base64
import gzip
import json
import os
import subprocess
import tempfile
from pathlib import Path

from kobi_session import wait_for
from run_e2e import fail, note, to_menu

GOLDEN = Path(__file__).resolve().parent.parent / "replays"


def play_on_page(game, replay, speed="max"):
    """Chooses `replay` as the page's file control does, and gives what it showed and sounded."""
    text = replay.read_bytes().decode("latin-1")
    game.evaluate("() => { sessionStorage.setItem('kobi-replay', %s); sessionStorage.setItem('kobi-replay-name', %s);"
                  " sessionStorage.setItem('kobi-replay-speed', %s); return true; }"
                  % (json.dumps(text), json.dumps(replay.name), json.dumps(speed)))
    game.bridge.call("reload", id=game.id)
    try:
        wait_for("the replay of %s to end" % replay.name,
                 lambda: game.evaluate("() => window.kobiExitStatus !== undefined") or None, 60)
    except Exception:
        fail("the replay of %s did not end; message %r, %d lines shown; console: %s"
             % (replay.name, game.message_text(), game.evaluate("() => (window.kobiReplayLog || []).length"),
                game.stderr_text()[-2000:]))
    return game.evaluate("() => [window.kobiExitStatus, (window.kobiReplayLog || []).join('')]")


def play_again_after_replay(game):
    """The end's button, once a replay has ended the run where it stopped."""
    game.evaluate("() => { setTimeout(() => document.getElementById('kobi-play-again').click(), 0); return true; }")

    def playing():
        try:
            return game.evaluate("() => document.body.dataset.kobi === 'playing'") or None
        except Exception:
            return None  # the page is being reloaded
    wait_for("the game after 'Play again'", playing, 10)
    to_menu(game)


def scenario_golden_replays(suite):
    """Each golden replay, chosen on the page, shows every frame and sounds
    every tone as the checked-in hashes say; a damaged file is refused."""
    game = suite.start("replays")
    played = 0
    for replay in sorted(GOLDEN.glob("*.kobirec")):
        status, log = play_on_page(game, replay)
        expected = replay.with_suffix(".frames").read_text()
        if status != 0 or log != expected:
            fail("%s on the page: status %s, %d of %d log lines as expected"
                 % (replay.name, status, sum(a == b for a, b in zip(log.splitlines(), expected.splitlines())),
                    len(expected.splitlines())))
        played += 1
        note("%s: the same %d frames and tones as on the desktop" % (replay.name, len(expected.splitlines())))
    if played < 4:
        fail("only %d golden replays in %s" % (played, GOLDEN))
    bad = Path(game.scratch) / "bad.kobirec"
    bad.write_bytes(b"KOBI replay\nformat 1\n")
    status, _ = play_on_page(game, bad)
    message = game.message_text()
    if status != 1 or "bad.kobirec" not in message or "ends too soon" not in message:
        fail("a cut replay on the page: status %s, message %r" % (status, message))
    note("a replay cut short is refused on the page, naming the file")

    class Chosen:
        """A file as the page's control gives one, under a name longer than any file of the page's."""
        name = "r" * 300 + ".kobirec"

        def read_bytes(self):
            return (GOLDEN / "won-easy.kobirec").read_bytes()
    status, _ = play_on_page(game, Chosen())
    message = game.message_text()
    if status != 1 or "This replay cannot be played: its file cannot be kept on the page (" not in message:
        fail("a replay under a name too long on the page: status %s, message %r" % (status, message))
    note("a replay under a name of 308 characters is refused on the page with why: %r" % message[-60:])


def scenario_best_time_replay(suite):
    """A best time won on the page keeps its replay in the browser's storage,
    which the page's link offers; chosen on the page, it plays to its end."""
    import run_e2e
    run_e2e.scenario_low_score(suite)
    game = suite.games[-1]
    if not game.evaluate("() => Module.kobiFile('/kobi/best-easy.kobirec') !== null"):
        fail("the best time left no /kobi/best-easy.kobirec")
    best = game.page_file("/kobi/best-easy.kobirec")
    head = best.read_text().split("\n")
    if head[0] != "KOBI replay" or "start menu" not in head or not any(
            line.startswith("show-from ") and line != "show-from 0" for line in head):
        fail("best-easy.kobirec is no replay of one game: %r" % head[:10])
    status, log = play_on_page(game, best)
    if status != 0 or "frame" not in log:
        fail("the best time's replay on the page: status %s" % status)
    # The replay ran out where the game was, at the name entry: the run ended
    # there, and 'Play again' starts the game afresh.
    play_again_after_replay(game)
    note("best time: best-easy.kobirec kept in the browser's storage, shown from its game, plays on the page;"
         " 'Play again' then opens the game at its title and menu")


ROOT = Path(__file__).resolve().parent.parent.parent


def desktop_kobi():
    """The desktop game, built beside the page (./build-and-test builds it first)."""
    kobi = Path(os.environ.get("KOBI_DESKTOP", ROOT / "build-test" / "kobi"))
    if not kobi.exists():
        fail("the link scenarios need the desktop game: build %s, or name one in KOBI_DESKTOP" % kobi)
    return kobi


def link_text(data):
    return base64.urlsafe_b64encode(gzip.compress(data)).decode().rstrip("=")


def play_link(game, fragment):
    """Opens the page at `fragment` (a replay's link), as fast as it goes;
    gives the exit status, what it showed and sounded, and its message."""
    # A new address each time: a change of the fragment alone would keep the page.
    play_link.visits = getattr(play_link, "visits", 0) + 1
    game.bridge.call("goto", id=game.id, url=game.site.url + "?replay-speed=max&visit=%d" % play_link.visits + fragment)
    wait_for("the linked replay to end",
             lambda: game.evaluate("() => window.kobiExitStatus !== undefined") or None, 60)
    return game.evaluate("() => [window.kobiExitStatus, (window.kobiReplayLog || []).join('')]") + [game.message_text()]


def scenario_link_from_desktop(suite):
    """kobi --link's link opens the page on the replay, which plays every
    frame and tone the golden file says; damaged, oversized and bomb links
    are refused on the page with a clear word, and nothing of them is kept."""
    game = suite.start("link")
    stored_before = game.stored_entries()
    local = "() => JSON.stringify(Object.entries(localStorage))"
    local_before = game.evaluate(local)
    golden = GOLDEN / "won-easy.kobirec"
    made = subprocess.run([str(desktop_kobi()), "--link", str(golden)], capture_output=True, text=True, timeout=30)
    if made.returncode != 0 or "#replay=" not in made.stdout:
        fail("kobi --link: status %d, %r %r" % (made.returncode, made.stdout, made.stderr))
    fragment = made.stdout.strip()[made.stdout.index("#replay="):]
    status, log, _ = play_link(game, fragment)
    expected = golden.with_suffix(".frames").read_text()
    if status != 0 or log != expected:
        fail("the desktop's link on the page: status %s, %d of %d log lines as expected"
             % (status, sum(a == b for a, b in zip(log.splitlines(), expected.splitlines())),
                len(expected.splitlines())))
    note("kobi --link %s opens the page on it: the same %d frames and tones" % (golden.name, len(expected.splitlines())))

    # A zip bomb: 80 MB of one byte in some 80 KB, past what a replay may hold.
    bomb = base64.urlsafe_b64encode(gzip.compress(b"KOBI replay\n" + b"0" * (80 << 20), 9)).decode().rstrip("=")
    cases = [("#replay=%%%%", "not base64url"),
             ("#replay=" + link_text(b"KOBI replay\n")[:-6], "damaged"),
             ("#replay=" + base64.urlsafe_b64encode(b"plain text").decode().rstrip("="), "damaged"),
             ("#replay=" + link_text(b"\x1b]2;owned\x07 no replay\n"), "not a KOBI replay"),
             ("#replay=" + link_text(golden.read_bytes().replace(b"version test", b"version \\x1b]2;x")
                                     .replace(b"behaviour 1", b"behaviour 9")), "\\x1b]2;x"),
             ("#replay=" + bomb, "MB uncompressed"),
             ("#replay=" + "A" * 2000004, "at most 2000000")]
    for fragment, says in cases:
        status, _, message = play_link(game, fragment)
        if status != 1 or "This link's replay cannot be played" not in message or says not in message \
                or "\x1b" in message:
            fail("a bad link (%s...): status %s, message %r, not %r" % (fragment[:30], status, message, says))
    # The won game's best time and name, and the links, reached none of the browser's storage.
    kept = game.evaluate("() => [sessionStorage.length, Module.kobiFiles('/linked') !== null]")
    kept.append(game.evaluate(local) != local_before)
    if kept != [0, False, False] or game.stored_entries() != stored_before:
        fail("a link's replay left something behind: session storage %s, /linked %s, local storage changed %s,"
             " the database %s" % (kept[0], kept[1], kept[2],
                                   "changed" if game.stored_entries() != stored_before else "as it was"))
    note("bad links: not base64url, cut short, not gzip, no replay, an escape in its version, a zip bomb,"
         " too long: each refused on the page, nothing kept")


def scenario_link_from_page(suite):
    """A best time won on the page offers "Copy link": with the clipboard
    allowed the link goes there, refused it shows selected in a field; the
    link decodes to the stored replay's bytes, which the desktop plays and
    kobi --verify finds won by the name typed."""
    import run_e2e
    run_e2e.scenario_low_score(suite)
    game = suite.games[-1]
    stored = game.page_file("/kobi/best-easy.kobirec").read_bytes()
    copy = "() => { document.querySelector('#kobi-replays a[data-link=\"best-easy.kobirec\"]').click(); return true; }"
    said = "() => document.getElementById('kobi-replay-said').textContent"
    field = ("() => { const f = document.getElementById('kobi-replay-link'); return [f.hidden, f.value,"
             " document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === f.value.length]; }")
    origin = game.evaluate("() => location.origin")
    game.bridge.call("grant", id=game.id, permissions=["clipboard-read", "clipboard-write"], origin=origin)
    game.evaluate(copy)
    wait_for("the link copied", lambda: game.evaluate(said) == "Link copied." or None, 10)
    copied = game.evaluate("() => navigator.clipboard.readText()")
    if not copied.startswith(game.site.url + "#replay=") or game.evaluate(field)[0] is not True:
        fail("the clipboard holds %r, not a link to the page" % copied[:60])
    # A browser that refuses the clipboard: the link is shown, selected, to copy by hand.
    game.evaluate("() => { navigator.clipboard.writeText = () => Promise.reject(new DOMException('no', 'NotAllowedError'));"
                  " document.getElementById('kobi-replay-said').textContent = ''; return true; }")
    game.evaluate(copy)
    try:
        wait_for("the link shown in its field", lambda: game.evaluate(said).startswith("Copy the link") or None, 10)
    except Exception:
        fail("Copy link with the clipboard refused: the page says %r" % game.evaluate(said))
    hidden, shown, selected = game.evaluate(field)
    if hidden or not selected or shown != copied:
        fail("the clipboard refused, the link is not shown selected: hidden %s, selected %s" % (hidden, selected))
    data = copied[copied.index("#replay=") + len("#replay="):]
    carried = gzip.decompress(base64.urlsafe_b64decode(data + "=" * (-len(data) % 4)))
    if carried != stored:
        fail("the page's link carries %d bytes, not the stored replay's %d" % (len(carried), len(stored)))
    directory = Path(tempfile.mkdtemp(prefix="kobi-web-link-desktop-", dir=game.scratch))
    shipped = Path(suite.site_directory) / ".." / "wasm" / "shipped"
    for picture in shipped.iterdir():
        (directory / picture.name).write_bytes(picture.read_bytes())
    (directory / "best-easy.kobirec").write_bytes(carried)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=str(directory / ".config"))
    played = subprocess.run([str(desktop_kobi()), "--replay", "best-easy.kobirec", "--replay-speed", "max"],
                            cwd=directory, env=env, capture_output=True, text=True, timeout=60)
    if played.returncode != 0:
        fail("the desktop played the page's link with status %d: %s" % (played.returncode, played.stderr))
    verified = subprocess.run([str(desktop_kobi()), "--verify", "best-easy.kobirec"], cwd=directory, env=env,
                              capture_output=True, text=True, timeout=60)
    if verified.returncode != 0 or not verified.stdout.startswith("won Easy Game in ") or ", name Lea, " not in verified.stdout:
        fail("the page's link does not verify on the desktop as Lea's won easy game: status %d, %r %r"
             % (verified.returncode, verified.stdout, verified.stderr))
    note("Copy link: copied to the clipboard, or shown selected where it is refused; it carries best-easy.kobirec"
         " byte for byte (%d bytes in %d characters), which the desktop plays and verifies: %s"
         % (len(stored), len(data), verified.stdout.strip()))


REPLAY_SCENARIOS = {"golden-replays": scenario_golden_replays, "best-time-replay": scenario_best_time_replay,
                    "link-from-desktop": scenario_link_from_desktop, "link-from-page": scenario_link_from_page}
