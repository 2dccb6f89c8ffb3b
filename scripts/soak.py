#!/usr/bin/python3
"""Fault soak of the salon executable (run through scripts/soak).

Each fault class runs the real game many times and checks what a player would lose:
  kill       kill -9 at random moments of an autoplay; the store stays intact and no
             finished visit's increment is lost
  damaged    a damaged store: the game plays on and leaves the file as it was
  locked     a store locked by another program at start-up: the visits played
             meanwhile are saved once it is free
  lock-stall a store locked by another program in the middle of a game: no frame takes
             a second or more while it is, and the visits are saved once it is free
  read-only  a read-only data directory: the game plays on, nothing changes
  full-disk  a full disk (a small tmpfs): the game plays on, never stuck on the post,
             and saves again once there is room
  arguments  bad and random arguments: a message and an exit, never a crash
  memory     peak memory flat over many visits (long runs only)
  sanitizer  runs of the ASan/UBSan build, headless and offscreen
One summary line per class with its figures; the exit status is 1 on any failure.
"""
import argparse
import os
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SALON = os.path.join(ROOT, "build", "salon")
SALON_ASAN = os.path.join(ROOT, "build-asan", "salon")
STORE = "prefs.sqlite"
KEY = "GameLevel"


class Tally:
    def __init__(self, name):
        self.name = name
        self.runs = self.kills = self.visits = 0
        self.failures = []
        self.skipped = None

    def fail(self, what):
        self.failures.append(what)

    def line(self):
        if self.skipped:
            return f"{self.name:<10} skipped: {self.skipped}"
        return (f"{self.name:<10} runs={self.runs} kills={self.kills} visits={self.visits} "
                f"failures={len(self.failures)}")


class Game:
    """A salon process whose trace lines are collected as they come."""

    def __init__(self, args, exe=SALON, prefix=None, env=None):
        cmd = (prefix or []) + [exe] + args
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, text=True, env=env)
        self.lines = []
        self.err = ""
        self.first_scene = threading.Event()
        self._out = threading.Thread(target=self._read_out, daemon=True)
        self._err = threading.Thread(target=self._read_err, daemon=True)
        self._out.start()
        self._err.start()

    def _read_out(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))
            if line.startswith("scene "):
                self.first_scene.set()
        self.first_scene.set()

    def _read_err(self):
        self.err = self.proc.stderr.read()

    def wait(self, timeout=600):
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = self.proc.wait()
            self.err += "\n(soak: timed out)"
        self._out.join()
        self._err.join()
        return code

    def kill(self):
        self.proc.kill()


def run(args, exe=SALON, prefix=None, timeout=600, env=None):
    g = Game(args, exe, prefix, env)
    code = g.wait(timeout)
    return code, g.lines, g.err


def restarts_in(lines):
    """Restarts whose counter write had returned when the line was printed: each scene
    loaded after the salon. (A bonus level that cannot be loaded counts too, but its
    error is written once per run, so it is not counted here: a lower bound.)"""
    count, previous = 0, None
    for line in lines:
        if line.startswith("scene "):
            if previous == "Piercing":
                count += 1
            previous = line[6:]
    return count


def posts_in(lines):
    return sum(1 for line in lines if line.startswith("post "))


def stored(path, key=KEY, default=0):
    if not os.path.exists(path):
        return default
    db = sqlite3.connect(path)
    try:
        row = db.execute("SELECT value FROM prefs WHERE key = ?", (key,)).fetchone()
        return row[0] if row else default
    except sqlite3.DatabaseError:
        return default
    finally:
        db.close()


def intact(path):
    if not os.path.exists(path):
        return True
    db = sqlite3.connect(path)
    try:
        return db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
    except sqlite3.DatabaseError:
        return False
    finally:
        db.close()


# The autoplay's rewarded unlock asks the connectivity probe: a closed local port keeps
# the soak off the network (and the probe offline).
OFFLINE_PROBE = "http://127.0.0.1:9/"


def headless(data, *extra):
    return ["--video", "none", "--data-dir", data, "--trace", "--probe-url", OFFLINE_PROBE] + list(extra)


# ---- fault classes


