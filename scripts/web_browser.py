"""The browser side of the web tests: build-web/ served on 127.0.0.1 as a static host
would (scripts/serve-web serves it the same way), and headless Chromium driven over
its DevTools protocol on a pipe (no extra packages: the protocol is JSON, one message
per NUL-terminated line, on file descriptors 3 and 4 of the browser)."""

import base64
import functools
import gzip
import http.server
import io
import json
import os
import select
import shutil
import subprocess
import tempfile
import threading
import time


class _Handler(http.server.SimpleHTTPRequestHandler):
    """A static host: the files as they are, revalidated by date (no-cache), gzipped for a
    browser that accepts it when the server compresses (the file's NAME.gz beside it when
    that is newer, as a host sends precompressed files; else compressed here), with or
    without the isolation headers."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".glb": "model/gltf-binary"}

    def __init__(self, *args, site=None, **kwargs):
        self.site = site
        super().__init__(*args, **kwargs)

    def end_headers(self):
        if self.site.isolation:  # cross-origin isolation: the page may share memory with its workers
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if not self.site.gzip or os.path.isdir(path) or not os.path.isfile(path) or \
                "gzip" not in self.headers.get("Accept-Encoding", ""):
            return super().send_head()
        stat = os.stat(path)
        since = self.headers.get("If-Modified-Since")
        modified = self.date_time_string(int(stat.st_mtime))
        if since == modified:
            self.send_response(304)
            self.end_headers()
            return None
        body = self.site.packed(path, stat.st_mtime)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", modified)
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)

    def log_message(self, *args):
        if self.site.verbose:
            super().log_message(*args)


class Server:
    """A directory (build-web/) on 127.0.0.1 as a static host would serve it, in a thread:
    with the isolation headers unless isolation is off, gzipped when gzip is on. stop()
    takes it off the network (the port refuses) and start() brings it back on the same
    port, for a page that goes offline and online again."""

    def __init__(self, root, isolation=True, gzip=False, port=0, verbose=False):
        self.root = root
        self.isolation = isolation
        self.gzip = gzip
        self.verbose = verbose
        self.port = port
        self._packed = {}
        self._lock = threading.Lock()
        self.httpd = None
        self.thread = None
        self.start()
        self.url = "http://127.0.0.1:%d/" % self.port

    def packed(self, path, mtime):
        with self._lock:
            key = (path, mtime)
            if key not in self._packed:
                packed = path + ".gz"
                if os.path.isfile(packed) and os.path.getmtime(packed) >= mtime:
                    with open(packed, "rb") as f:
                        self._packed[key] = f.read()
                else:
                    with open(path, "rb") as f:
                        self._packed[key] = gzip.compress(f.read(), 9)
            return self._packed[key]

    def start(self):
        handler = functools.partial(_Handler, directory=self.root, site=self)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class BrowserError(RuntimeError):
    pass


class Tab:
    """One page of the browser, on its own DevTools session."""

    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session

    def call(self, method, timeout=60, **params):
        return self.browser.call(method, session=self.session, timeout=timeout, **params)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def reload(self):
        self.call("Page.reload", ignoreCache=True)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError("the page threw: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, timeout):
        """Polls expression until it is truthy; its value, or None after timeout seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.25)
        return None

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        """Closes the page as a player closes its tab (its Web Locks are freed)."""
        self.browser.call("Target.closeTarget", session=False, targetId=self.target)


class Browser:
    """Headless Chromium with one page (more with open_tab); profile is the user data
    directory (kept by the caller to reopen the same profile). The pages are a phone held
    upright: width x height CSS pixels at scale device pixels each, with a touch screen.
    Unless autoplay_audio, sound waits for a touch or click as in a browser
    out of the box."""

    def __init__(self, profile, width=360, height=640, scale=2, autoplay_audio=True):
        self.profile = profile
        self.size = (width, height)
        self.scale = scale
        self.autoplay_audio = autoplay_audio
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.page = None

    def __enter__(self):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        chromium = shutil.which("chromium") or "/usr/bin/chromium"
        args = [chromium, "--headless=new", "--remote-debugging-pipe", "--no-first-run", "--no-default-browser-check",
                "--user-data-dir=" + self.profile, "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--ignore-gpu-blocklist", "--mute-audio",
                "--window-size=%d,%d" % self.size, "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows"]
        if self.autoplay_audio:
            args.append("--autoplay-policy=no-user-gesture-required")
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.log = tempfile.TemporaryFile()
        # The pipe's ends must be descriptors 3 and 4 in the browser.
        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     close_fds=False, preexec_fn=wire)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.page = self.open_tab()
        return self

    def open_tab(self):
        target = self.call("Target.createTarget", session=False, url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", session=False, targetId=target, flatten=True)["sessionId"]
        tab = Tab(self, target, session)
        tab.call("Page.enable")
        tab.call("Runtime.enable")
        width, height = self.size
        tab.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=self.scale,
                 mobile=True)
        tab.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        return tab

    def __exit__(self, *exc):
        try:
            self.call("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)

    def browser_log(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("the browser did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("the browser closed its pipe:\n" + self.browser_log()[-3000:])
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=True, timeout=60, **params):
        """A DevTools call: on the first page's session (True), the browser's (False), or
        the session named."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session is True:
            session = self.page.session if self.page else None
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    # The first page's.
    def navigate(self, url):
        self.page.navigate(url)

    def reload(self):
        self.page.reload()

    def evaluate(self, expression):
        return self.page.evaluate(expression)

    def wait_for(self, expression, timeout):
        return self.page.wait_for(expression, timeout)

    def screenshot(self, path):
        self.page.screenshot(path)
