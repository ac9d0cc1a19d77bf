"""The golden replays of tests/replays/ played on the web page: the same
frames and tones as on the headless player and the desktop."""

import json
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


def scenario_best_time_replay(suite):
    """A best time won on the page keeps its replay in the browser's storage,
    which the page's link offers; chosen on the page, it plays to its end."""
    import run_e2e
    run_e2e.scenario_low_score(suite)
    game = suite.games[-1]
    if not game.evaluate("() => FS.analyzePath('/kobi/best-easy.kobirec').exists"):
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


REPLAY_SCENARIOS = {"golden-replays": scenario_golden_replays, "best-time-replay": scenario_best_time_replay}
