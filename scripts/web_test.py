#!/usr/bin/env python3
"""The browser test: plays seeded autoplayed visits of build-web/ in headless Chromium
and holds them against the desktop game's.

1. A fresh browser profile plays one visit; its trace must equal the desktop's trace of
   the same visit (same seed, fresh data directory), line for line. The connectivity
   probe asks the test's server on both sides (fetch, libcurl), so the visit's unlock
   goes online only if the page's fetch works.
2. A screenshot taken during the visit must show the salon: the game's canvas filled,
   with many colours, not a blank or single-colour page.
3. The browser is closed and opened again on the same profile: the settings the game
   stored (read from the page's IndexedDB, outside the game) must equal the desktop's
   stored settings after its visit, and a second visit must play as the desktop's
   second visit on its kept data directory does.

4. A finger on the menu's Play button (a touch event of the page, not the autoplay)
   starts the visit: "menu Play" in the trace.
5. Two tabs of the game in one browser: the second tells the player the game is open in
   the other tab and starts nothing (its files are never loaded or saved) until the
   first tab is closed; then it starts.
6. Sound: in a browser that lets pages play sound only after a gesture, the audio
   context waits for the first touch, then runs, and the mixer's output is not silent
   (the menu's music).

7. A phone's first visit: the manifest has no errors and Chromium finds the page
   installable; once drawn, its service worker keeps the game's files. With the server
   gone, a reload reaches the menu and plays a visit whose trace equals the desktop's
   offline visit: the probe (the site's own online.txt, never answered from a cache)
   finds no internet, so the unlock says "Internet is not Available.".
8. Hidden (the window minimised), the page's clock and music stop and it saves; shown
   again, the clock goes on from where it stopped and the music plays on.
9. Every button of a visit and of a bonus level is at least 48 CSS pixels wide and high.
10. A new build deployed over a kept one: the page runs the old build while the new one
   downloads, then the new one takes over whole (every cached file the new build's, no
   old cache left) and the saved game is untouched.
11. A host without the isolation headers: the game runs (the worker adds them); where
   the worker cannot help, the page says why and runs nothing.
12. A first load on a throttled phone network (1.6 Mbit/s, 150 ms, gzip): the time to
   the first frame and the bytes received, printed (a measurement, not a check); the
   first customer's model came with the game's code (the page works out which from
   the seed), for the default seed and others, so the game never waits for it.
13. A browser without WebAssembly exceptions or WebGL 2 (the page's checks stubbed to
   fail): the page says so in plain words and loads nothing.

Prints what it measured (download size, time to first frame, frame time) and one line
"web: N passed, M failed". Exit 1 on any failure."""

import argparse
import base64
import gzip
import hashlib
import json
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_browser import Browser, BrowserError, Server  # noqa: E402

DATA_FILE = "/persistent/Salon/prefs.sqlite"  # the game's store inside the page's storage
VISIT_SECONDS = 900  # a visit that has not ended by then (wall clock) has failed; software GL is slow


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print("web: ok   " + what)
        else:
            self.failed += 1
            print("web: FAIL " + what + (("\n" + detail) if detail else ""))
        return ok


def desktop_visit(salon, data_dir, seed, visits, extra):
    run = subprocess.run([salon, "--video", "none", "--data-dir", data_dir, "--seed", str(seed),
                          "--autoplay", str(visits), "--trace"] + extra, capture_output=True, text=True, timeout=600)
    return run.returncode, run.stdout.splitlines(), run.stderr


def stored_settings(sqlite_bytes):
    with tempfile.NamedTemporaryFile(suffix=".sqlite") as f:
        f.write(sqlite_bytes)
        f.flush()
        db = sqlite3.connect(f.name)
        try:
            return dict(db.execute("SELECT key, value FROM prefs").fetchall())
        finally:
            db.close()


