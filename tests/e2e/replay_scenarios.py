"""Replays in the real game: a session recorded under a real X server from
real X input, played back at full speed to the same screenshots; the best
time's replay; bad replay files refused; a replay that never touches the
player's settings."""

import subprocess
import shutil
import signal
import tempfile
import time
from pathlib import Path

from run_e2e import click_menu_item, expect_exit, fail, is_board, note, to_menu


def shots_of(directory):
    """The screenshots in the order they were saved: kobi-DATE-TIME.png, then -2, -3."""
    def order(path):
        parts = path.stem.split("-")
        return (parts[1], parts[2], int(parts[3]) if len(parts) > 3 else 1)
    return sorted(Path(directory).glob("kobi-*.png"), key=order)


def scenario_replay_round_trip(suite):
    """Records a session driven by X input with --record, replays it with
    --replay-speed max in another directory: the same screenshots, byte for
    byte, in the same order, the last one the session's final frame; the
    replay leaves the settings it found alone."""
    game = suite.start("replay-record", args=("--record", "session.kobirec"))
    to_menu(game)
    click_menu_item(game, 1)
    board = game.shot_until("the easy board", is_board)
    x0, y0 = 256, 112  # the first cell of the 8 x 8 board
    for cell in range(3):
        game.click(x0 + 7 + 16 * cell, y0 + 7 + 16 * cell)
        time.sleep(0.3)
        game.check_running()
        game.shot()
    # Esc abandons the game and ends the run; after a lost game it may come
    # during the tune, which throws keys away: again until the game ends.
    for _ in range(40):
        game.keys("Escape")
        if game.process.poll() is not None:
            break
        time.sleep(0.25)
    expect_exit(game, 0, "the recorded session")
    recording = game.directory / "session.kobirec"
    if not recording.exists():
        fail("--record left no session.kobirec: %s" % game.stderr_text())
    recorded = [p.read_bytes() for p in shots_of(game.directory)]
    note("recorded %d screenshots into a %d-byte replay" % (len(recorded), recording.stat().st_size))

    for speed in ("max", "8", "1"):
        kept = Path(tempfile.mkdtemp(prefix="kobi-e2e-replay-shots-"))
        replay = suite.start("replay-play-%s" % speed, wait_for_window=False,
                             args=("--replay", str(recording), "--replay-speed", speed,
                                   "--replay-screenshots", str(kept)))
        settings_before = replay.settings.read_bytes()
        started = time.monotonic()
        expect_exit(replay, 0, "the replay at %s" % speed, timeout=30)
        took = time.monotonic() - started
        if shots_of(replay.directory):
            fail("the replay at %s saved screenshots into the data directory" % speed)
        replayed = [p.read_bytes() for p in shots_of(kept)]
        shutil.rmtree(kept, ignore_errors=True)
        if len(replayed) != len(recorded):
            fail("the replay at %s saved %d screenshots, the session %d: %s"
                 % (speed, len(replayed), len(recorded), replay.stderr_text()))
        for n, (a, b) in enumerate(zip(recorded, replayed)):
            if a != b:
                fail("screenshot %d of the replay at %s differs from the session's" % (n + 1, speed))
        if replay.settings.read_bytes() != settings_before:
            fail("the replay at %s changed the kobi4.dat it found" % speed)
        note("replayed at %s in %.1f s: the same %d screenshots byte for byte, the last the final"
             " frame; kobi4.dat untouched" % (speed, took, len(replayed)))


