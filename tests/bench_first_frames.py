"""The first frame's budget as bench/compare judges it: on the medians of
every start timed in turn over all the runs, each run's one start of each
only where no run timed them in turn. A wrong judgement would tell the
README's budget met, or missed, against the figures."""
import sys
from pathlib import Path

source = Path(sys.argv[1])
sys.path.insert(0, str(source / "bench" / "compare"))
sys.dont_write_bytecode = True
import compare  # noqa: E402

budget = compare.FLOOR["frame_ratio"]
failures = []

# (what, the game's runs, the bare window's runs, ratio, each run's ratio)
# A run: its one start's frame_ms, then the starts in turn (None: not timed).
CASES = [
    # The pooled medians (20.5 and 21.75) are met; the means (23.5 and 21.75)
    # and the single starts (25 and 21) are not, and neither run alone nor
    # the runs' own ratios give the pooled one.
    ("starts in turn, two runs", [(25, [20, 21, 22]), (25, [19, 19, 40])], [(21, [20.5, 21.5, 22.5]), (21, [21, 22, 23])],
     20.5 / 21.75, [21 / 21.5, 19 / 22]),
    # Exactly at the budget's ratio: met.
    ("at the budget", [(30, [20, 20, 20])], [(30, [20 / budget] * 3)], budget, [budget]),
    # One run without starts in turn: every run's single start.
    ("single starts", [(25, [20, 21, 22]), (24, None)], [(20, [30, 30, 30]), (20, None)], 24.5 / 20,
     [25 / 20, 24 / 20]),
]


def runs(spec):
    out = []
    for frame, starts in spec:
        run = {"frame_ms": frame}
        if starts is not None:
            run["first_frames_ms"] = list(starts)
        out.append(run)
    return out


for what, kobi, sdl, ratio, run_ratios in CASES:
    got = compare.first_frames(runs(kobi), runs(sdl))
    if abs(got["ratio"] - ratio) > 1e-9:
        failures.append("%s: ratio %.4f, not %.4f" % (what, got["ratio"], ratio))
    if got["met"] != (ratio <= budget + 1e-12):
        failures.append("%s: judged %s at %.4f against %.2f" % (what, "met" if got["met"] else "missed", ratio,
                                                                 budget))
    if any(abs(a - b) > 1e-9 for a, b in zip(got["run_ratios"], run_ratios)) or len(got["run_ratios"]) != len(run_ratios):
        failures.append("%s: each run's ratio %s, not %s" % (what, got["run_ratios"], run_ratios))
    starts = sum(len(s) for _, s in kobi) if all(s is not None for _, s in kobi + sdl) else len(kobi)
    if len(got["kobi"]) != starts or len(got["sdl"]) != starts:
        failures.append("%s: %d and %d starts counted, not %d" % (what, len(got["kobi"]), len(got["sdl"]), starts))

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the first frame's budget is judged on the starts in turn, %d cases" % len(CASES))
