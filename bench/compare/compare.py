"""Measures the installed KOBI in Xvfb beside two reference programs and
writes BENCHMARKS.md. Started by bench/compare/run, which installs what it
needs first; see the README for how to run it.

Every figure is taken from outside the programs: map and first-frame times
by xwatch, input-to-pixel latency by probe (both in this folder, Xlib and
XTest), processor time from /proc/<pid>/stat, memory and threads from
/proc/<pid>/status. The reference programs, ref_sdl.c and ref_xlib.c, show
what a bare SDL2 window and a plain Xlib window cost on the same machine in
the same run.
"""

import argparse
import datetime
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# The reference figures (medians measured on this kind of machine)
# and the targets drawn from them.
REFERENCE = {"map_ms": 206.0, "peak_mb": 87.0, "waiting_cpu": 0.0, "latency_ms": 4.4}
REFERENCE_XLIB = {"map_ms": 9.0, "peak_mb": 3.0}
REFERENCE_SDL = {"map_ms": 33.0, "peak_mb": 14.0, "threads": 1}
TARGETS = {
    "map_ms": REFERENCE["map_ms"] / 4,
    "peak_mb": REFERENCE["peak_mb"] / 4,
    "menu_cpu": 0.5,
    "game_cpu": 0.5,
    "title_cpu": 2.0,
    "latency_ms": REFERENCE["latency_ms"],
}

WINDOW_PARK = (950, 710)  # the pointer rests in a corner of the 960 x 720 window
EASY_CELL_8_8 = (240 + 16 * 8 + 8, 95 + 16 * 8 + 8)  # middle of the easy board's last cell, screen pixels
# The middles of the hard board's first and last cells: its origin is (48, 31).
HARD_CELL_1_1 = (48 + 16 + 8, 31 + 16 + 8)
HARD_CELL_32_16 = (48 + 16 * 32 + 8, 31 + 16 * 16 + 8)
RESIZES_PER_SECOND = 60
# Clicks are timed on the window pixels this near the click: the clicked
# cell, whichever it is, not the counts the game also rewrites on its top line.
CLICK_NEAR = "40"
# How close to the bare SDL2 window the game should come. The budgets the
# README quotes are kept in budgets.json, the others here.
BUDGETS = {name: entry["figure"] for name, entry in json.loads((HERE / "budgets.json").read_text()).items()
           if isinstance(entry, dict)}
FLOOR = {"frame_ratio": BUDGETS["first_frame_ratio"], "click_ratio": 1.5, "resize_cpu": 15.0, "menu_wakes": 1.0,
         "title_cpu": 1.0, "peak_ratio": BUDGETS["peak_memory_ratio"]}

sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.dont_write_bytecode = True
from kobi_session import XConnection  # noqa: E402 - the raw X requests the tests use


def log(text):
    print(text, file=sys.stderr, flush=True)


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


# --- Building ---------------------------------------------------------------

def build(build_dir, jobs):
    log("Building and installing KOBI in %s" % build_dir)
    run(["cmake", "-S", str(REPO), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
         "-DKOBI_TESTS=OFF", "-DKOBI_BENCHMARKS=ON"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", str(build_dir), "-j", str(jobs)], stdout=subprocess.DEVNULL)
    prefix = build_dir / "prefix"
    shutil.rmtree(prefix, ignore_errors=True)
    run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], stdout=subprocess.DEVNULL)
    tools = build_dir / "compare"
    tools.mkdir(exist_ok=True)
    flags = ["-O2", "-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-std=c11", "-D_POSIX_C_SOURCE=200809L"]
    sdl_cflags = subprocess.run(["sdl2-config", "--cflags"], check=True, capture_output=True,
                                text=True).stdout.split()
    sdl_libs = subprocess.run(["sdl2-config", "--libs"], check=True, capture_output=True, text=True).stdout.split()
    for name, extra_flags, libs in [("xwatch", [], ["-lX11", "-lXext"]),
                                    ("probe", [], ["-lX11", "-lXext", "-lXtst"]),
                                    ("ref_sdl", sdl_cflags, sdl_libs),
                                    ("ref_xlib", [], ["-lX11"])]:
        run(["cc", *flags, *extra_flags, "-o", str(tools / name), str(HERE / (name + ".c")), *libs])
    return prefix, tools


# --- The X server -----------------------------------------------------------

class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-br", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise SystemExit("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise SystemExit("Xvfb did not report its display")
            number += chunk
        os.close(read_end)
        self.display = ":%d" % int(number)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# --- One program under watch ------------------------------------------------

class Watched:
    """A program started through xwatch: its map and first-frame times,
    its window and its process."""

    def __init__(self, tools, command, env, cwd=None):
        self.process = subprocess.Popen([str(tools / "xwatch"), "-t", "20", "--", *command], env=env, cwd=cwd,
                                        stdout=subprocess.PIPE, text=True)
        self.facts = {}
        for line in self.process.stdout:
            line = line.strip()
            if line == "ready":
                break
            name, _, value = line.partition(" ")
            self.facts[name] = value
        if "pid" not in self.facts:
            self.process.wait()
            raise RuntimeError("%s: no window (xwatch ended with %s)" % (command[0], self.process.returncode))
        self.pid = int(self.facts["pid"])
        self.window = self.facts["window"]
        self.map_ms = float(self.facts["map_ms"])
        self.frame_ms = float(self.facts["frame_ms"])

    def stop(self):
        if self.process.poll() is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        return self.wait(10)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
            return None