def png_pixels(path):
    """(width, height, rows of RGB tuples) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            if depth != 8 or kind not in (2, 6) or body[12] != 0:
                raise ValueError("not an 8-bit RGB(A) non-interlaced PNG")
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    channels = 3 if kind == 2 else 4
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind_of_filter = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + left) & 255
            elif kind_of_filter == 2:
                line[i] = (line[i] + up) & 255
            elif kind_of_filter == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def shows_the_salon(path):
    """Why the screenshot is not a picture of the game, or None when it is one: the
    middle of the page (where the canvas is) must have many colours, and no colour may
    cover most of it."""
    width, height, rows = png_pixels(path)
    counts = {}
    for y in range(height // 8, height - height // 8, 2):
        for x in range(width // 4, width - width // 4, 2):
            c = tuple(v >> 3 for v in rows[y][x])  # near colours count as one
            counts[c] = counts.get(c, 0) + 1
    total = sum(counts.values())
    top = max(counts.values())
    if len(counts) < 50:
        return "only %d colours" % len(counts)
    if top > total * 0.6:
        return "one colour covers %.0f%% of the middle" % (100.0 * top / total)
    return None


def web_visit(browser, url, checks, label, screenshot=None, sample=None):
    browser.navigate(url)
    first = browser.wait_for("window.salon && window.salon.firstFrameMs", 120)
    checks.check(first is not None, label + ": the first frame is drawn",
                 "page errors: %s" % browser.evaluate("window.salon && window.salon.errors"))
    # Until the visit ends: a look at the page every half second (sample) and, once into
    # the visit (the customer in the chair, the tools on the tray), the screenshot.
    deadline = time.monotonic() + VISIT_SECONDS
    shot = screenshot
    while first is not None and (sample or shot) and time.monotonic() < deadline:
        state = browser.evaluate("[!!window.salon.end, window.salon.lines.some(l => l.startsWith('visit '))]")
        if sample:
            sample(browser)
        if shot and (state[1] or state[0]):
            time.sleep(1)
            browser.screenshot(shot)
            shot = None
        if state[0]:
            break
        time.sleep(0.5)
    end = browser.wait_for("window.salon && window.salon.end", VISIT_SECONDS)
    lines = browser.evaluate("window.salon.lines") or []
    errors = browser.evaluate("window.salon.errors") or []
    return first, end, lines, errors


# The host's own reports differ by host (the desktop without a window logs the share it
# cannot show; the browser hands it to the page): they are left out of the comparison.
HOST_LINE = "log info host: "


def same_lines(checks, what, web, desktop):
    web = [l for l in web if not l.startswith(HOST_LINE)]
    desktop = [l for l in desktop if not l.startswith(HOST_LINE)]
    if web == desktop:
        return checks.check(True, what + " (%d lines)" % len(web))
    for i, (a, b) in enumerate(zip(web, desktop)):
        if a != b:
            break
    else:
        i = min(len(web), len(desktop))
    detail = "  first difference at line %d:\n    web:     %s\n    desktop: %s" % (
        i + 1, web[i] if i < len(web) else "(end)", desktop[i] if i < len(desktop) else "(end)")
    return checks.check(False, what, detail)


STARTUP = ("index.html", "salon.js", "salon.wasm", "salon.data", "salon.worker.js")


def served_gzipped(path, raw):
    """The size a host sends path at gzipped: its NAME.gz when that is newer (as the test's
    server sends it), else its gzip at the best level."""
    packed = path + ".gz"
    if os.path.isfile(packed) and os.path.getmtime(packed) >= os.path.getmtime(path):
        return os.path.getsize(packed)
    return len(gzip.compress(raw, 9))


def sizes(site):
    """What the game downloads, file by file, raw and gzipped: what it needs before its
    first frame (the page, the code, the data, one customer), and the whole."""
    info = site_info(site)
    names = ["index.html", "salon.js", "salon.wasm", "salon.data", "salon.worker.js", "sw.js",
             "manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png"] + \
        [m["url"] for m in info["models"] + info.get("later", [])]
    report = []
    total = first = 0
    for name in names:
        path = os.path.join(site, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            raw = f.read()
        packed = served_gzipped(path, raw)
        total += packed
        if name in STARTUP or name == info["models"][0]["url"]:
            first += packed
        report.append("%s %.0f KB (%.0f KB gzipped)" % (name, len(raw) / 1024, packed / 1024))
    return report, total, first


def screen_point(root, css_size, name):
    """Where a point of the game's screen is on the page: its place (named in
    content/salon_layout.h: pixels from the bottom left of kScreen) in CSS pixels of a
    page that the canvas fills as far as its shape allows."""
    with open(os.path.join(root, "content", "salon_layout.h")) as f:
        layout = f.read()
    number = r"([\d.]+)f?"
    screen = re.search(r"kScreen\{" + number + r",\s*" + number + r"\}", layout)
    play = re.search(name + r"\{" + number + r",\s*" + number + r"\}", layout)
    width, height = float(screen.group(1)), float(screen.group(2))
    x, y = float(play.group(1)), float(play.group(2))
    scale = min(css_size[0] / width, css_size[1] / height)
    return css_size[0] / 2 + (x - width / 2) * scale, css_size[1] / 2 - (y - height / 2) * scale


def touch_play(browser, url, point, checks):
    browser.navigate(url)
    first = browser.wait_for("window.salon && window.salon.firstFrameMs", 120)
    if not checks.check(first is not None, "touch: the menu is drawn"):
        return
    time.sleep(1)  # the menu's buttons are live a moment after it shows
    x, y = point
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    time.sleep(0.3)
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    played = browser.wait_for("window.salon.lines.includes('menu Play')", 20)
    checks.check(played, "touch: a finger on Play starts the visit",
                 "trace: %s" % browser.evaluate("window.salon.lines"))


def one_tab_at_a_time(browser, url, checks):
    first = browser.page
    first.navigate(url)
    drawn = first.wait_for("window.salon && window.salon.firstFrameMs", 120)
    if not checks.check(drawn is not None and first.evaluate("Module.salonStorage.lock") == "held",
                        "two tabs: the first tab holds the saved game and draws the menu"):
        return None
    second = browser.open_tab()
    second.navigate(url)
    waiting = second.wait_for("window.salon && window.salon.storageLock === 'elsewhere'", 60)
    state = second.evaluate("""({status: document.getElementById('status').textContent,
        shown: !document.getElementById('status').hidden, ran: !!Module.calledRun,
        saved: Module.salonStorage.saved, busy: Module.salonStorage.busy})""") if waiting else None
    checks.check(waiting and state["shown"] and "open in another tab" in state["status"],
                 "two tabs: the second tells the player the game is open in another tab", "state %s" % state)
    checks.check(waiting and not state["ran"] and state["saved"] == 0 and not state["busy"],
                 "two tabs: the second neither runs the game nor touches the saved game meanwhile", "state %s" % state)
    first.close()
    started = second.wait_for("window.salon.firstFrameMs && Module.salonStorage.lock === 'held'", 120)
    checks.check(started, "two tabs: the second starts once the first tab is closed",
                 "lock %s, errors %s" % (second.evaluate("Module.salonStorage.lock"),
                                         second.evaluate("window.salon.errors")))
    return second if started else None


# The mixer's output as Web Audio takes it: SDL fills each buffer in the callback.
LISTEN = """(() => {
  const node = Module.SDL2.audio.scriptProcessorNode, fill = node.onaudioprocess;
  window.heard = { buffers: 0, peak: 0 };
  node.onaudioprocess = e => {
    fill(e);
    heard.buffers++;
    for (let c = 0; c < e.outputBuffer.numberOfChannels; c++)
      for (const v of e.outputBuffer.getChannelData(c)) heard.peak = Math.max(heard.peak, Math.abs(v));
  };
  return true;
})()"""


def sound_after_a_touch(tab, root, checks):
    state = tab.evaluate("Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state")
    if not checks.check(state == "suspended", "sound: the audio context waits for the player's first touch",
                        "state %s" % state):
        return
    tab.evaluate(LISTEN)
    x, y = screen_point(root, tab.browser.size, "kMenuPlay")
    y -= 150  # above the buttons: a touch on nothing
    tab.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    tab.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    running = tab.wait_for("Module.SDL2.audioContext.state === 'running'", 30)
    checks.check(running, "sound: the first touch starts the audio context",
                 "state %s" % tab.evaluate("Module.SDL2.audioContext.state"))
    heard = tab.wait_for("heard.buffers >= 4 && heard.peak > 0.001 && heard", 60)
    checks.check(heard, "sound: the mixer plays into Web Audio (%s)" % heard,
                 "heard %s" % tab.evaluate("window.heard"))


READ_SETTINGS = """new Promise((done, fail) => {
    const open = indexedDB.open("/persistent");
    open.onerror = () => fail("no database");
    open.onsuccess = () => {
      if (!open.result.objectStoreNames.contains("FILE_DATA")) return done(null);
      const get = open.result.transaction("FILE_DATA").objectStore("FILE_DATA").get("%s");
      get.onsuccess = () => {
        const c = get.result && get.result.contents;
        if (!c) return done(null);
        let s = ""; for (let i = 0; i < c.length; i++) s += String.fromCharCode(c[i]);
        done(btoa(s));
      };
      get.onerror = () => fail("no file");
    };
  })""" % DATA_FILE


def page_settings(tab):
    """The settings the game stored in the page's IndexedDB, read outside the game."""
    stored = tab.evaluate(READ_SETTINGS)
    return stored_settings(base64.b64decode(stored)) if stored else None