def soak_kills(t, tmp, rng, runs):
    data = os.path.join(tmp, "kills")
    expected = 0
    for i in range(runs):
        g = Game(headless(data, "--autoplay", "1000000", "--seed", str(rng.randrange(1, 10**6))))
        if rng.random() < 0.8:  # else killed while it starts
            g.first_scene.wait(30)
        time.sleep(rng.uniform(0.0, 2.5))
        g.kill()
        g.wait()
        t.runs += 1
        t.kills += 1
        done = restarts_in(g.lines)
        t.visits += posts_in(g.lines)
        store = os.path.join(data, STORE)
        if not intact(store):
            t.fail(f"run {i}: the store is damaged")
            break
        have = stored(store)
        # Every restart seen is in the store; a restart counts at most twice (a bonus
        # level that is not there is pressed again), and one more may have been saved
        # just before the kill.
        if have < expected + done:
            t.fail(f"run {i}: {KEY} is {have}, the visits finished make at least {expected + done}")
        if have > expected + 2 * (posts_in(g.lines) + 1):
            t.fail(f"run {i}: {KEY} is {have}, more than the visits played could make")
        expected = have


def damage(path, rng, how):
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        if how == "garbage":
            f.seek(rng.randrange(0, size))
            f.write(os.urandom(rng.randrange(1, 200)))
        elif how == "truncated":
            f.truncate(rng.randrange(1, size))
        else:
            f.seek(0)
            f.write(b"this is not a database at all" * 10)
            f.truncate()


def soak_damaged(t, tmp, rng, runs):
    for i in range(runs):
        data = os.path.join(tmp, f"damaged{i}")
        code, _, err = run(headless(data, "--autoplay", "1"))
        store = os.path.join(data, STORE)
        how = rng.choice(["garbage", "truncated", "text"])
        damage(store, rng, how)
        if intact(store) and how == "garbage":
            continue  # the bytes landed in free space: not damaged after all
        before = open(store, "rb").read()
        code, lines, err = run(headless(data, "--autoplay", "2", "--seed", str(i + 1)))
        t.runs += 1
        t.visits += restarts_in(lines)
        if code != 0:
            t.fail(f"run {i} ({how}): exit {code}: {err[-300:]}")
        if open(store, "rb").read() != before:
            t.fail(f"run {i} ({how}): the damaged file was changed")


def exclusive_lock(store):
    lock = sqlite3.connect(store, isolation_level=None)
    lock.execute("BEGIN EXCLUSIVE")
    return lock


def play_with_store_locked(t, data, seed, visits, taken_after, held, extra=()):
    """Plays visits while another program holds the store locked: taken taken_after
    seconds after the first scene (None: before the game starts) and released held
    seconds after that (or after the first scene). The game must end well with every
    restart it saw in the store. Returns the game."""
    run(headless(data, "--frames", "1"))
    store = os.path.join(data, STORE)
    start = stored(store)
    lock = exclusive_lock(store) if taken_after is None else None
    g = Game(headless(data, "--autoplay", str(visits), "--seed", str(seed), *extra))
    g.first_scene.wait(30)
    if lock is None:
        time.sleep(taken_after)
        lock = exclusive_lock(store)
    time.sleep(held)
    lock.execute("COMMIT")
    lock.close()
    code = g.wait()
    t.runs += 1
    done = restarts_in(g.lines)
    t.visits += done
    if code != 0:
        t.fail(f"seed {seed}: exit {code}: {g.err[-300:]}")
    if stored(store) != start + done:
        t.fail(f"seed {seed}: {KEY} is {stored(store)}, expected {start + done}")
    return g


def soak_locked(t, tmp, rng, runs):
    for i in range(runs):
        play_with_store_locked(t, os.path.join(tmp, f"locked{i}"), i + 1, 2, None, rng.uniform(0.0, 0.6))


def worst_frame_us(err):
    """The worst frame time of the --profile report on stderr, in microseconds."""
    for line in err.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "frame":
            return float(parts[2])
    return None