def cpu_seconds(pid):
    """Processor time of the whole process (all threads), from its stat
    file, and the same to the nanosecond from the threads' schedstat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    run_ns = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                run_ns += int(f.read().split()[0])
        except OSError:
            pass
    return ticks / CLOCK_TICKS, run_ns / 1e9


def cpu_percent(pid, seconds):
    start_ticks, start_ns = cpu_seconds(pid)
    started = time.monotonic()
    time.sleep(seconds)
    end_ticks, end_ns = cpu_seconds(pid)
    elapsed = time.monotonic() - started
    return 100 * (end_ticks - start_ticks) / elapsed, 100 * (end_ns - start_ns) / elapsed


def wake_ups(pid):
    """Times the process has been scheduled in, from its context switches."""
    count = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                count += int(line.split()[1])
    return count


def wake_ups_per_second(pid, seconds):
    start, started = wake_ups(pid), time.monotonic()
    time.sleep(seconds)
    return (wake_ups(pid) - start) / (time.monotonic() - started)


def resize_storm_cpu(display_number, window, pid, seconds):
    """Processor time while the window's size changes 60 times a second, as
    when its edge is dragged (ConfigureWindow straight to the X server: there
    is no window manager), and the time its last size took to be drawn."""
    window = int(window, 0)
    start_ticks, start_ns = cpu_seconds(pid)
    started = time.monotonic()
    with XConnection(display_number) as x:
        step = 0
        while time.monotonic() - started < seconds:
            w, h = 900 + 7 * (step % 15), 680 + 5 * (step % 9)
            x.request(__import__("struct").pack("<BxHIHxxII", 12, 5, window, 0x4 | 0x8, w, h))
            x.sync()
            step += 1
            time.sleep(max(0.0, started + step / RESIZES_PER_SECOND - time.monotonic()))
        x.request(__import__("struct").pack("<BxHIHxxII", 12, 5, window, 0x4 | 0x8, 960, 720))
        x.sync()
    end_ticks, end_ns = cpu_seconds(pid)
    elapsed = time.monotonic() - started
    time.sleep(0.5)
    return 100 * (end_ticks - start_ticks) / elapsed, 100 * (end_ns - start_ns) / elapsed


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))] if ordered else float("nan")


def p95(values):
    return percentile(values, 0.95)


def memory(pid):
    facts = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            facts[name] = value.split()
    return {"rss_mb": int(facts["VmRSS"][0]) / 1024, "peak_mb": int(facts["VmHWM"][0]) / 1024,
            "threads": int(facts["Threads"][0])}


def resident_by_mapping(pid, program):
    """Resident kB of each mapped file (by its name, versions left off),
    the program's own file as "the executable", and the heap, the stack,
    anonymous and shared memory."""
    sizes = {}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            parts = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                path = " ".join(parts[5:]) if len(parts) > 5 else "[anonymous]"
                if os.path.realpath(path) == os.path.realpath(program):
                    name = "the executable"
                elif path.startswith("/SYSV"):
                    name = "[shared memory: the window's framebuffer]"
                else:
                    name = re.sub(r"\.so[.0-9]*$", ".so", path.rsplit("/", 1)[-1])
            elif parts[0] == "Rss:":
                sizes[name] = sizes.get(name, 0) + int(parts[1])
    return sizes


def top_mappings(pid, program, count=8):
    """The mappings holding the most resident memory, for a memory miss."""
    return sorted(resident_by_mapping(pid, program).items(), key=lambda item: -item[1])[:count]


def xdotool(env, *arguments):
    run(["xdotool", *arguments], env=env, stdout=subprocess.DEVNULL)


def probe(tools, env, window, samples, *arguments):
    result = subprocess.run([str(tools / "probe"), window, str(samples), *arguments], env=env, capture_output=True,
                            text=True, timeout=600)
    facts = {}
    for line in result.stdout.splitlines():
        name, _, value = line.partition(" ")
        facts[name] = value
    if "median_ms" not in facts:
        raise RuntimeError("probe %s failed: %s" % (" ".join(arguments), result.stderr.strip()))
    return {"median_ms": float(facts["median_ms"]), "p90_ms": float(facts["p90_ms"]),
            "all_ms": [float(v) for v in facts["all_ms"].split()], "missed": int(facts["missed"]),
            "poll_us": float(facts["poll_us"]), "area": facts["area"]}


def perf_profile(pid, seconds):
    """The symbols a process spends its time in, when perf can say."""
    if shutil.which("perf") is None:
        return "perf is not installed"
    with tempfile.TemporaryDirectory() as scratch:
        data = os.path.join(scratch, "perf.data")
        recorded = subprocess.run(["perf", "record", "-q", "-g", "-o", data, "-p", str(pid), "--", "sleep",
                                   str(seconds)], capture_output=True, text=True)
        if recorded.returncode != 0:
            return "perf record failed: " + recorded.stderr.strip()[-300:]
        report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", "dso,symbol",
                                 "-g", "none", "--percent-limit", "2"], capture_output=True, text=True)
        lines = [line for line in report.stdout.splitlines() if line.strip() and not line.startswith("#")]
        return "\n".join(lines[:15]) or "perf recorded no samples"


# --- The measurements -------------------------------------------------------

def window_point(screen_x, screen_y):
    """The middle of a screen pixel in the 960 x 720 window."""
    return str(int((screen_x + 0.5) * 960 / 640)), str(int((screen_y + 0.5) * 720 / 350))


def measure_first_frames(tools, prefix, env, starts):
    """The first real frame of `starts` starts of each, the game and the
    bare SDL2 window in turn, each stopped once its first frame is seen: one
    start of each is too noisy to judge the two by. The pairs go kobi,
    ref_sdl, then ref_sdl, kobi, so that neither always comes first."""
    frames = {"kobi": [], "ref_sdl": []}
    commands = {"kobi": [str(prefix / "bin" / "kobi")], "ref_sdl": [str(tools / "ref_sdl")]}
    for start in range(starts):
        for name in ("kobi", "ref_sdl") if start % 2 == 0 else ("ref_sdl", "kobi"):
            watched = Watched(tools, commands[name], env)
            frames[name].append(watched.frame_ms)
            watched.stop()
    return frames


def measure_kobi(tools, prefix, env, samples, seconds, profile):
    game = Watched(tools, [str(prefix / "bin" / "kobi")], env)
    result = {"map_ms": game.map_ms, "frame_ms": game.frame_ms, "class": game.facts.get("class", "")}
    try:
        xdotool(env, "mousemove", "--window", game.window, *map(str, WINDOW_PARK))
        time.sleep(1)
        result["title_cpu"], result["title_cpu_ns"] = cpu_percent(game.pid, seconds)
        if profile.get("title_cpu"):
            result["title_profile"] = perf_profile(game.pid, seconds)
        xdotool(env, "windowfocus", "--sync", game.window)
        xdotool(env, "key", "a")
        time.sleep(1)
        result["menu_cpu"], result["menu_cpu_ns"] = cpu_percent(game.pid, seconds)
        result["menu_wakes"] = wake_ups_per_second(game.pid, seconds)
        if profile.get("menu_cpu"):
            result["menu_profile"] = perf_profile(game.pid, seconds)
        result["menu_key"] = probe(tools, env, game.window, samples, "key", "Down,Up", *map(str, WINDOW_PARK))
        xdotool(env, "key", "Return")  # the easy game
        time.sleep(1)
        result["game_cpu"], result["game_cpu_ns"] = cpu_percent(game.pid, seconds)
        result["game_wakes"] = wake_ups_per_second(game.pid, seconds)
        if profile.get("game_cpu"):
            result["game_profile"] = perf_profile(game.pid, seconds)
        result["game_key"] = probe(tools, env, game.window, samples, "key", "Tab", *map(str, WINDOW_PARK))
        result["game_click"] = probe(tools, env, game.window, samples, "click", "3", *window_point(*EASY_CELL_8_8))
        result.update(memory(game.pid))
        if profile.get("peak_mb"):
            result["mappings"] = top_mappings(game.pid, prefix / "bin" / "kobi")
        xdotool(env, "key", "Escape")
        result["exit_status"] = game.wait(10)
    finally:
        game.stop()
    return result


def measure_kobi_hard_game(tools, prefix, env, samples, seconds):
    """The hard game's first and last cells right-clicked (the mark and the
    count on the top line change), and a storm of new window sizes."""
    game = Watched(tools, [str(prefix / "bin" / "kobi")], env)
    result = {}
    try:
        xdotool(env, "mousemove", "--window", game.window, *map(str, WINDOW_PARK))
        xdotool(env, "windowfocus", "--sync", game.window)
        xdotool(env, "key", "a")
        time.sleep(1)
        xdotool(env, "key", "Down", "Down", "Return")
        time.sleep(1)
        result["click_top"] = probe(tools, env, game.window, samples, "click", "3", *window_point(*HARD_CELL_1_1),
                                    CLICK_NEAR)
        result["click_bottom"] = probe(tools, env, game.window, samples, "click", "3",
                                       *window_point(*HARD_CELL_32_16), CLICK_NEAR)
        result["resize_cpu"], result["resize_cpu_ns"] = resize_storm_cpu(int(env["DISPLAY"][1:]), game.window,
                                                                         game.pid, seconds)
        # The peak after the same sequence as the bare window's: input, then the storm.
        result["storm_peak_mb"] = memory(game.pid)["peak_mb"]
        result["storm_mappings"] = resident_by_mapping(game.pid, prefix / "bin" / "kobi")
        xdotool(env, "key", "Escape")
        result["exit_status"] = game.wait(10)
    finally:
        game.stop()
    return result


def measure_reference(tools, program, env, samples, seconds):
    watched = Watched(tools, [str(tools / program)], env)
    result = {"map_ms": watched.map_ms, "frame_ms": watched.frame_ms, "class": watched.facts.get("class", "")}
    try:
        xdotool(env, "mousemove", "--window", watched.window, *map(str, WINDOW_PARK))
        time.sleep(1)
        result["idle_cpu"], result["idle_cpu_ns"] = cpu_percent(watched.pid, seconds)
        result["idle_wakes"] = wake_ups_per_second(watched.pid, seconds)
        result["key"] = probe(tools, env, watched.window, samples, "key", "space", *map(str, WINDOW_PARK))
        result["click"] = probe(tools, env, watched.window, samples, "click", "1", "480", "360")
        result["click_near"] = probe(tools, env, watched.window, samples, "click", "1", "480", "360", CLICK_NEAR)
        result.update(memory(watched.pid))
        result["resize_cpu"], result["resize_cpu_ns"] = resize_storm_cpu(int(env["DISPLAY"][1:]), watched.window,
                                                                         watched.pid, seconds)
        result["storm_peak_mb"] = memory(watched.pid)["peak_mb"]
        result["storm_mappings"] = resident_by_mapping(watched.pid, tools / program)
    finally:
        watched.stop()
    return result


def measure_animated_reference(tools, env, seconds):
    """The floor of the animated title: the bare SDL2 window moving a square
    of the pointer's size every display frame."""
    watched = Watched(tools, [str(tools / "ref_sdl"), "animate"], env)
    try:
        xdotool(env, "mousemove", "--window", watched.window, *map(str, WINDOW_PARK))
        time.sleep(1)
        cpu, cpu_ns = cpu_percent(watched.pid, seconds)
    finally:
        watched.stop()
    return {"animated_cpu": cpu, "animated_cpu_ns": cpu_ns}