def scenario_replay_refused(suite):
    """Files that cannot be played: a message naming the file and status 1, no window."""
    files = Path(tempfile.mkdtemp(prefix="kobi-e2e-replay-files-"))
    cases = {
        "garbage.kobirec": b"\x00\x01garbage",
        "cut.kobirec": b"KOBI replay\nformat 1\nbehaviour 1\n",
        "other.kobirec": b"KOBI replay\nformat 1\nbehaviour 99\nversion 9.9\n",
    }
    for name, content in cases.items():
        (files / name).write_bytes(content)
    for name, says in (("garbage.kobirec", "not a KOBI replay"), ("cut.kobirec", "ends too soon"),
                       ("other.kobirec", "plays differently"), ("missing.kobirec", "no such file"),
                       (".", "directory")):
        game = suite.start("replay-refused-run", wait_for_window=False,
                           args=("--replay", str(files / name)))
        expect_exit(game, 1, "kobi --replay %s" % name)
        text = game.stderr_text()
        if says not in text or (name != "." and name not in text):
            fail("kobi --replay %s said %r, not naming the file and %r" % (name, text, says))
    shutil.rmtree(files, ignore_errors=True)
    note("bad replay files: garbage, cut short, another game's behaviour, missing, a directory:"
         " each named with what is wrong, status 1")


def scenario_best_time_replay(suite):
    """A best time won by real clicks keeps best-easy.kobirec beside the
    settings, a replay of that game alone, which plays to its end."""
    import run_e2e
    run_e2e.scenario_low_score(suite)
    game = suite.games[-1]
    best = game.directory / "best-easy.kobirec"
    if not best.exists():
        fail("the best time left no best-easy.kobirec in %s" % game.directory)
    head = best.read_text().split("\n")
    if head[0] != "KOBI replay" or not any(line.startswith("boards 8x8") for line in head) or "show-from 0" in head:
        fail("best-easy.kobirec is no replay of the easy game alone: %r" % head[:10])
    replay = suite.start("best-time-replay", wait_for_window=False,
                         args=("--replay", str(best), "--replay-speed", "max"))
    expect_exit(replay, 0, "the best time's replay", timeout=30)
    note("best time: best-easy.kobirec kept beside the settings, the easy game alone, plays to its end")


def scenario_best_time_killed(suite):
    """A new best time is kept the moment its name is entered: the game
    killed at the winner message (SIGKILL, no save at the end) leaves
    kobi4.dat with the time and the name, and a replay that verifies to
    that same time and name."""
    import run_e2e
    kit = run_e2e.Kit()
    game = suite.start("best-time-killed", run_e2e.quiet_settings)
    run_e2e.win_easy_game_named(game, kit, "Kim")
    game.process.kill()
    game.wait_exit()
    lines = run_e2e.settings_lines(game.settings)
    if len(lines) < 26 or lines[22] != "Kim" or not lines[0].strip().lstrip("-").isdigit():
        fail("killed after the name: kobi4.dat does not hold the best time and its name: %r" % lines)
    score = int(lines[0])
    best = game.directory / "best-easy.kobirec"
    verify = subprocess.run([str(suite.kobi), "--verify", str(best)], cwd=game.directory, env=game.env,
                            capture_output=True, text=True, timeout=60)
    said = "won Easy Game in %d s, name Kim, " % score
    if verify.returncode != 0 or not verify.stdout.startswith(said):
        fail("killed after the name: the replay does not verify to %r: status %d, %r %r"
             % (said, verify.returncode, verify.stdout, verify.stderr))
    note("best time killed: kobi4.dat kept %d s and Kim, and its replay verifies: %s" % (score, verify.stdout.strip()))


def scenario_record_refused(suite):
    """--record onto a file of the game's own, or onto any existing file that
    is not a replay, is refused before the session: status 2, the file named,
    not one byte of it changed."""
    for target in ("kobi4.dat", "cat7.kbi", "tail22.kbi", ".config/kobi/window.conf", "notes.txt", "subdir"):
        directory = Path(tempfile.mkdtemp(prefix="kobi-e2e-record-refused-"))
        for source in suite.data_files:
            shutil.copy(source, directory)
        (directory / "notes.txt").write_bytes(b"not a replay\n")
        (directory / "subdir").mkdir()
        path = directory / target
        before = path.read_bytes() if path.is_file() else None
        game = suite.start("record-refused", wait_for_window=False, directory=directory, args=("--record", target))
        expect_exit(game, 2, "kobi --record %s" % target)
        text = game.stderr_text()
        if "cannot record into" not in text or path.name not in text:
            fail("kobi --record %s said %r" % (target, text))
        after = path.read_bytes() if path.is_file() else None
        if after != before or not (directory / "subdir").is_dir():
            fail("kobi --record %s changed the file" % target)
        if target.endswith("window.conf") and path.exists():
            fail("kobi --record onto the window file left a file there")
    note("--record onto kobi4.dat, the title pictures, window.conf, a text file, a directory:"
         " status 2, named, untouched")


