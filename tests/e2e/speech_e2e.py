#!/usr/bin/env python3
"""The real game telling a player who cannot see the screen what it shows,
in Xvfb, driven by X key presses:

    speech_e2e.py --kobi build/kobi --data data/kobi4.dat build/data/*.kbi [scenario ...]

text        --speak=text: each announcement a line on stdout as the keys go in,
            remembered in window.conf for the next run;
dispatcher  --speak through a speech-dispatcher started here with a logging
            output module (no sound card): the server receives the text;
by-ear      a whole easy game won from the announcements alone, a name entered
            and the low scores read (KOBI_TRANSCRIPT=FILE keeps what was said),
            then the best time's replay listened to;
fallback    --speak with no speech-dispatcher to reach: one line says so, with
            its reason, and the announcements come as text;
stalled-pipe     --speak=text into a pipe nobody reads: the game plays on and
                 SIGTERM saves within 2 s;
silent-server    --speak with a speech server of the test's own that never
                 answers: one line, text from then on, SIGTERM saves within 2 s;
server-falls-silent  the same with a server that answers 25 commands, then none;
replay      --replay with --speak=text says the replayed game.
"""

import fcntl
import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))

from kobi_session import (E2EError, Game, XServer, add_game_options, run_from_command_line,  # noqa: E402
                          settings_lines, wait_for)

TITLE = "KOBI. MOUSE is READY TO USE. Hit any key to continue."
MENU_SELECTED = "Easy Game ( 8 x 8 ), 1 of 8."
EASY_START = "8 by 8 board, "  # then its cats: as many different cells as the draws hit
ENDED = "KOBI has ended."
REPLAYS = Path(__file__).resolve().parent.parent / "replays"


class Suite:
    def __init__(self, kobi, data_files, keep):
        self.kobi = kobi
        self.data_files = data_files
        self.keep = keep
        self.server = None
        self.games = []
        self.scratch = []

    def start(self, name, **options):
        if self.server is None:
            self.server = XServer()
        game = Game(self.server, self.kobi, self.data_files, name=name, **options)
        self.games.append(game)
        return game

    def close(self, failed):
        for game in self.games:
            if failed or self.keep:
                game.kill()
                print("kept: %s" % game.directory)
            else:
                game.remove()
        for path in self.scratch:
            if failed or self.keep:
                print("kept: %s" % path)
            else:
                shutil.rmtree(path, ignore_errors=True)
        if self.server:
            self.server.close()


def output_lines(game):
    return game.stderr_text().splitlines()


def heard(game, line, what, timeout=10, starts=False, within=False):
    """Waits until the game's output holds `line` (or a line starting with it,
    or one holding it)."""
    def found():
        for said in output_lines(game):
            if said == line or (starts and said.startswith(line)) or (within and line in said):
                return said
        return None
    try:
        return wait_for(what, found, timeout)
    except E2EError:
        raise E2EError("%s: %r never came; the game wrote:\n%s" % (what, line, game.stderr_text()))


def key_heard(game, key, line, what, starts=False, within=False):
    """Presses `key` and waits for `line` (or a line starting with it, or one
    holding it) after what was written before."""
    before = len(output_lines(game))
    game.keys(key)

    def found():
        for said in output_lines(game)[before:]:
            if said == line or (starts and said.startswith(line)) or (within and line in said):
                return said
        return None
    try:
        return wait_for(what, found, 10)
    except E2EError:
        raise E2EError("%s: %r never came after %s; the game wrote:\n%s"
                       % (what, line, key, "\n".join(output_lines(game)[before:])))


def libspeechd_mapped(game):
    maps = Path("/proc/%d/maps" % game.process.pid).read_text()
    return "libspeechd" in maps


def sigterm_saves(game, what, sound):
    """SIGTERM ends the game within 2 s, with status 0 and its settings saved
    (`sound`: the sound switch the player left)."""
    asked = time.monotonic()
    game.signal(signal.SIGTERM)
    expect_exit(game, 0, what)
    took = time.monotonic() - asked
    if took > 2:
        raise E2EError("%s: SIGTERM took %.1f s to end the game" % (what, took))
    saved = settings_lines(game.settings)
    if saved[-1].strip() != str(sound):
        raise E2EError("%s: the saved sound switch is %r, not %d" % (what, saved[-1], sound))
    return took