PROBE = "online.txt"  # the site's own probe file (web/make_site.py)
# The page is kept for offline play: this build's cache is full and a worker controls it.
KEPT = """navigator.serviceWorker.controller && salon.site &&
  caches.keys().then(k => k.includes('salon-' + salon.site.version))"""
WAITING = "navigator.serviceWorker.getRegistration().then(r => !!(r && r.waiting))"
CACHED = """caches.keys().then(async keys => {
  const out = {};
  for (const key of keys) {
    const cache = await caches.open(key);
    for (const request of await cache.keys()) {
      const body = await (await cache.match(request)).arrayBuffer();
      const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", body));
      out[key + " " + new URL(request.url).pathname.substring(1)] =
        Array.from(hash, b => b.toString(16).padStart(2, "0")).join("");
    }
  }
  return out;
})"""


def file_hashes(site, names):
    out = {}
    for name in names:
        with open(os.path.join(site, name), "rb") as f:
            out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


def site_info(site):
    """The build's facts the page carries: version, sizes, on-demand models, probe."""
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        page = f.read()
    start = page.index("site: ") + len("site: ")
    info, _ = json.JSONDecoder().raw_decode(page[start:])
    return info


def cached_names(site):
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("const FILES = ") + len("const FILES = ")
    files, _ = json.JSONDecoder().raw_decode(text[start:])
    return sorted(files)


