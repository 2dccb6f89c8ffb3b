"""Finishes build-web/ as a site after the game is linked: the page, the manifest and its
icons, the customer models the page loads on demand, the probe's file, and the service
worker, stamped with this build's version and the SHA-256 of every file it caches.

    python3 web/make_site.py SITE WEB_DIR ASSETS_DIR ASSETS_PATH

The page gets the lists of on-demand models (their URLs, their paths in the game's file
system, their sizes): the customers ("models", one of which the first scene draws) and
the level kits ("later", read only when a level is built); and the sizes of the files
it loads, for its progress bar. The
version is a hash of every cached file, so any change to any of them is a new build,
and the worker verifies each file it downloads against its hash: a host caught half way
through a deployment fails the install and the old build stays whole.

Beside each file the site serves goes its gzip form, NAME.gz, for a host that sends
those as they are (nginx's gzip_static, Caddy's precompressed): made by zopfli where it
is installed, a twentieth smaller than gzip's best, which a phone's first load feels.
"""
import concurrent.futures
import glob
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

# What the page loads before its first frame (the worker comes with salon.js).
STARTUP = ("salon.js", "salon.wasm", "salon.data", "salon.worker.js")
PROBE = "online.txt"


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_if_changed(path, data):
    """Leaves a file alone when it already holds data, so its date says when it changed."""
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    with open(path, "wb") as f:
        f.write(data)


def copy(source, target):
    with open(source, "rb") as f:
        write_if_changed(target, f.read())


def compressed(path):
    """path's gzip form as path.gz, unless one newer than path is there already."""
    packed = path + ".gz"
    if os.path.exists(packed) and os.path.getmtime(packed) >= os.path.getmtime(path):
        return
    zopfli = shutil.which("zopfli")
    if zopfli:
        data = subprocess.run([zopfli, "--i15", "-c", path], check=True, capture_output=True).stdout
    else:
        with open(path, "rb") as f:
            data = gzip.compress(f.read(), 9, mtime=0)
    with open(packed + ".part", "wb") as f:
        f.write(data)
    os.replace(packed + ".part", packed)  # never a half-written .gz for the host to send


def compress_all(site, names):
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(compressed, [os.path.join(site, n) for n in names]))


def on_demand(site, assets, assets_path, folder):
    """The models of assets/FOLDER, copied into the site for the page to load on demand."""
    files = []
    os.makedirs(os.path.join(site, "assets", folder), exist_ok=True)
    for source in sorted(glob.glob(os.path.join(assets, folder, "*.glb"))):
        name = "assets/%s/%s" % (folder, os.path.basename(source))
        copy(source, os.path.join(site, name))
        files.append({"url": name, "path": "%s/%s/%s" % (assets_path, folder, os.path.basename(source)),
                      "size": os.path.getsize(source)})
    return files


def main():
    site, web, assets, assets_path = sys.argv[1:5]
    os.makedirs(os.path.join(site, "icons"), exist_ok=True)
    for icon in glob.glob(os.path.join(web, "icons", "*.png")):
        copy(icon, os.path.join(site, "icons", os.path.basename(icon)))
    copy(os.path.join(web, "manifest.webmanifest"), os.path.join(site, "manifest.webmanifest"))
    write_if_changed(os.path.join(site, PROBE), b"online\n")

    models = on_demand(site, assets, assets_path, "customers")
    later = on_demand(site, assets, assets_path, "kits")

    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in STARTUP
             if os.path.exists(os.path.join(site, name))}
    with open(os.path.join(web, "index.html"), encoding="utf-8") as f:
        page = f.read()
    marker = "/*site*/null"
    if marker not in page:
        sys.exit("make_site: web/index.html has no %s to fill in" % marker)
    cached = sorted(list(sizes) + ["index.html", "manifest.webmanifest"] +
                    ["icons/" + os.path.basename(p) for p in glob.glob(os.path.join(site, "icons", "*.png"))] +
                    [m["url"] for m in models + later])
    # The version covers everything but the page itself, which carries it.
    version = hashlib.sha256("".join(n + digest(os.path.join(site, n)) for n in cached
                                     if n != "index.html").encode()).hexdigest()[:16]
    info = {"version": version, "sizes": sizes, "models": models, "later": later, "probe": PROBE}
    write_if_changed(os.path.join(site, "index.html"),
                     page.replace(marker, json.dumps(info, sort_keys=True)).encode("utf-8"))

    hashes = {n: digest(os.path.join(site, n)) for n in cached}
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    head = "const VERSION = %s;\nconst FILES = %s;\n" % (json.dumps(version), json.dumps(hashes, indent=1, sort_keys=True))
    write_if_changed(os.path.join(site, "sw.js"), (head + worker).encode("utf-8"))
    compress_all(site, [n for n in cached + ["sw.js"] if not n.endswith(".png")])  # a PNG is compressed already
    print("make_site: build %s, %d files cached" % (version, len(cached)))


main()