def expect_exit(game, status, what):
    got = game.wait_exit()
    if got != status:
        raise E2EError("%s: exit status %s, expected %d:\n%s" % (what, got, status, game.stderr_text()))


def scenario_text(suite):
    game = suite.start("speak-text", args=("--speak=text",))
    heard(game, TITLE, "the title read out")
    menu = key_heard(game, "x", MENU_SELECTED, "the menu's selection first")
    lines = output_lines(game)
    if lines[lines.index(menu) + 1] != "Let's Play KOBI!!":
        raise E2EError("the menu's selection is not followed by the screen:\n%s" % "\n".join(lines))
    key_heard(game, "Down", "Intermediate Game ( 16 x 16 ), 2 of 8.", "Down on the menu")
    key_heard(game, "Left", "What is your pleasure?", "the menu's whole-screen key")
    key_heard(game, "Up", MENU_SELECTED, "Up on the menu")
    key_heard(game, "Return", EASY_START, "an easy game begins", starts=True)
    key_heard(game, "Right", "covered, row 1, column 2.", "a move in the game")
    key_heard(game, "Tab", "flag, row 1, column 2.", "a flag")
    status = key_heard(game, "F1", " cats, 1 marked, ", "the game's status key", within=True)
    if not re.fullmatch(r"\d+ cats, 1 marked, \d+ left, time -?\d+\. flag, row 1, column 2\.", status):
        raise E2EError("F1 said %r" % status)
    time_said = key_heard(game, "F2", "Time ", "the game's time key", starts=True)
    if not re.fullmatch(r"Time -?\d+\.", time_said):
        raise E2EError("F2 said %r" % time_said)
    key_heard(game, "F3", time_said, "the game's repeat key")
    if libspeechd_mapped(game):
        raise E2EError("a run that speaks in text has speech-dispatcher's library mapped")
    game.keys("Escape")
    expect_exit(game, 0, "Esc in the game")
    if output_lines(game)[-1] != ENDED:
        raise E2EError("Esc did not end with %r:\n%s" % (ENDED, game.stderr_text()))
    conf = game.window_file.read_text()
    if "speech = text\n" not in conf:
        raise E2EError("window.conf does not remember the speech:\n%s" % conf)
    print("  --speak=text: title, menu, moves, marks, F1, F2 and F3 as lines on stdout, the end; "
          "no libspeechd mapped; remembered")

    # The next run, without the option, speaks as it was left.
    again = suite.start("speak-remembered", directory=game.directory, env={"XDG_CONFIG_HOME": game.env["XDG_CONFIG_HOME"]})
    heard(again, TITLE, "the remembered speech")
    key_heard(again, "x", MENU_SELECTED, "the menu in the next run")  # keys before it are let go
    again.keys("Escape")
    expect_exit(again, 0, "Esc on the menu")
    print("  window.conf's speech = text speaks the next run too")


def start_speech_dispatcher(suite):
    """A speech-dispatcher of the test's own on a socket in a scratch
    directory, whose only output module writes what it is told to a file."""
    if shutil.which("speech-dispatcher") is None:
        return None, None, "speech-dispatcher is not installed"
    modules = Path("/usr/lib/speech-dispatcher-modules/sd_generic")
    if not modules.exists():
        return None, None, "speech-dispatcher's generic output module is not installed"
    work = Path(tempfile.mkdtemp(prefix="kobi-e2e-speechd-"))
    suite.scratch.append(work)
    (work / "conf" / "modules").mkdir(parents=True)
    (work / "log").mkdir()
    spoken = work / "spoken.txt"
    (work / "conf" / "speechd.conf").write_text(
        'LogLevel 3\nLogDir "%s"\nAudioOutputMethod "libao"\nAddModule "logger" "sd_generic" "logger.conf"\nDefaultModule logger\n'
        % (work / "log"))
    (work / "conf" / "modules" / "logger.conf").write_text(
        "GenericExecuteSynth \"printf '%%s\\\\n' \\'$DATA\\' >> %s\"\n"
        'GenericCmdDependency "printf"\nAddVoice "en" "MALE1" "logger"\n' % spoken)
    socket = work / "speechd.sock"
    server = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0",
                               "--config-dir", str(work / "conf"), "--socket-path", str(socket),
                               "--pid-file", str(work / "pid"), "--log-dir", str(work / "log")],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not socket.exists():
        if server.poll() is not None or time.monotonic() > deadline:
            server.kill()
            log = "\n".join(p.read_text(errors="replace") for p in (work / "log").glob("*.log"))
            return None, None, "speech-dispatcher did not start:\n" + log[-2000:]
        time.sleep(0.05)
    return server, (socket, spoken), None