GOLDEN = Path(__file__).resolve().parent.parent / "replays"


def with_screenshots(replay, count):
    """The replay's text with a screenshot asked for at each of its first `count` events."""
    lines = replay.read_bytes().split(b"\n")
    start = lines.index(next(line for line in lines if line.startswith(b"events "))) + 1
    for i in range(start, start + count):
        lines[i] += b" s"
    return b"\n".join(lines)


def scenario_replay_leaves_nothing(suite):
    """A replay's files stay its own: its screenshots go into its own
    directory and are kept only in the --replay-screenshots one, a few hundred
    at most; however it ends (its end, SIGTERM, a crash, the display lost) its
    directory is removed and it claims no save."""
    scratch = Path(tempfile.mkdtemp(prefix="kobi-e2e-replay-scratch-"))
    forged = scratch / "shots.kobirec"
    # A file of the first format, where every event is a line of its own.
    forged.write_bytes(with_screenshots(GOLDEN / "format-1" / "won-easy.kobirec", 400))
    temporary = scratch / "tmp"
    temporary.mkdir()
    env = {"TMPDIR": str(temporary)}

    def left_behind():
        return sorted(p.name for p in temporary.iterdir())

    kept = scratch / "kept"
    kept.mkdir()
    for keep in (False, True):
        args = ("--replay", str(forged), "--replay-speed", "max") + (("--replay-screenshots", str(kept)) if keep else ())
        game = suite.start("replay-shots", wait_for_window=False, env=env, args=args)
        expect_exit(game, 0, "a replay asking for 400 screenshots", timeout=60)
        if shots_of(game.directory):
            fail("a replay saved %d screenshots into the data directory" % len(shots_of(game.directory)))
        if left_behind():
            fail("a replay left %s in its temporary directory" % left_behind())
        shots = shots_of(kept)
        if keep and not 1 <= len(shots) <= 300:
            fail("--replay-screenshots kept %d of the 400 screenshots asked for" % len(shots))
        if not keep and shots:
            fail("screenshots were kept without --replay-screenshots")
    note("400 screenshots asked for: none in the data directory, %d kept in --replay-screenshots,"
         " nothing left in $TMPDIR" % len(shots_of(kept)))

    from host_scenarios import own_server_game
    for how in ("SIGTERM", "SIGSEGV", "the display lost"):
        server, game = own_server_game(suite, "replay-ended", env=env,
                                       args=("--replay", str(GOLDEN / "won-easy.kobirec")))
        time.sleep(1.0)
        game.check_running()
        if not left_behind():
            fail("the replay runs in no directory of its own under $TMPDIR")
        if how == "SIGTERM":
            game.signal(signal.SIGTERM)
            expect_exit(game, 0, "a replay ended by SIGTERM")
        elif how == "SIGSEGV":
            # As a crash replay does when it crashes again where it did.
            game.signal(signal.SIGSEGV)
            expect_exit(game, -signal.SIGSEGV, "a replay that crashed")
        else:
            server.close()
            expect_exit(game, 3, "a replay whose display was lost")
        text = game.stderr_text()
        if left_behind() or "saved" in text:
            fail("a replay ended by %s left %s in $TMPDIR and said %r" % (how, left_behind(), text))
        server.close()
    shutil.rmtree(scratch, ignore_errors=True)
    note("a replay ended by SIGTERM, a crash or a lost display: its directory removed, no word of a save")


REPLAY_SCENARIOS = {
    "best-time-killed": scenario_best_time_killed,
    "best-time-replay": scenario_best_time_replay,
    "replay-round-trip": scenario_replay_round_trip,
    "replay-refused": scenario_replay_refused,
    "record-refused": scenario_record_refused,
    "replay-leaves-nothing": scenario_replay_leaves_nothing,
}