def installable(tab, url, checks):
    """The page as a phone's browser first sees it: installable, and kept for offline
    play once it has drawn."""
    tab.navigate(url)
    drawn = tab.wait_for("window.salon && window.salon.firstFrameMs", 180)
    if not checks.check(drawn is not None, "install: the menu is drawn",
                        "errors %s" % tab.evaluate("window.salon && window.salon.errors")):
        return False
    kept = tab.wait_for(KEPT, 120)
    checks.check(kept, "offline: once drawn, the game's files are kept by its service worker",
                 "caches %s" % tab.evaluate("caches.keys()"))
    manifest = tab.call("Page.getAppManifest")
    checks.check(not manifest.get("errors"), "install: the manifest has no errors", "%s" % manifest.get("errors"))
    errors = tab.call("Page.getInstallabilityErrors").get("installabilityErrors")
    checks.check(errors == [], "install: Chromium finds the page installable", "errors %s" % errors)
    return bool(kept)


def offline_visit(tab, server, seed, desktop_offline, checks):
    """With the server gone, a reload reaches the menu and plays a visit from the cache;
    the probe asks the network, so the unlock finds no internet."""
    server.stop()
    try:
        url = server.url + "index.html?autoplay=1&trace&seed=%d" % seed
        _, end, lines, errors = web_visit(tab, url, checks, "offline")
        checks.check(end is not None and end.get("code") == 0, "offline: a reload with the network off plays a visit",
                     "end %s; page errors:\n%s" % (end, "\n".join(errors[-20:])))
        same_lines(checks, "offline: the trace equals the desktop's offline visit", lines, desktop_offline)
        checks.check("alert Internet is not Available." in lines,
                     "offline: the rewarded unlock says \"Internet is not Available.\"",
                     "trace:\n%s" % "\n".join(lines))
    finally:
        server.start()


def restamp(site):
    """site as the next build: one file changed and the worker stamped anew."""
    info = site_info(site)
    with open(os.path.join(site, "salon.js"), "a") as f:
        f.write("\n// the next build\n")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = info["models"][0]["path"]
    assets_path = path[:path.rindex("/customers/")]
    subprocess.run([sys.executable, os.path.join(root, "web", "make_site.py"), site, os.path.join(root, "web"),
                    os.path.join(root, "assets"), assets_path], check=True, capture_output=True)
    return site_info(site)["version"]