def scenario_dispatcher(suite):
    server, paths, why_not = start_speech_dispatcher(suite)
    if server is None:
        print("  SKIPPED: %s" % why_not)
        return
    socket, spoken = paths
    try:
        game = suite.start("speak-voice", args=("--speak",),
                           env={"SPEECHD_ADDRESS": "unix_socket:%s" % socket})

        def said(text):
            return spoken.exists() and any(text in line for line in spoken.read_text(errors="replace").splitlines())

        try:
            wait_for("speech-dispatcher to receive the title", lambda: said("Hit any key to continue"), 15)
            game.keys("x")
            wait_for("speech-dispatcher to receive the menu", lambda: said("Press any other key when you are ready"), 15)
            spoken_lines = spoken.read_text(errors="replace").splitlines()
            selection = next((i for i, l in enumerate(spoken_lines) if MENU_SELECTED in l), None)
            rest = next(i for i, l in enumerate(spoken_lines) if "What is your pleasure?" in l)
            if selection is None or selection > rest:
                raise E2EError("the voice was not given the menu's selection before the rest of it")
            game.keys("Return")
            wait_for("speech-dispatcher to receive the game's start", lambda: said("8 by 8 board, "), 15)
        except E2EError:
            raise E2EError("speech-dispatcher's output module wrote:\n%s\nthe game wrote:\n%s"
                           % (spoken.read_text(errors="replace") if spoken.exists() else "(nothing)",
                              game.stderr_text()))
        if TITLE in output_lines(game):
            raise E2EError("with a voice the announcements still came as text:\n%s" % game.stderr_text())
        if not libspeechd_mapped(game):
            raise E2EError("a voice without speech-dispatcher's library mapped: the check cannot see it")
        game.keys("Escape")
        expect_exit(game, 0, "Esc in the game")
        wait_for("speech-dispatcher to receive the end", lambda: said("KOBI has ended"), 5)
        print("  --speak: speech-dispatcher's output module received the title, the menu, the game and the end")
    finally:
        server.kill()
        server.wait()


def scenario_fallback(suite):
    game = suite.start("speak-fallback", args=("--speak",),
                       env={"SPEECHD_ADDRESS": "unix_socket:%s" % (Path(tempfile.gettempdir()) / "kobi-no-such-speechd.sock")})
    heard(game, TITLE, "the title as text when no speech-dispatcher answers")
    notes = [l for l in output_lines(game) if l.startswith("KOBI: no speech")]
    if len(notes) != 1:
        raise E2EError("expected one line saying there is no speech, got:\n%s" % game.stderr_text())
    if not re.match(r"KOBI: no speech \(speech-dispatcher cannot be reached(: \S.*)?\); ", notes[0]):
        raise E2EError("the line gives no real reason: %r" % notes[0])
    game.keys("x", "Escape")
    expect_exit(game, 0, "Esc on the menu")
    print("  --speak with no speech-dispatcher: said once, then text")


def scenario_stalled_pipe(suite):
    """Standard output a pipe that nobody reads, made as small as a pipe can
    be: the announcements soon fill it, and the game must play on."""
    read_end, write_end = os.pipe()
    suite.scratch_fds = getattr(suite, "scratch_fds", []) + [read_end]
    fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ

    def stdout_into_the_pipe():
        os.dup2(write_end, 1)

    try:
        game = suite.start("stalled-pipe", args=("--speak=text",), child_setup=stdout_into_the_pipe)
    finally:
        os.close(write_end)
    game.keys("x")
    time.sleep(0.5)
    for _ in range(4):  # the whole menu again, some 400 bytes each time
        game.keys(*["Left"] * 10)
    # The sound switch flipped after that: the game took these keys.
    game.keys("Up", "Up", "Return")
    time.sleep(0.5)
    game.check_running()
    took = sigterm_saves(game, "SIGTERM with stdout stalled", sound=0)
    os.close(read_end)
    print("  stdout stalled: keys taken, SIGTERM saved in %.2f s" % took)