def run_google_benchmarks(build_dir):
    bench = build_dir / "kobi_bench"
    if not bench.exists():
        return []
    output = subprocess.run([str(bench), "--benchmark_repetitions=5", "--benchmark_format=json"],
                            check=True, capture_output=True, text=True).stdout
    runs = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        runs.setdefault(entry["run_name"], []).append(entry)
    rows = []
    for name, entries in runs.items():
        times = [e["real_time"] for e in entries]
        rows.append({"name": name, "unit": entries[0]["time_unit"], "median": statistics.median(times),
                     "min": min(times), "max": max(times), "iterations": entries[0]["iterations"]})
    return rows


# --- The report -------------------------------------------------------------

def spread(values):
    return statistics.median(values), min(values), max(values)


def fmt(value, digits=1):
    return ("%%.%df" % digits) % value


def with_range(values, digits=1):
    median, low, high = spread(values)
    return "%s (%s–%s)" % (fmt(median, digits), fmt(low, digits), fmt(high, digits))


def latency_summary(probes):
    pooled = [v for p in probes for v in p["all_ms"]]
    medians = [p["median_ms"] for p in probes]
    return {"median": statistics.median(pooled), "low": min(medians), "high": max(medians),
            "p90": statistics.quantiles(pooled, n=10)[-1], "count": len(pooled),
            "missed": sum(p["missed"] for p in probes),
            "poll_us": statistics.median(p["poll_us"] for p in probes)}