def new_build_replaces(work, site, checks):
    """A new build deployed over a kept one: the page goes on with the old build until
    the new one is wholly downloaded, then takes it over at its next start, with every
    file of the new build and none of the old, and the saved game as it was."""
    old = os.path.join(work, "site-old")
    shutil.copytree(site, old, ignore=shutil.ignore_patterns("*.png", "cmake"))
    shutil.copytree(os.path.join(site, "icons"), os.path.join(old, "icons"), dirs_exist_ok=True)
    old_version = site_info(old)["version"]
    with Server(old) as server, Browser(os.path.join(work, "update")) as browser:
        url = server.url + "index.html?trace"
        browser.navigate(url)
        if not checks.check(browser.wait_for(KEPT, 240), "update: the first build is kept"):
            return
        settings = page_settings(browser)
        port = server.port
        server.stop()
        new = os.path.join(work, "site-new")
        shutil.copytree(old, new)
        new_version = restamp(new)
        with Server(new, port=port):
            browser.navigate(url)  # finds the new worker, which downloads the new build
            waiting = browser.wait_for(WAITING, 240)
            running = browser.evaluate("salon.site.version")
            checks.check(waiting and running == old_version,
                         "update: the page runs the old build while the new one is downloaded",
                         "waiting %s, running %s" % (waiting, running))
            browser.navigate(url)  # the next start: the new build takes over
            now = browser.wait_for("window.salon && salon.firstFrameMs && salon.site.version", 240)
            cached = browser.wait_for("caches.keys().then(k => k.length == 1) && (%s)" % CACHED, 60) or {}
            want = {"salon-%s %s" % (new_version, n): h for n, h in file_hashes(new, cached_names(new)).items()}
            checks.check(now == new_version and cached == want,
                         "update: the new build replaces the kept one whole (every file new, no old cache)",
                         "running %s (new %s), cache differs in %s" % (
                             now, new_version, sorted(set(cached.items()) ^ set(want.items()))[:6]))
            checks.check(page_settings(browser) == settings, "update: the saved game is untouched",
                         "before %s, after %s" % (settings, page_settings(browser)))


def without_isolation(work, site, checks):
    """A host that sends no isolation headers: the worker adds them and the game runs;
    where the worker cannot, the page says so in plain words."""
    with Server(site, isolation=False, gzip=True) as server, Browser(os.path.join(work, "plain")) as browser:
        browser.navigate(server.url + "index.html?trace")
        drawn = browser.wait_for("window.salon && salon.firstFrameMs", 240)
        isolated = browser.evaluate("window.crossOriginIsolated")
        checks.check(drawn and isolated, "plain host: without the isolation headers the game runs",
                     "isolated %s, status %s, errors %s" % (
                         isolated, browser.evaluate("document.getElementById('status').textContent"),
                         browser.evaluate("window.salon && salon.errors")))
    with Server(site, isolation=False) as server, Browser(os.path.join(work, "plain-bypass")) as browser:
        browser.call("Network.enable")
        browser.call("Network.setBypassServiceWorker", bypass=True)  # as a browser whose worker cannot help
        browser.navigate(server.url + "index.html?trace")
        said = browser.wait_for("""window.salon && salon.blocked &&
            !document.getElementById('status').hidden && document.getElementById('status').textContent""", 120)
        checks.check(said and "cannot start" in said and not browser.evaluate("!!window.Module.calledRun"),
                     "plain host: where the game cannot run, the page says why and runs nothing", "said %s" % said)


# What the page checks before it loads anything, each made to fail as in a browser that
# lacks it: WebAssembly's exceptions (the page validates a module with a try block),
# WebGL 2, and a WebGL 2 whose context cannot be made (a device that refuses it; the
# page finds that out only as the files start to come). Chromium here has all three and
# cannot switch one off, so the test stubs them. Each: what lacks, the stub, and whether
# the page must have asked for nothing of the game.
NO_WEBGL2_CONTEXT = """const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
    };"""
LACKING = [
    ("WebAssembly exceptions", "WebAssembly.validate = () => false;", True),
    ("WebGL 2", "delete window.WebGL2RenderingContext;" + NO_WEBGL2_CONTEXT, True),
    ("a WebGL 2 context", NO_WEBGL2_CONTEXT, False),
]