class SilentServer:
    """A speech server of the test's own on a unix socket: it answers the
    first `answers` commands as speech-dispatcher does, then reads and
    never answers again."""

    def __init__(self, directory, answers):
        self.path = directory / "silent.sock"
        self.answers = answers
        self.commands = 0
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(str(self.path))
        self.listener.listen(4)
        self.connections = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self._talk, args=(connection,), daemon=True).start()

    def _talk(self, connection):
        pending = b""
        receiving = False
        while True:
            try:
                data = connection.recv(4096)
            except OSError:
                return
            if not data:
                return
            pending += data
            while b"\r\n" in pending:
                command, pending = pending.split(b"\r\n", 1)
                if receiving:
                    if command != b".":
                        continue
                    receiving = False
                    reply = b"225-%d\r\n225 OK MESSAGE QUEUED\r\n" % self.commands
                else:
                    self.commands += 1
                    receiving = command.upper().startswith(b"SPEAK")
                    reply = b"230 OK RECEIVING DATA\r\n" if receiving else b"200 OK\r\n"
                if self.commands <= self.answers:
                    connection.sendall(reply)

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()


def scenario_silent_server(suite, answers=0):
    work = Path(tempfile.mkdtemp(prefix="kobi-e2e-silent-"))
    suite.scratch.append(work)
    server = SilentServer(work, answers)
    try:
        game = suite.start("silent-server", args=("--speak",),
                           env={"SPEECHD_ADDRESS": "unix_socket:%s" % server.path})
        game.keys("x")
        time.sleep(0.3)
        # Moves on the menu, each a command or two, until the server is
        # silent; twice round, back to the first item.
        for _ in range(16):
            game.keys("Down")
            time.sleep(0.05)
        note = heard(game, "KOBI: no speech (speech-dispatcher did not answer within 1 s); ",
                     "the one line saying the server does not answer", timeout=5, starts=True)
        # Text from then on: the menu answers its keys on stdout.
        key_heard(game, "Down", "Intermediate Game ( 16 x 16 ), 2 of 8.", "text after the server fell silent")
        game.keys("Down", "Down", "Down", "Down", "Down", "Return")  # item 7, the sound switch
        key_heard(game, "Down", "ESCape = QUIT, 8 of 8.", "the menu after the sound switch")
        notes = [l for l in output_lines(game) if l.startswith("KOBI: no speech")]
        if notes != [note]:
            raise E2EError("expected one line about the voice, got %r" % notes)
        took = sigterm_saves(game, "SIGTERM with the server silent", sound=0)
        if server.commands <= answers:
            raise E2EError("the server was silent before the game asked it anything")
        print("  a server that %s: one line, text from then on, SIGTERM saved in %.2f s"
              % ("never answers" if answers == 0 else "falls silent after %d commands" % answers, took))
    finally:
        server.close()


def scenario_server_falls_silent(suite):
    scenario_silent_server(suite, answers=25)


def scenario_replay(suite):
    """The golden easy game, replayed at 8 times its pace, said in text."""
    game = suite.start("replay-spoken", wait_for_window=False,
                       args=("--replay", str(REPLAYS / "won-easy.kobirec"), "--replay-speed", "8", "--speak=text"))
    heard(game, EASY_START, "the replayed game begins", starts=True, timeout=20)
    won = heard(game, "Won in ", "the replayed win", starts=True, timeout=20)
    expect_exit(game, 0, "the replay's end")
    if output_lines(game)[-1] != ENDED:
        raise E2EError("the replay did not end with %r:\n%s" % (ENDED, game.stderr_text()))
    print("  a replay with --speak=text: the game, %r and the end said" % won)


CELL = re.compile(r"(covered|flag|question mark|empty|cheese|cat|\d), row (\d+), column (\d+)\.")
OPENED = re.compile(r"(\d+) buttons opened")