def soak_lock_stall(t, tmp, rng, runs):
    for i in range(runs):
        taken_after = rng.uniform(0.0, 0.2)
        held = rng.uniform(0.5, 1.5)
        g = play_with_store_locked(t, os.path.join(tmp, f"stall{i}"), i + 1, 6, taken_after, held, ["--profile"])
        worst = worst_frame_us(g.err)
        t.worst = max(getattr(t, "worst", 0.0), worst or 0.0)
        # The runs in which a write really met the lock (its error line is in the trace).
        t.met = getattr(t, "met", 0) + any(l.startswith("log error storage: cannot st") for l in g.lines)
        t.figures = f"worst frame {t.worst / 1000:.0f} ms; {t.met} of {t.runs} runs wrote while it was locked"
        if worst is None:
            t.fail(f"run {i}: no frame profile in: {g.err[-300:]}")
        elif worst >= 1e6:
            t.fail(f"run {i}: a frame took {worst / 1e6:.2f} s with the store locked for {held:.2f} s")


def in_namespace(script):
    """A shell command in a mount namespace of its own (needs root)."""
    return ["unshare", "-m", "--propagation", "private", "sh", "-c", script]


def namespaces_work(tmp):
    probe = os.path.join(tmp, "probe")
    os.makedirs(probe, exist_ok=True)
    cmd = in_namespace(f"mount -t tmpfs -o size=64k tmpfs '{probe}' && umount '{probe}'")
    try:
        return subprocess.run(cmd, capture_output=True).returncode == 0
    except FileNotFoundError:
        return False


def soak_read_only(t, tmp, rng, runs):
    if not namespaces_work(tmp):
        t.skipped = "cannot make a read-only mount here (needs root and unshare)"
        return
    for i in range(runs):
        data = os.path.join(tmp, f"readonly{i}")
        run(headless(data, "--autoplay", "1"))
        store = os.path.join(data, STORE)
        before = open(store, "rb").read()
        mount = f"mount --bind '{data}' '{data}' && mount -o remount,ro,bind '{data}' && exec \"$0\" \"$@\""
        code, lines, err = run(headless(data, "--autoplay", "4", "--seed", str(i + 1)), prefix=in_namespace(mount))
        t.runs += 1
        t.visits += restarts_in(lines)
        errors = [l for l in lines if l.startswith("log error ")]
        # The visits' settings cannot be saved there: the game says so at the end (exit 4).
        if code != 4 or "could not be saved" not in err:
            t.fail(f"run {i}: exit {code} (4 expected): {err[-300:]}")
        if open(store, "rb").read() != before:
            t.fail(f"run {i}: the read-only file changed")
        if len(errors) > 20:
            t.fail(f"run {i}: {len(errors)} error lines")


FULL_DISK_INNER = r"""
set -e
mount -t tmpfs -o size=$SIZE tmpfs "$DISK"
mkdir -p "$DISK/data"
"$SALON" --video none --data-dir "$DISK/data" --frames 1 >/dev/null 2>&1
python3 -c "import sqlite3,sys; d=sqlite3.connect(sys.argv[1]); d.execute(\"INSERT OR REPLACE INTO prefs VALUES('GameLevel', 2)\"); d.commit()" "$DISK/data/prefs.sqlite"
dd if=/dev/zero of="$DISK/filler" bs=4k 2>/dev/null || true
set +e
"$SALON" --video none --data-dir "$DISK/data" --trace --probe-url $PROBE --autoplay 4 --seed $SEED > "$OUT/full.out" 2> "$OUT/full.err"
echo $? > "$OUT/full.code"
python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('PRAGMA integrity_check').fetchone()[0])" "$DISK/data/prefs.sqlite" > "$OUT/full.check" 2>&1
rm -f "$DISK/filler"
"$SALON" --video none --data-dir "$DISK/data" --trace --probe-url $PROBE --autoplay 2 --seed $SEED > "$OUT/room.out" 2> "$OUT/room.err"
echo $? > "$OUT/room.code"
python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(\"SELECT value FROM prefs WHERE key='GameLevel'\").fetchone()[0])" "$DISK/data/prefs.sqlite" > "$OUT/room.level" 2>&1
"""