def cannot_run(work, site, checks):
    """A browser without what the game needs: the page says so in plain words, loads
    nothing, and does not sit at a download that never ends."""
    for i, (what, stub, asks_nothing) in enumerate(LACKING):
        with Server(site, gzip=True) as server, Browser(os.path.join(work, "lacking-%d" % i)) as browser:
            browser.call("Page.addScriptToEvaluateOnNewDocument", source=stub)
            browser.call("Network.enable")
            browser.events.clear()
            browser.navigate(server.url + "index.html?trace")
            said = browser.wait_for("""window.salon && salon.blocked && !document.getElementById('status').hidden &&
                document.getElementById('status').textContent""", 60)
            time.sleep(2)  # long enough for a load that was started anyway to show itself
            state = browser.evaluate("""({status: document.getElementById('status').textContent,
                ran: !!(window.Module && Module.calledRun), script: !!document.querySelector('script[src="salon.js"]'),
                bar: !document.getElementById('progress').hidden})""")
            browser.evaluate("1")
            asked = [e["params"]["request"]["url"].split("/")[-1] for e in browser.events
                     if e.get("method") == "Network.requestWillBeSent"]
            checks.check(said and "needs WebGL 2 and WebAssembly" in said and state["status"] == said and
                         not state["bar"], "cannot run: without %s the page says why in plain words" % what,
                         "said %s, state %s" % (said, state))
            game_files = [name for name in asked if name.startswith("salon.") or name.endswith(".glb")]
            checks.check(not state["ran"] and not state["script"] and not (asks_nothing and game_files) and
                         "Downloading" not in state["status"],
                         "cannot run: without %s the game %s" % (
                             what, "is neither loaded nor started" if asks_nothing else "does not start"),
                         "state %s, requests %s" % (state, asked))


# The first customer for each seed, as the page works it out to fetch its model with
# the game's code: the game must then never wait for a model before its first frame.
FIRST_CUSTOMERS = [("", "customer2"), ("&seed=7", "customer4"), ("&seed=2", "customer5"), ("&seed=3", "customer3"),
                   ("&seed=18446744073709551615", "customer4"), ("&scene=Level_1", None)]


def first_customer_ahead(tab, url, checks):
    for query, customer in FIRST_CUSTOMERS:
        tab.navigate(url + query)
        drawn = tab.wait_for("window.salon && salon.firstFrameMs", 120)
        state = tab.evaluate("({model: salon.firstModel, waited: Module.salonModels && Module.salonModels.readsNow})")
        want = customer and "assets/customers/%s.glb" % customer
        checks.check(drawn and state["model"] == want and state["waited"] == [],
                     "first customer: %s fetches %s ahead and the game waits for no model" % (
                         query or "no seed", customer or "no customer"), "state %s, drawn %s" % (state, drawn))


def hidden_pauses(browser, tab, checks):
    """Hidden, the game stops its clock and its music and saves; shown, it goes on from
    where it was."""
    tab.evaluate("Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.resume()")
    if not checks.check(tab.wait_for("salon.clock && salon.clock.frames > 30", 60), "life cycle: the game runs"):
        return
    saved = tab.evaluate("Module.salonStorage.saved")
    hide(browser, tab, True)
    hidden = tab.wait_for("document.hidden", 20)
    time.sleep(0.5)
    before = tab.evaluate("salon.clock.frames")
    time.sleep(2)
    state = tab.evaluate("""({frames: salon.clock.frames, audio: Module.SDL2.audioContext.state,
        saved: Module.salonStorage.saved, busy: Module.salonStorage.busy})""")
    checks.check(hidden and state["frames"] == before, "life cycle: a hidden page's clock stops",
                 "hidden %s, frames %s then %s" % (hidden, before, state["frames"]))
    checks.check(state["audio"] == "suspended", "life cycle: a hidden page's music stops", "audio %s" % state["audio"])
    checks.check(state["saved"] > saved or state["busy"], "life cycle: a hidden page saves the game",
                 "copies %s then %s" % (saved, state["saved"]))
    hide(browser, tab, False)
    shown = tab.wait_for("!document.hidden && salon.resumedBy !== null && [salon.resumedAt, salon.resumedBy]", 60)
    # The first animation frame shown again runs one frame, not the time it was hidden
    # (a window restored may pass through hidden once more, so where it stopped is the
    # page's last report, not necessarily `before`).
    checks.check(shown and shown[0] >= before and shown[1] == 1,
                 "life cycle: shown again, the clock goes on where it was (one frame on from where it stopped)",
                 "frames %s when hidden; shown again at %s, then %s frames on" % (
                     before, shown and shown[0], shown and shown[1]))
    running = tab.wait_for("Module.SDL2.audioContext.state === 'running'", 20)
    checks.check(running, "life cycle: shown again, the music plays on")


def hide(browser, tab, hidden):
    """Hides the page as another app in front would, or shows it again."""
    window = browser.call("Browser.getWindowForTarget", session=False, targetId=tab.target)["windowId"]
    browser.call("Browser.setWindowBounds", session=False, windowId=window,
                 bounds={"windowState": "minimized" if hidden else "normal"})