class EarPlayer:
    """Plays an easy game from what the game says alone, as a player who
    cannot see the screen: moves the cursor over the board to hear its
    buttons, works out which are safe from the numbers heard, uncovers
    them, and guesses only when nothing is sure."""

    def __init__(self, game):
        self.game = game
        self.seen = 0
        self.width = self.height = 8
        self.known = {}  # (x, y) -> "covered", "empty" or a number 1..8
        self.cats = set()
        self.cursor = (1, 1)
        self.stale = set()  # covered buttons an uncovering may have opened unheard
        self.end_said_after = None  # seconds from the key that ended the game to its end said

    def new_lines(self, settle=0.15):
        time.sleep(settle)
        lines = output_lines(self.game)
        fresh = lines[self.seen:]
        self.seen = len(lines)
        return fresh

    def hear(self, lines):
        outcome = None
        for line in lines:
            for what, row, column in CELL.findall(line):
                cell = (int(column), int(row))
                self.cursor = cell
                self.known[cell] = {"cheese": "empty"}.get(what, int(what) if what.isdigit() else what)
                self.stale.discard(cell)
            if OPENED.search(line):
                self.stale |= {c for c, v in self.known.items() if v == "covered"}
            if line.startswith("Won in") or line.startswith("Lost:"):
                outcome = line
        return outcome

    def press(self, key):
        before = len(output_lines(self.game))
        pressed = time.monotonic()
        self.game.keys(key)
        deadline = pressed + 5
        while time.monotonic() < deadline:
            lines = output_lines(self.game)[before:]
            if any(l.startswith(("Won in", "Lost:")) for l in lines):
                self.end_said_after = time.monotonic() - pressed
                break
            # An uncovering that wins says its cell first, then the win.
            if any(CELL.search(l) for l in lines) and (key != "space" or time.monotonic() - pressed > 1):
                break
            time.sleep(0.005)
        return self.hear(self.new_lines(0.25 if key == "space" else 0.0))

    def go(self, target):
        x, y = self.cursor
        tx, ty = target
        right = (tx - x) % self.width
        down = (ty - y) % self.height
        keys = (["Right"] * right if right <= self.width - right else ["Left"] * (self.width - right))
        keys += (["Down"] * down if down <= self.height - down else ["Up"] * (self.height - down))
        for key in keys:
            outcome = self.press(key)
            if outcome:
                return outcome
        return None

    def neighbours(self, cell):
        x, y = cell
        return [(i, j) for i in range(x - 1, x + 2) for j in range(y - 1, y + 2)
                if (i, j) != cell and 1 <= i <= self.width and 1 <= j <= self.height]

    def safe_cells(self):
        changed = True
        while changed:
            changed = False
            for cell, value in list(self.known.items()):
                if not isinstance(value, int):
                    continue
                covered = [n for n in self.neighbours(cell) if self.known.get(n) == "covered"]
                unknown = [n for n in covered if n not in self.cats]
                if unknown and len(covered) == value:
                    self.cats |= set(unknown)
                    changed = True
        safe = set()
        for cell, value in self.known.items():
            if isinstance(value, int):
                covered = [n for n in self.neighbours(cell) if self.known.get(n) == "covered"]
                if sum(n in self.cats for n in covered) == value:
                    safe |= {n for n in covered if n not in self.cats}
        return sorted(safe, key=lambda c: (c[1], c[0]))

    def sweep(self, cells):
        """Visits the cells, nearest first, to hear what each shows now."""
        todo = set(cells)
        while todo:
            x, y = self.cursor
            nearest = min(todo, key=lambda c: (min((c[0] - x) % 8, (x - c[0]) % 8) + min((c[1] - y) % 8, (y - c[1]) % 8), c))
            todo.discard(nearest)
            if nearest == self.cursor:
                continue
            outcome = self.go(nearest)
            if outcome:
                return outcome
            todo -= {c for c, v in self.known.items() if c in todo and v != "covered" and c not in self.stale}
        return None

    def play(self):
        self.hear(self.new_lines())
        outcome = self.press("space")  # the first button, under the cursor
        while not outcome:
            if self.stale or len(self.known) < self.width * self.height:
                unheard = [(x, y) for y in range(1, 9) for x in range(1, 9) if (x, y) not in self.known]
                outcome = self.sweep(set(unheard) | self.stale)
                self.stale.clear()
                if outcome:
                    break
            safe = self.safe_cells()
            if not safe:
                safe = [c for c, v in sorted(self.known.items(), key=lambda kv: (kv[0][1], kv[0][0]))
                        if v == "covered" and c not in self.cats][:1]
                if not safe:
                    break
            outcome = self.go(safe[0]) or self.press("space")
        return outcome