def latency_cell(summary):
    return "%.2f (%.2f–%.2f)" % (summary["median"], summary["low"], summary["high"])


def first_frames(kobi, sdl):
    """What the first frame's budget is judged on: every start timed in turn
    with the bare window's, where the runs hold them (each run's one start of
    each otherwise); the ratio of the two medians over all of them, each
    run's own ratio, and whether the budget is met."""
    interleaved = all(r.get("first_frames_ms") for r in kobi + sdl)
    if interleaved:
        k_frames = [v for r in kobi for v in r["first_frames_ms"]]
        s_frames = [v for r in sdl for v in r["first_frames_ms"]]
        run_ratios = [statistics.median(k["first_frames_ms"]) / statistics.median(s["first_frames_ms"])
                      for k, s in zip(kobi, sdl)]
    else:
        k_frames = [r["frame_ms"] for r in kobi]
        s_frames = [r["frame_ms"] for r in sdl]
        run_ratios = [k["frame_ms"] / s["frame_ms"] for k, s in zip(kobi, sdl)]
    ratio = statistics.median(k_frames) / statistics.median(s_frames)
    return {"interleaved": interleaved, "kobi": k_frames, "sdl": s_frames, "ratio": ratio,
            "run_ratios": run_ratios, "met": ratio <= FLOOR["frame_ratio"]}


def machine_line():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()
    return "%s, %d cores, Linux %s; load average %.1f at the end of the run" % (
        model, os.cpu_count(), platform.release(), load[0])


def sdl_version():
    try:
        return subprocess.run(["sdl2-config", "--version"], capture_output=True, text=True).stdout.strip()
    except OSError:
        return "?"