def throttled_load(work, site, checks):
    """The first load on a slow phone network (1.6 Mbit/s, 150 ms round trip, gzip): the
    time to the first frame and the bytes it took, then the bytes of the whole game."""
    with Server(site, gzip=True) as server, Browser(os.path.join(work, "slow")) as browser:
        browser.call("Network.enable")
        browser.call("Network.emulateNetworkConditions", offline=False, latency=150,
                     downloadThroughput=1.6e6 / 8, uploadThroughput=0.75e6 / 8)
        browser.events.clear()
        browser.navigate(server.url + "index.html")
        first = browser.wait_for("window.salon && salon.firstFrameMs", 300)
        at_first = received(browser)
        done = browser.wait_for("Module.salonModels && Module.salonModels.files.every(f => f.bytes)", 300)
        total = received(browser)
        waited = browser.evaluate("Module.salonModels && Module.salonModels.readsNow")
        checks.check(first is not None and done, "throttled: the page draws and fetches every customer")
        checks.check(waited == [], "throttled: the first customer comes with the game's code (the game waits for no model)",
                     "read when needed: %s" % waited)
        if first is not None:
            print("web: throttled first frame %.1f s after navigation, %.0f KB received by then; "
                  "%.0f KB received with every customer" % (first / 1000, at_first / 1024, total / 1024))


def received(browser):
    browser.evaluate("1")  # takes in the events sent meanwhile
    return sum(e["params"]["encodedDataLength"] for e in browser.events if e.get("method") == "Network.loadingFinished")


BUTTONS = "JSON.parse(Module.UTF8ToString(Module._salon_buttons()))"
FINGER = 48  # CSS pixels: the smallest button a finger hits on a phone 360 pixels wide


def buttons_css(tab):
    """The buttons a finger can press now, name -> (width, height) in CSS pixels."""
    listed = tab.evaluate(BUTTONS)
    canvas = tab.evaluate("document.getElementById('canvas').getBoundingClientRect().width")
    scale = canvas / listed["screen"][0]
    return {b["name"]: (b["width"] * scale, b["height"] * scale) for b in listed["buttons"]}


class Buttons:
    """The smallest size each button was seen at, in CSS pixels, over the samples."""

    def __init__(self):
        self.seen = {}

    def sample(self, tab):
        for name, (w, h) in buttons_css(tab).items():
            old = self.seen.get(name, (w, h))
            self.seen[name] = (min(w, old[0]), min(h, old[1]))