def scenario_by_ear(suite):
    """A whole easy game won by ear with --speak=text: the game is started,
    found in the menu, played from the announcements alone, a name entered
    and the low scores read. A guess can lose; then the next game is tried."""
    began = time.monotonic()
    for attempt in range(1, 16):
        if time.monotonic() - began > 150:
            break
        game = suite.start("by-ear", args=("--speak=text",))
        heard(game, TITLE, "the title")
        player = EarPlayer(game)
        game.keys("x")
        wait_for("the menu", lambda: MENU_SELECTED in output_lines(game), 10)
        player.new_lines(0)
        game.keys("Return")
        heard(game, EASY_START, "the easy game", starts=True)
        outcome = player.play()
        if outcome and outcome.startswith("Won in"):
            # The win is said at once, during its tune; the keys' way in and
            # the uncovering's click come first.
            if player.end_said_after is None or player.end_said_after > 1.0:
                raise E2EError("the win was said %s s after the winning key" % player.end_said_after)
            heard(game, "Congratulations!! You are the low scorer. What is your name, please?", "the name prompt", timeout=15,
                  within=True)  # on a loaded machine the prompt can come with the win, in one announcement
            game.keys("A", "n", "n", "Return")
            wait_for("the winner's message", lambda: any(l.endswith("Press any key to continue.") for l in output_lines(game)), 10)
            before = len(output_lines(game))
            game.keys("x")
            wait_for("the menu again", lambda: MENU_SELECTED in output_lines(game)[before:], 10)
            game.keys("Down", "Down", "Down", "Down", "Return")
            said = heard(game, "EASY GAME: time ", "the low scores", starts=True)
            if not said.endswith(", name Ann."):
                raise E2EError("the low scores say %r" % said)
            key_heard(game, "q", "Show Low Scores, 5 of 8.", "the menu after the scores")
            game.keys("Escape")
            expect_exit(game, 0, "Esc on the menu")
            transcript = os.environ.get("KOBI_TRANSCRIPT")
            if transcript:
                Path(transcript).write_text(game.stderr_text())
            print("  won by ear in game %d, %d lines: %s, said %.3f s after the winning key"
                  % (attempt, len(output_lines(game)), outcome, player.end_said_after))
            # The best time can be listened to: its replay says its game, from
            # the board to the win, and nothing of what came before it.
            listened = suite.start("by-ear-replay", wait_for_window=False, directory=game.directory,
                                   env={"XDG_CONFIG_HOME": game.env["XDG_CONFIG_HOME"]},
                                   args=("--replay", "best-easy.kobirec", "--replay-speed", "8", "--speak=text"))
            expect_exit(listened, 0, "the best time's replay")
            said = [l for l in output_lines(listened) if not l.startswith("KOBI: ")]
            if not said or not said[0].startswith(EASY_START) or outcome not in said or said[-1] != ENDED:
                raise E2EError("the best time's replay said:\n%s" % listened.stderr_text())
            print("  the best time's replay said its game, %r and the end" % outcome)
            return
        if outcome:  # lost: Esc once the tune has played and the message is up
            wait_for("the loser's message",
                     lambda: output_lines(game)[-1].endswith("Press any key to continue."), 15)
            if player.end_said_after is None or player.end_said_after > 1.0:
                raise E2EError("the loss was said %s s after the key" % player.end_said_after)
        game.keys("Escape")
        expect_exit(game, 0, "Esc after game %d" % attempt)
        print("  game %d: %s" % (attempt, outcome))
    raise E2EError("no easy game won by ear in %d tries" % attempt)


SCENARIOS = {"text": scenario_text, "by-ear": scenario_by_ear, "dispatcher": scenario_dispatcher,
             "fallback": scenario_fallback, "stalled-pipe": scenario_stalled_pipe,
             "silent-server": scenario_silent_server, "server-falls-silent": scenario_server_falls_silent,
             "replay": scenario_replay}


def main():
    return run_from_command_line(__doc__.split("\n")[0], SCENARIOS, add_game_options,
                                 lambda args: Suite(args.kobi, args.data, args.keep), "run(s) of the game")


if __name__ == "__main__":
    sys.exit(main())
