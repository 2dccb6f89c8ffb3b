"""The headline benchmarks against a committed baseline, and instruction counts of a few
hot paths.

  bench.py times [--update]      runs the headline Google Benchmarks, prints each one's
                                 time against bench/baseline.json as a ratio (timings are
                                 noisy: a report, never a verdict)
  bench.py instructions [--update]
                                 counts the instructions of a few whole headless runs
                                 under callgrind and fails when one rose more than 10%
                                 above bench/instructions.json (deterministic: the same
                                 binary, inputs and environment give the same count)

--update writes the figures measured as the new baseline. BUILD (default build/) is the
release tree.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (executable, benchmark filter): a frame of the engine, a visit's frame, a level, the
# start, the tweens.
HEADLINE = [
    ("engine_bench", "BM_FrameWithBehaviours/1000$|BM_EmptyFrame/0$"),
    ("salon_bench", "BM_SalonFrameDuringPiercing"),
    ("level_bench", "BM_WholeAutoplayedLevel/1$"),
    ("startup_bench", "BM_HeadlessStartToFirstFrame"),
    ("tween_bench", "BM_TweenFrame/1000$"),
]

# Whole headless runs whose instruction count is held: an idle salon, one autoplayed
# visit, one autoplayed bonus level.
RUNS = {
    "idle_salon_600_frames": ["--video", "none", "--seed", "1", "--frames", "600"],
    "autoplayed_visit": ["--video", "none", "--seed", "1", "--autoplay", "1"],
    "autoplayed_level_2": ["--video", "none", "--seed", "1", "--autoplay", "1", "--scene", "Level_2"],
}
RISE = 0.10


def load(name):
    path = os.path.join(ROOT, "bench", name)
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        return json.load(f)


def save(name, figures):
    with open(os.path.join(ROOT, "bench", name), "w") as f:
        json.dump(figures, f, indent=2, sort_keys=True)
        f.write("\n")


def times(build, update):
    measured = {}
    for exe, pattern in HEADLINE:
        path = os.path.join(build, exe)
        if not os.path.exists(path):
            sys.exit(f"bench: {path} is missing: build the release tree first")
        out = subprocess.run([path, f"--benchmark_filter={pattern}", "--benchmark_format=json",
                              "--benchmark_min_time=0.2"], capture_output=True, text=True, check=True).stdout
        for b in json.loads(out)["benchmarks"]:
            # A child process's run reports its CPU time (steadier than wall time on a busy
            # machine); other manual-time benchmarks the wall time of the measured part
            # (Google Benchmark marks them in the name only); the rest CPU time.
            if "child_cpu_ms" in b:
                fig = {"time": b["child_cpu_ms"], "unit": "ms"}
            elif b["name"].endswith("/manual_time"):
                fig = {"time": b["real_time"], "unit": b["time_unit"]}
            else:
                fig = {"time": b["cpu_time"], "unit": b["time_unit"]}
            measured[f"{exe}/{b['name']}"] = fig
    baseline = load("baseline.json")
    for name, fig in sorted(measured.items()):
        base = baseline.get(name)
        ratio = f"{fig['time'] / base['time']:.2f}x" if base and base["time"] > 0 else "new"
        print(f"{name:60} {fig['time']:12.3f} {fig['unit']:3} {ratio:>8}")
    if update:
        save("baseline.json", measured)
        print("bench: baseline.json updated")
    return 0


def instructions_of(exe, args):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        data = os.path.join(tmp, "data")
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", exe, "--data-dir", data,
                        "--probe-url", "http://127.0.0.1:9/"] + args,
                       capture_output=True, text=True, check=True, env=dict(os.environ, LC_ALL="C"))
        with open(out) as f:
            for line in f:
                m = re.match(r"summary:\s+(\d+)", line) or re.match(r"totals:\s+(\d+)", line)
                if m:
                    return int(m.group(1))
    raise RuntimeError(f"no instruction total in callgrind's output for {args}")


def instructions(build, update):
    exe = os.path.join(build, "salon")
    if not os.path.exists(exe):
        sys.exit(f"bench: {exe} is missing: build the release tree first")
    baseline = load("instructions.json")
    measured, failed = {}, []
    for name, args in RUNS.items():
        count = instructions_of(exe, args)
        measured[name] = count
        base = baseline.get(name)
        if base:
            change = count / base - 1
            verdict = "ok" if change <= RISE else f"ROSE more than {RISE:.0%}"
            if change > RISE:
                failed.append(name)
            print(f"{name:28} {count:>15,} instructions  {change:+7.1%} against {base:,}  {verdict}")
        else:
            print(f"{name:28} {count:>15,} instructions  (no baseline)")
    if update:
        save("instructions.json", measured)
        print("bench: instructions.json updated")
        return 0
    if failed:
        print(f"bench: {', '.join(failed)} rose; if the rise is meant, run scripts/bench instructions --update",
              file=sys.stderr)
        return 1
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("what", choices=["times", "instructions"])
    p.add_argument("--update", action="store_true")
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    a = p.parse_args()
    return times(a.build, a.update) if a.what == "times" else instructions(a.build, a.update)


if __name__ == "__main__":
    sys.exit(main())