def soak_full_disk(t, tmp, rng, runs):
    if not namespaces_work(tmp):
        t.skipped = "cannot mount a small tmpfs here (needs root and unshare)"
        return
    for i in range(runs):
        out = os.path.join(tmp, f"full{i}")
        disk = os.path.join(tmp, f"disk{i}")
        os.makedirs(out)
        os.makedirs(disk)
        env = dict(os.environ, SIZE="256k", DISK=disk, OUT=out, SALON=SALON, SEED=str(i + 1), PROBE=OFFLINE_PROBE)
        subprocess.run(in_namespace(FULL_DISK_INNER), env=env, capture_output=True, timeout=600)
        read = lambda name: open(os.path.join(out, name)).read().strip() if os.path.exists(os.path.join(out, name)) else ""
        full_lines = read("full.out").splitlines()
        room_lines = read("room.out").splitlines()
        t.runs += 2
        t.visits += restarts_in(full_lines) + restarts_in(room_lines)
        # A stored level of 2 makes the first restart the third: the bonus turn.
        # What the full disk refused to the end is reported: exit 4.
        if read("full.code") != "4":
            t.fail(f"run {i}: on a full disk exit {read('full.code')} (4 expected): {read('full.err')[-300:]}")
        if read("full.check") != "ok":
            t.fail(f"run {i}: the store is damaged after a full disk: {read('full.check')}")
        if read("room.code") != "0":
            t.fail(f"run {i}: with room again exit {read('room.code')}: {read('room.err')[-300:]}")
        level = read("room.level")
        if not level.isdigit() or int(level) < 2 + restarts_in(room_lines):
            t.fail(f"run {i}: {KEY} is {level!r} after the disk had room again")


BAD_ARGUMENTS = [
    ["--seed", "-1"], ["--seed", "99999999999999999999"], ["--seed", "0x10"], ["--seed", ""],
    ["--frames", "9223372036854775808"], ["--frames", "abc"], ["--frames", "-5"], ["--fps", "0"],
    ["--fps", "1001"], ["--fps", "1.5"], ["--autoplay", "-1"], ["--autoplay", "2147483648"],
    ["--video", "sideways"], ["--video", "none", "--screenshots", "/tmp/soak-shots"],
    ["--video", "offscreen", "--screenshots", ""], ["--video", "offscreen", "--screenshots", "/proc/self/x"],
    ["--video", "offscreen", "--screenshots", "/etc/passwd/x"], ["--no-such-option"], ["--seed"],
]


def random_argument(rng):
    option = rng.choice(["--seed", "--frames", "--fps", "--autoplay", "--video", "--screenshots"])
    value = rng.choice([
        str(rng.randrange(-10**6, 10**6)), str(rng.randrange(0, 10**30)), "-" + str(rng.randrange(0, 10**25)),
        "".join(rng.choice("0123456789abcxyz-+.eE ") for _ in range(rng.randrange(0, 12))),
        rng.choice(["", " ", "-", "+1", "1e9", "0x1f", "NaN", "inf", "1 2", "\t7"]),
    ])
    return [option, value]


def soak_arguments(t, tmp, rng, fuzz):
    cases = [(a, True) for a in BAD_ARGUMENTS] + [(random_argument(rng), None) for _ in range(fuzz)]
    for i, (args, bad) in enumerate(cases):
        data = os.path.join(tmp, f"args{i}")
        if args[0] == "--frames" and args[1].isdigit() and int(args[1]) > 2000:
            continue  # a valid number of frames too long to wait for
        extra = [] if args[0] == "--frames" else ["--frames", "2"]
        video = [] if "--video" in args else ["--video", "none"]
        code, lines, err = run(video + ["--data-dir", data] + extra + args, timeout=120)
        t.runs += 1
        if code < 0 or code in (134, 139) or "Sanitizer" in err or "terminate called" in err:
            t.fail(f"{args}: crashed (exit {code}): {err[-300:]}")
        elif bad and code == 0:
            t.fail(f"{args}: taken")
        elif code != 0 and len(err.strip().splitlines()) > 3:
            t.fail(f"{args}: a long message: {err[-300:]}")
        if bad and os.path.exists(os.path.join(data, STORE)):
            t.fail(f"{args}: the data directory was used before the arguments were checked")
        shutil.rmtree(data, ignore_errors=True)