def touch_targets(tab, url, buttons, checks):
    """Every button of a visit (sampled while it played) and of a bonus level is at least
    a finger wide and high on a phone 360 pixels wide."""
    tab.navigate(url + "&scene=Level_1")
    if tab.wait_for("window.salon && salon.firstFrameMs", 120):
        for _ in range(20):
            buttons.sample(tab)
            time.sleep(0.5)
    else:
        checks.check(False, "touch targets: a bonus level draws")
    seen = buttons.seen
    small = {n: "%.0f x %.0f" % s for n, s in seen.items() if s[0] < FINGER or s[1] < FINGER}
    checks.check(seen and not small, "touch targets: every button is at least %d CSS pixels (%d buttons seen)" % (
        FINGER, len(seen)), "smaller: %s" % small)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", default="build-web")
    parser.add_argument("--salon", default="build/salon", help="the desktop game, for the reference traces")
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--shot", default="build-web/test-web.png")
    args = parser.parse_args()
    checks = Checks()
    started = time.monotonic()

    report, total, first = sizes(args.site)
    print("web: download " + ", ".join(report) + "; %.0f KB gzipped in all, %.0f KB of it before the first frame" % (
        total / 1024, first / 1024))

    work = tempfile.mkdtemp(prefix="salon_web_")
    desktop_dir = os.path.join(work, "desktop")
    profile = os.path.join(work, "profile")
    with Server(args.site) as server:
        # The connectivity probe asks this server on both sides: the browser through fetch
        # (its own origin's probe file, as deployed), the desktop through libcurl.
        probe = ["--probe-url", server.url + PROBE]
        code1, desktop1, err1 = desktop_visit(args.salon, desktop_dir, args.seed, 1, probe)
        if code1 != 0:
            print("web: FAIL the desktop reference visit exited %d:\n%s" % (code1, err1))
            return 1
        with open(os.path.join(desktop_dir, "prefs.sqlite"), "rb") as f:
            desktop_settings = stored_settings(f.read())
        code2, desktop2, err2 = desktop_visit(args.salon, desktop_dir, args.seed, 1, probe)
        if code2 != 0:
            print("web: FAIL the desktop's second reference visit exited %d:\n%s" % (code2, err2))
            return 1
        # Offline: the same address with nothing listening.
        server.stop()
        code3, desktop_offline, err3 = desktop_visit(args.salon, os.path.join(work, "desktop-offline"), args.seed, 1,
                                                     probe)
        server.start()
        if code3 != 0:
            print("web: FAIL the desktop's offline reference visit exited %d:\n%s" % (code3, err3))
            return 1
        query = "index.html?autoplay=1&trace&seed=%d" % args.seed
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        try:
            # Its own profile, in a browser that plays sound only after a gesture.
            with Browser(os.path.join(work, "tabs"), autoplay_audio=False) as browser:
                tab = one_tab_at_a_time(browser, server.url + "index.html?trace&seed=%d" % args.seed, checks)
                if tab:
                    sound_after_a_touch(tab, root, checks)
            with Browser(profile) as browser:
                buttons = Buttons()
                first, end, lines, errors = web_visit(browser, server.url + query, checks, "first visit", args.shot,
                                                      buttons.sample)
                checks.check(end is not None and end.get("code") == 0, "first visit: the autoplayed visit ends well",
                             "end %s; page errors:\n%s" % (end, "\n".join(errors[-20:])))
                same_lines(checks, "first visit: the trace equals the desktop's", lines, desktop1)
                if first is not None:
                    print("web: time to first frame %.0f ms (from navigation)" % first)
                if end and end.get("frames", {}).get("frames"):
                    f = end["frames"]
                    print("web: %d frames run, %d drawn; a drawn frame takes %.2f ms mean, %.1f ms worst in the game, "
                          "%.1f ms from one drawn frame to the next (%.1f drawn a second)" %
                          (f.get("steps", f["frames"]), f["frames"], f["meanMs"], f["worstMs"], f["intervalMs"],
                           1000.0 / max(f["intervalMs"], 1e-3)))
                saving = browser.evaluate("Module.salonStorage && [Module.salonStorage.saved, Module.salonStorage.ms]")
                if saving:
                    print("web: %d copies into IndexedDB, %.0f ms in all" % (saving[0], saving[1]))
                if os.path.exists(args.shot):
                    why = shows_the_salon(args.shot)
                    checks.check(why is None, "the screenshot shows the salon (%s)" % args.shot, why or "")
                else:
                    checks.check(False, "a screenshot was taken")

            # The same profile in a new browser: what the first visit stored is there.
            with Browser(profile) as browser:
                browser.navigate(server.url + PROBE)  # the page's origin, without the game
                web_settings = page_settings(browser)
                checks.check(web_settings == desktop_settings,
                             "the settings survive the browser's restart and equal the desktop's",
                             "web %s\ndesktop %s" % (web_settings, desktop_settings))
                _, end, lines, errors = web_visit(browser, server.url + query, checks, "second visit")
                checks.check(end is not None and end.get("code") == 0, "second visit: the autoplayed visit ends well",
                             "end %s; page errors:\n%s" % (end, "\n".join(errors[-20:])))
                same_lines(checks, "second visit: the trace equals the desktop's second visit", lines, desktop2)
                touch_play(browser, server.url + "index.html?trace&seed=%d" % args.seed,
                           screen_point(root, browser.size, "kMenuPlay"), checks)

            # A phone's first visit, then the same page with the network gone.
            with Browser(os.path.join(work, "phone")) as browser:
                if installable(browser.page, server.url + "index.html?trace", checks):
                    offline_visit(browser.page, server, args.seed, desktop_offline, checks)
                browser.navigate(server.url + "index.html?trace")
                if browser.wait_for("window.salon && salon.firstFrameMs", 120):
                    hidden_pauses(browser, browser.page, checks)
            with Browser(os.path.join(work, "fingers")) as browser:
                touch_targets(browser.page, server.url + "index.html?trace&seed=%d" % args.seed, buttons, checks)
                first_customer_ahead(browser.page, server.url + "index.html?trace", checks)
            new_build_replaces(work, args.site, checks)
            without_isolation(work, args.site, checks)
            cannot_run(work, args.site, checks)
            throttled_load(work, args.site, checks)
        except BrowserError as e:
            checks.check(False, "the browser runs the page", str(e))

    print("web: the browser test took %.0f s" % (time.monotonic() - started))
    print("web: %d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