def write_report(path, args, kobi, sdl, xlib, google, desktop_class, started, machine):
    met = lambda ok: "**met**" if ok else "**missed**"
    lines = []
    add = lines.append
    add("# Benchmarks")
    add("")
    add("Written by `bench/compare/run` (%d run%s, %d input samples per probe and run, %d s per waiting "
        "screen) on %s. Machine: %s. SDL %s; Xvfb at 1280 × 1024 × 24, started with `-br`, no window manager."
        % (args.runs, "" if args.runs == 1 else "s", args.samples, args.seconds, started.strftime("%Y-%m-%d %H:%M"), machine, sdl_version()))
    add("")
    add("KOBI is measured as a player starts it: the installed `bin/kobi`, on a data directory that "
        "already holds its files, with a 960 × 720 window. Beside it, in the same run and in turn with it, two "
        "reference programs from `bench/compare/`: a bare SDL2 window on the framebuffer path (`ref_sdl.c`: a "
        "window surface, no renderer; fills itself once, waits in `SDL_WaitEvent`) and a plain Xlib window "
        "(`ref_xlib.c`: maps, fills itself on the first expose, waits in `XNextEvent`), both 960 × 720. "
        "Figures are medians with the range (lowest–highest) over the runs.")
    add("")

    k_map = spread([r["map_ms"] for r in kobi])[0]
    k_peak = spread([r["peak_mb"] for r in kobi])[0]
    k_menu = spread([r["menu_cpu"] for r in kobi])[0]
    k_game = spread([r["game_cpu"] for r in kobi])[0]
    k_title = spread([r["title_cpu"] for r in kobi])[0]
    lat_menu = latency_summary([r["menu_key"] for r in kobi])
    lat_tab = latency_summary([r["game_key"] for r in kobi])
    lat_click = latency_summary([r["game_click"] for r in kobi])
    worst_latency = max(lat_menu["median"], lat_tab["median"], lat_click["median"])
    outcome = {
        "map_ms": k_map < TARGETS["map_ms"],
        "peak_mb": k_peak < TARGETS["peak_mb"],
        "menu_cpu": k_menu <= TARGETS["menu_cpu"],
        "game_cpu": k_game <= TARGETS["game_cpu"],
        "title_cpu": k_title <= TARGETS["title_cpu"],
        "latency_ms": worst_latency <= TARGETS["latency_ms"],
    }

    add("## Targets")
    add("")
    add("The targets come from the issue's reference figures (medians on this kind of machine): mapped in "
        "206 ms, 87 MB of memory, 0.0 % of a core while waiting, 4.4 ms from input to pixel.")
    add("")
    add("| Target | KOBI (median) | Target | |")
    add("|---|---|---|---|")
    add("| Exec to window mapped | %.1f ms | under a quarter of 206 ms: < %.1f ms | %s |"
        % (k_map, TARGETS["map_ms"], met(outcome["map_ms"])))
    add("| Peak memory (VmHWM) | %.1f MB | under a quarter of 87 MB: < %.2f MB | %s |"
        % (k_peak, TARGETS["peak_mb"], met(outcome["peak_mb"])))
    add("| Processor, waiting on the menu | %.2f %% | ≤ 0.5 %% of a core | %s |" % (k_menu, met(outcome["menu_cpu"])))
    add("| Processor, during a game (time ticking) | %.2f %% | ≤ 0.5 %% of a core | %s |"
        % (k_game, met(outcome["game_cpu"])))
    add("| Processor, animated title | %.2f %% | ≤ 2 %% of a core | %s |" % (k_title, met(outcome["title_cpu"])))
    add("| Input to pixel (slowest of the three probes) | %.2f ms | no slower than 4.4 ms | %s |"
        % (worst_latency, met(outcome["latency_ms"])))
    add("")

    add("## At the floor of a bare SDL2 window")
    add("")
    add("The same figures of the bare SDL2 window (`ref_sdl.c`) are the floor: what any program on SDL's "
        "framebuffer path costs on this machine.")
    add("")
    # A goal missed here is named under "Misses" too.
    floor_missed = []

    def floor_met(goal, ok):
        if not ok:
            floor_missed.append(goal)
        return met(ok)

    add("| Goal | KOBI | bare SDL2 window | Goal | |")
    add("|---|---|---|---|---|")
    first = first_frames(kobi, sdl)
    interleaved, k_frames, s_frames = first["interleaved"], first["kobi"], first["sdl"]
    frame_ratio, run_ratios = first["ratio"], first["run_ratios"]
    starts_label = ("over %d starts of each in turn" % len(k_frames) if interleaved
                    else "one start of each in each of %d runs" % len(k_frames))
    add("| Exec to first real frame, ms, %s (the ratio's range: each run's) | %s | %s | "
        "within %.1f× (%.3f×, %.3f–%.3f×) | %s |" % (
            starts_label, with_range(k_frames), with_range(s_frames), FLOOR["frame_ratio"], frame_ratio,
            min(run_ratios), max(run_ratios),
            floor_met("the first real frame against the bare SDL2 window", first["met"])))
    s_clicks = [v for r in sdl for v in r["click_near" if "click_near" in r else "click"]["all_ms"]]
    for name, label in (("click_top", "hard game, first cell"), ("click_bottom", "hard game, last cell")):
        if not all(name in r for r in kobi):
            continue
        k_clicks = [v for r in kobi for v in r[name]["all_ms"]]
        ok = (statistics.median(k_clicks) <= FLOOR["click_ratio"] * statistics.median(s_clicks)
              and p95(k_clicks) <= FLOOR["click_ratio"] * p95(s_clicks))
        add("| Right click to pixel (%s), median / p95 ms | %.2f / %.2f | %.2f / %.2f | within %.1f× | %s |" % (
            label, statistics.median(k_clicks), p95(k_clicks), statistics.median(s_clicks), p95(s_clicks),
            FLOOR["click_ratio"], floor_met("right click to pixel (%s) against the bare SDL2 window" % label, ok)))
    if all("resize_cpu" in r for r in kobi):
        k_resize = spread([r["resize_cpu"] for r in kobi])[0]
        add("| Processor during a resize storm (%d sizes a second), %% of a core | %s | %s | < %.0f %% | %s |" % (
            RESIZES_PER_SECOND, with_range([r["resize_cpu"] for r in kobi]),
            with_range([r["resize_cpu"] for r in sdl]), FLOOR["resize_cpu"], floor_met("processor during a resize storm", k_resize < FLOOR["resize_cpu"])))
    k_wakes = spread([r["menu_wakes"] for r in kobi])[0]
    add("| Wake-ups a second, static menu | %s | %s (waiting) | ≤ %.0f | %s |" % (
        with_range([r["menu_wakes"] for r in kobi]), with_range([r["idle_wakes"] for r in sdl]), FLOOR["menu_wakes"],
        floor_met("wake-ups on the static menu", k_wakes <= FLOOR["menu_wakes"])))
    add("| Wake-ups a second, a game with its clock ticking | %s | — | about 1 | |"
        % with_range([r["game_wakes"] for r in kobi]))
    animated = with_range([r["animated_cpu"] for r in sdl], 2) + " (moving a square)" \
        if all("animated_cpu" in r for r in sdl) else "—"
    add("| Processor on the animated title, %% of a core | %s | %s | ≤ %.0f %% | %s |" % (
        with_range([r["title_cpu"] for r in kobi], 2), animated, FLOOR["title_cpu"],
        floor_met("processor on the animated title", k_title <= FLOOR["title_cpu"])))
    if all("storm_peak_mb" in r for r in kobi + sdl):
        k_storm = spread([r["storm_peak_mb"] for r in kobi])[0]
        s_storm = spread([r["storm_peak_mb"] for r in sdl])[0]
        add("| Peak memory (VmHWM) after input and the resize storm, MB | %s | %s | within %.1f× (%.2f×) | %s |" % (
            with_range([r["storm_peak_mb"] for r in kobi]), with_range([r["storm_peak_mb"] for r in sdl]),
            FLOOR["peak_ratio"], k_storm / s_storm, floor_met("peak memory against the bare SDL2 window", k_storm <= FLOOR["peak_ratio"] * s_storm)))
    for name, label in (("game_key", "Tab"), ("game_click", "right click")):
        pooled = [v for r in kobi for v in r[name]["all_ms"]]
        missed = sum(r[name]["missed"] for r in kobi)
        p99, slowest = percentile(pooled, 0.99), max(pooled)
        ok = (p99 <= BUDGETS["input_p99_ms"] and slowest <= BUDGETS["input_slowest_ms"] and missed == 0
              and len(pooled) >= BUDGETS["input_samples"])
        add("| %s to pixel in a game, its clock ticking: p99 / slowest ms over %d samples | %.2f / %.2f | — | "
            "p99 ≤ %g, none over %g | %s |" % (label, len(pooled), p99, slowest, BUDGETS["input_p99_ms"],
                                                 BUDGETS["input_slowest_ms"], floor_met("%s to pixel in a game" % label, ok)))
    add("")
    add("The first frame is timed over %d starts of each program per run, the game and the bare SDL2 window in "
        "turn, each stopped once its first frame is seen; the budget is judged on the ratio of the two medians over "
        "all of them (%d starts of each here)." % (args.starts, len(k_frames)) if interleaved else
        "The first frame is timed on each run's one start of each program (no run timed them in turn).")
    add("The budgets of the first frame, the peak memory and the keys and clicks in a game are kept in "
        "`bench/compare/budgets.json`, which the README quotes. Both programs' peak memory is read after the same "
        "sequence: the probes' keys and clicks, then the resize storm.")
    add("Clicks here are timed on the window pixels at most %s from the click (the clicked cell; the bare "
        "window's square), so that the probe's own looks cost the same for every cell." % CLICK_NEAR)
    add("Wake-ups are the process's context switches (`/proc/<pid>/status`) over the waiting time; every "
        "reply the program waits for from the X server counts as one. The resize storm sends ConfigureWindow "
        "straight to the X server (there is no window manager) %d times a second for the waiting time."
        % RESIZES_PER_SECOND)
    add("The title's floor is `ref_sdl animate`: the bare SDL2 window moving a square of the size of "
        "KOBI's pointer a step every display frame, sending only the rectangle it left and entered, "
        "asleep in `SDL_WaitEventTimeout` in between.")
    add("")

    add("## KOBI beside the reference programs")
    add("")
    add("| Measure | KOBI | bare SDL2 window | plain Xlib window | the issue's reference figures |")
    add("|---|---|---|---|---|")
    add("| Exec to window mapped, ms | %s | %s | %s | 206 (SDL2 window: 33; Xlib: 9) |" % (
        with_range([r["map_ms"] for r in kobi]), with_range([r["map_ms"] for r in sdl]),
        with_range([r["map_ms"] for r in xlib])))
    add("| Exec to first non-blank frame, ms | %s | %s | %s | — |" % (
        with_range([r["frame_ms"] for r in kobi]), with_range([r["frame_ms"] for r in sdl]),
        with_range([r["frame_ms"] for r in xlib])))
    add("| Processor while waiting, %% of a core | menu %s; game %s | %s | %s | 0.0 |" % (
        with_range([r["menu_cpu"] for r in kobi], 2), with_range([r["game_cpu"] for r in kobi], 2),
        with_range([r["idle_cpu"] for r in sdl], 2), with_range([r["idle_cpu"] for r in xlib], 2)))
    add("| Processor on the animated title, %% of a core | %s | — | — | — |"
        % with_range([r["title_cpu"] for r in kobi], 2))
    add("| Resident memory (VmRSS), MB | %s | %s | %s | — |" % (
        with_range([r["rss_mb"] for r in kobi]), with_range([r["rss_mb"] for r in sdl]),
        with_range([r["rss_mb"] for r in xlib])))
    add("| Peak memory (VmHWM), MB | %s | %s | %s | 87 (SDL2 window: 14; Xlib: 3) |" % (
        with_range([r["peak_mb"] for r in kobi]), with_range([r["peak_mb"] for r in sdl]),
        with_range([r["peak_mb"] for r in xlib])))
    add("| Threads | %s | %s | %s | SDL2 window: 1 |" % (
        with_range([r["threads"] for r in kobi], 0), with_range([r["threads"] for r in sdl], 0),
        with_range([r["threads"] for r in xlib], 0)))
    sdl_key = latency_summary([r["key"] for r in sdl])
    sdl_click = latency_summary([r["click"] for r in sdl])
    xlib_key = latency_summary([r["key"] for r in xlib])
    xlib_click = latency_summary([r["click"] for r in xlib])
    add("| Key to pixel, ms | menu Down/Up %s; game Tab %s | %s | %s | 4.4 |" % (
        latency_cell(lat_menu), latency_cell(lat_tab), latency_cell(sdl_key), latency_cell(xlib_key)))
    add("| Click to pixel, ms | game right click %s | %s | %s | 4.4 |" % (
        latency_cell(lat_click), latency_cell(sdl_click), latency_cell(xlib_click)))
    add("")
    add("Latency cells give the median of all samples pooled, with the range of the per-run medians. "
        "Ninetieth percentiles: KOBI menu %.2f, Tab %.2f, click %.2f ms; SDL2 window key %.2f, click %.2f ms; "
        "Xlib window key %.2f, click %.2f ms. %d of %d KOBI samples timed out (1 s). One look at the probed area "
        "took %.0f–%.0f µs (median per probe), which bounds the resolution."
        % (lat_menu["p90"], lat_tab["p90"], lat_click["p90"], sdl_key["p90"], sdl_click["p90"], xlib_key["p90"],
           xlib_click["p90"], lat_menu["missed"] + lat_tab["missed"] + lat_click["missed"],
           lat_menu["count"] + lat_tab["count"] + lat_click["count"] + lat_menu["missed"] + lat_tab["missed"]
           + lat_click["missed"],
           min(s["poll_us"] for s in (lat_menu, lat_tab, lat_click, sdl_key, xlib_key)),
           max(s["poll_us"] for s in (lat_menu, lat_tab, lat_click, sdl_key, xlib_key))))
    add("")
    add("KOBI's window class is `%s`; the installed desktop file says StartupWMClass=%s%s."
        % (kobi[0]["class"], desktop_class or "?",
           "" if kobi[0]["class"].split()[-1:] == [desktop_class] else " (they differ!)"))
    add("Exit status after Esc: %s." % ", ".join(str(r.get("exit_status")) for r in kobi))
    add("")

    add("### Every run")
    add("")
    add("| Run | KOBI map / frame ms | title / menu / game CPU % | KOBI RSS / peak MB | SDL2 map / frame ms | "
        "Xlib map / frame ms | first frame in turn, KOBI / SDL2 median ms |")
    add("|---|---|---|---|---|---|---|")
    for i, (k, s, x) in enumerate(zip(kobi, sdl, xlib), 1):
        in_turn = "%.1f / %.1f" % (statistics.median(k["first_frames_ms"]), statistics.median(s["first_frames_ms"])) \
            if interleaved else "—"
        add("| %d | %.1f / %.1f | %.2f / %.2f / %.2f | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %s |" % (
            i, k["map_ms"], k["frame_ms"], k["title_cpu"], k["menu_cpu"], k["game_cpu"], k["rss_mb"], k["peak_mb"],
            s["map_ms"], s["frame_ms"], x["map_ms"], x["frame_ms"], in_turn))
    add("")
    add("Processor time from the threads' schedstat (nanoseconds, against the tick counts of `stat` above), "
        "medians: KOBI title %.3f %%, menu %.3f %%, game %.3f %%; SDL2 window %.3f %%; Xlib window %.3f %%." % (
            spread([r["title_cpu_ns"] for r in kobi])[0], spread([r["menu_cpu_ns"] for r in kobi])[0],
            spread([r["game_cpu_ns"] for r in kobi])[0], spread([r["idle_cpu_ns"] for r in sdl])[0],
            spread([r["idle_cpu_ns"] for r in xlib])[0]))
    if all("animated_cpu_ns" in r for r in sdl):
        add("The SDL2 window moving its square: %.3f %%." % spread([r["animated_cpu_ns"] for r in sdl])[0])
    add("")

    if all("storm_mappings" in r for r in kobi + sdl):
        add("### Memory beside the bare SDL2 window")
        add("")
        add("Resident memory by mapping (`/proc/<pid>/smaps`, kB) at the end of the last run, after the same "
            "sequence for both; the rows where the two differ by 16 kB or more, largest difference first.")
        add("")
        add("| Mapping | KOBI | bare SDL2 window | difference |")
        add("|---|---|---|---|")
        k_maps, s_maps = kobi[-1]["storm_mappings"], sdl[-1]["storm_mappings"]
        rows = [(k_maps.get(n, 0) - s_maps.get(n, 0), n) for n in set(k_maps) | set(s_maps)]
        for difference, name in sorted(rows, key=lambda row: (-abs(row[0]), row[1])):
            if abs(difference) >= 16:
                add("| %s | %d | %d | %+d |" % (name, k_maps.get(name, 0), s_maps.get(name, 0), difference))
        add("| all | %d | %d | %+d |" % (sum(k_maps.values()), sum(s_maps.values()),
                                          sum(k_maps.values()) - sum(s_maps.values())))
        only = sorted(n for n in k_maps if n not in s_maps and n.endswith(".so"))
        add("")
        add("Libraries KOBI maps that the bare window does not: %s." % (", ".join("`%s`" % n for n in only) or "none"))
        add("")

    add("## In-process benchmarks")
    add("")
    if google:
        add("`kobi_bench` (Google Benchmark), 5 repetitions: median and range of the real time per iteration.")
        add("")
        add("| Benchmark | Median | Range | Iterations |")
        add("|---|---|---|---|")
        for row in google:
            add("| %s | %.1f %s | %.1f–%.1f | %d |" % (row["name"], row["median"], row["unit"], row["min"], row["max"],
                                                   row["iterations"]))
    else:
        add("`kobi_bench` was not built (KOBI_BENCHMARKS off).")
    add("")

    add("## Misses")
    add("")
    missed = [name for name, ok in outcome.items() if not ok]
    if not missed and not floor_missed:
        add("Every target and every goal at the floor is met in this run.")
    for goal in floor_missed:
        add("- At the floor: %s (the table above; where the time goes, below)." % goal)
    if floor_missed:
        add("")
    for name in missed:
        add("### %s" % name)
        add("")
        if name.endswith("_cpu"):
            screen = name.split("_")[0]
            profiles = [r.get(screen + "_profile") for r in kobi if r.get(screen + "_profile")]
            if profiles:
                add("Where the time goes (perf, one run):")
                add("")
                add("```")
                add(profiles[0])
                add("```")
        elif name == "peak_mb":
            maps = [r.get("mappings") for r in kobi if r.get("mappings")]
            if maps:
                add("Largest resident mappings (kB):")
                add("")
                for mapping, size in maps[0]:
                    add("- %s: %d" % (mapping, size))
        elif name == "map_ms":
            add("KOBI maps in %.1f ms; the bare SDL2 window maps in %.1f ms, SDL's own floor." % (
                k_map, spread([r["map_ms"] for r in sdl])[0]))
        add("")
    add("")
    notes = HERE / "notes.md"
    if notes.exists():
        add(notes.read_text().strip())
        add("")

    add("## How it is measured")
    add("")
    add("- **Mapped, first frame:** `xwatch` selects SubstructureNotify on the root window, takes the time just "
        "before it forks and execs the program, and stamps the first MapNotify of a top-level window; then it "
        "looks at the whole window through MIT-SHM until a pixel is not black (an Xvfb started with `-br` shows "
        "a new window black).")
    if interleaved:
        add("- **First frame in turn:** in every run, %d starts of the game and %d of the bare SDL2 window, one of "
            "each in turn (the game first in one pair, the bare window in the next), each timed by `xwatch` as "
            "above and ended (SIGTERM) once its first frame is seen; the machine's load moves both alike, and the "
            "budget is judged on the medians over all the runs' starts." % (
                args.starts, args.starts))
    add("- **Processor:** after 1 s to settle, utime + stime of the whole process from `/proc/<pid>/stat` over "
        "%d s, in percent of one core (the clock tick is %d ms, so one tick is %.2f %%). Title: right after "
        "the start; menu: after a key; game: the easy game after Enter, its time field ticking."
        % (args.seconds, 1000 // CLOCK_TICKS, 100 / CLOCK_TICKS / args.seconds))
    add("- **Memory, threads:** VmRSS, VmHWM and Threads from `/proc/<pid>/status` after all the probes, so "
        "the peak covers the title, the menu and a game.")
    add("- **Input to pixel:** `probe` sends the input with XTest (XTestFakeKeyEvent / XTestFakeButtonEvent, "
        "press and release) and looks at the affected area through MIT-SHM until a pixel differs, timing with "
        "CLOCK_MONOTONIC. It finds the area first: pixels the input changes in two of three tries, less those "
        "that change by themselves in 1.1 s (the game's clock). Each sample waits 40–90 ms first, so that the "
        "program is asleep when the input comes. KOBI: Down/Up on the menu (the highlighted first letter of the "
        "selected item and the pointer beside it), Tab on the "
        "easy game's cursor cell (the mark and the counts above the board), a right click on the board's last "
        "cell; reference programs: Space and a left click, each toggling a 96 × 96 square.")
    add("")
    # The web page's section is bench/web/run's: kept as it stands.
    try:
        old = Path(path).read_text()
    except OSError:
        old = ""
    kept = re.search(r"^## In a web browser\n.*?(?=^## |\Z)", old, re.S | re.M)
    text = "\n".join(lines)
    if kept:
        text = text.rstrip("\n") + "\n\n" + kept.group(0).rstrip("\n") + "\n"
    Path(path).write_text(text)


def installed_desktop_class(prefix):
    for desktop in (prefix / "share" / "applications").glob("*.desktop"):
        for line in desktop.read_text().splitlines():
            if line.startswith("StartupWMClass="):
                return line.split("=", 1)[1]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--samples", type=int, default=100, help="input samples per probe and run")
    parser.add_argument("--seconds", type=int, default=10, help="seconds on each waiting screen")
    parser.add_argument("--starts", type=int, default=30,
                        help="starts of the game and of the bare SDL2 window, in turn, timed to the first frame per run")
    parser.add_argument("--build", default=str(REPO / "build-compare"), help="build directory")
    parser.add_argument("--output", default=str(REPO / "BENCHMARKS.md"))
    parser.add_argument("--no-build", action="store_true", help="use what --build already holds")
    parser.add_argument("--report-only", action="store_true",
                        help="write the report again from the last run's results.json, measuring nothing")
    args = parser.parse_args()

    started = datetime.datetime.now()
    build_dir = Path(args.build).resolve()
    raw = build_dir / "compare" / "results.json"
    if args.report_only:
        saved = json.loads(raw.read_text())
        args.runs, args.samples, args.seconds = saved["runs"], saved["samples"], saved["seconds"]
        args.starts = saved.get("starts", 0)
        write_report(args.output, args, saved["kobi"], saved["ref_sdl"],
                     saved["ref_xlib"], saved["kobi_bench"], saved["desktop_class"],
                     datetime.datetime.fromisoformat(saved["started"]), saved["machine"])
        log("Wrote %s from %s" % (args.output, raw))
        return
    if args.no_build:
        prefix, tools = build_dir / "prefix", build_dir / "compare"
    else:
        prefix, tools = build(build_dir, os.cpu_count() or 2)
    data_home = build_dir / "compare" / "data-home"
    config_home = build_dir / "compare" / "config-home"
    shutil.rmtree(data_home, ignore_errors=True)
    shutil.rmtree(config_home, ignore_errors=True)

    xvfb = Xvfb()
    # The remembered window goes to a scratch directory too: every start opens
    # at the same size, and the player's own ~/.config is left alone.
    env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=str(data_home),
               XDG_CONFIG_HOME=str(config_home))
    env.pop("WAYLAND_DISPLAY", None)
    kobi, sdl, xlib = [], [], []
    profile = {}
    try:
        # One start of each first, unmeasured: the game copies its shipped
        # files, and the page cache warms up.
        for command in ([str(prefix / "bin" / "kobi")], [str(tools / "ref_sdl")], [str(tools / "ref_xlib")]):
            Watched(tools, command, env).stop()
        for run_number in range(1, args.runs + 1):
            log("Run %d of %d" % (run_number, args.runs))
            kobi.append(measure_kobi(tools, prefix, env, args.samples, args.seconds, profile))
            kobi[-1].update(measure_kobi_hard_game(tools, prefix, env, args.samples, args.seconds))
            sdl.append(measure_reference(tools, "ref_sdl", env, args.samples, args.seconds))
            sdl[-1].update(measure_animated_reference(tools, env, args.seconds))
            xlib.append(measure_reference(tools, "ref_xlib", env, args.samples, args.seconds))
            starts = measure_first_frames(tools, prefix, env, args.starts)
            kobi[-1]["first_frames_ms"], sdl[-1]["first_frames_ms"] = starts["kobi"], starts["ref_sdl"]
        # A miss is looked into in one more run, with perf and the memory map.
        medians = {name: statistics.median(r[name] for r in kobi) for name in ("title_cpu", "menu_cpu", "game_cpu",
                                                                               "peak_mb")}
        profile = {name: medians[name] > TARGETS[name] if name != "peak_mb" else medians[name] >= TARGETS[name]
                   for name in medians}
        if any(profile.values()):
            log("Looking into the misses: %s" % ", ".join(name for name, on in profile.items() if on))
            extra = measure_kobi(tools, prefix, env, 5, args.seconds, profile)
            for key in ("title_profile", "menu_profile", "game_profile", "mappings"):
                if key in extra:
                    kobi[0][key] = extra[key]
    finally:
        xvfb.close()
    log("Running kobi_bench")
    google = run_google_benchmarks(build_dir)
    desktop_class = installed_desktop_class(prefix)
    machine = machine_line()
    raw.write_text(json.dumps({"kobi": kobi, "ref_sdl": sdl, "ref_xlib": xlib,
                               "kobi_bench": google, "desktop_class": desktop_class, "started": started.isoformat(),
                               "machine": machine, "runs": args.runs, "samples": args.samples,
                               "seconds": args.seconds, "starts": args.starts}, indent=1))
    write_report(args.output, args, kobi, sdl, xlib, google, desktop_class, started, machine)
    log("Wrote %s (raw figures in %s)" % (args.output, raw))


if __name__ == "__main__":
    main()