def peak_rss_mb(args):
    proc = subprocess.Popen([SALON] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_maxrss / 1024.0


def soak_memory(t, tmp, visits):
    small = max(10, visits // 10)
    figures = []
    for n in (small, visits):
        code, mb = peak_rss_mb(["--video", "none", "--data-dir", os.path.join(tmp, f"mem{n}"), "--autoplay", str(n)])
        t.runs += 1
        t.visits += n
        figures.append(mb)
        if code != 0:
            t.fail(f"{n} visits: exit {code}")
    t.figures = f"peak {figures[0]:.1f} MB after {small} visits, {figures[1]:.1f} MB after {visits}"
    if figures[1] > figures[0] + 2.0:
        t.fail(t.figures)


def soak_sanitizer(t, tmp, visits, frames):
    if not os.path.exists(SALON_ASAN):
        t.skipped = f"no sanitizer build at {SALON_ASAN}"
        return
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
    code, lines, err = run(headless(os.path.join(tmp, "asan"), "--autoplay", str(visits)), exe=SALON_ASAN,
                           env=env, timeout=3600)
    t.runs += 1
    t.visits += restarts_in(lines)
    if code != 0:
        t.fail(f"headless: exit {code}: {err[-500:]}")
    code, lines, err = run(["--video", "offscreen", "--data-dir", os.path.join(tmp, "asan-gl"), "--frames",
                            str(frames)], exe=SALON_ASAN, env=env, timeout=3600)
    t.runs += 1
    if code != 0:
        t.fail(f"offscreen: exit {code}: {err[-500:]}")


def soak_models(t, tmp, rounds):
    """Mutated copies of every model under assets/, read by the sanitizer build's loader:
    each is read or refused with a reason, never a crash or a read past its data."""
    tests = os.path.join(ROOT, "build-asan", "salon_tests")
    if not os.path.exists(tests):
        t.skipped = f"no sanitizer build at {tests}"
        return
    env = dict(os.environ, SALON_GLTF_FUZZ_ROUNDS=str(rounds), ASAN_OPTIONS="detect_leaks=1",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
    p = subprocess.run([tests, "--gtest_filter=GltfFuzz.*"], capture_output=True, text=True, env=env, timeout=3600)
    t.runs += 1
    m = re.search(r"gltf fuzz: (\d+) files, (\d+) read, (\d+) refused", p.stdout)
    if m:
        t.figures = f"{m.group(1)} models, {int(m.group(2)) + int(m.group(3))} mutations, {m.group(3)} refused"
    if p.returncode != 0:
        t.fail(f"exit {p.returncode}: {(p.stdout + p.stderr)[-800:]}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--short", action="store_true", help="a quick pass (scripts/test runs it)")
    p.add_argument("--seed", type=int, default=None, help="seed of the soak's own random choices")
    a = p.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1, 10**6)
    rng = random.Random(seed)
    short = a.short
    print(f"soak: {'short' if short else 'long'} run, seed {seed}", flush=True)
    tmp = tempfile.mkdtemp(prefix="salon-soak-")
    classes = [
        ("kill", lambda t: soak_kills(t, tmp, rng, 6 if short else 300)),
        ("damaged", lambda t: soak_damaged(t, tmp, rng, 3 if short else 40)),
        ("locked", lambda t: soak_locked(t, tmp, rng, 2 if short else 30)),
        ("lock-stall", lambda t: soak_lock_stall(t, tmp, rng, 2 if short else 20)),
        ("read-only", lambda t: soak_read_only(t, tmp, rng, 1 if short else 10)),
        ("full-disk", lambda t: soak_full_disk(t, tmp, rng, 1 if short else 10)),
        ("arguments", lambda t: soak_arguments(t, tmp, rng, 10 if short else 400)),
        ("models", lambda t: soak_models(t, tmp, 4 if short else 200)),
        ("sanitizer", lambda t: soak_sanitizer(t, tmp, 1 if short else 30, 5 if short else 300)),
    ]
    if not short:
        classes.insert(-1, ("memory", lambda t: soak_memory(t, tmp, 1000)))
    failed = False
    try:
        for name, body in classes:
            t = Tally(name)
            started = time.monotonic()
            body(t)
            extra = f" ({t.figures})" if getattr(t, "figures", None) else ""
            print(f"{t.line()}{extra} [{time.monotonic() - started:.0f} s]", flush=True)
            for f in t.failures[:10]:
                print(f"  failure: {f}", flush=True)
            failed = failed or bool(t.failures)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("soak: " + ("FAILED" if failed else "no loss"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
