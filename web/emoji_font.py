#!/usr/bin/env python3
"""Writes the colour emoji font cut down to the emoji the game's sources name (UTF-8
escapes in string literals, "\\xF0\\x9F\\x98\\x80"): the whole font is 10 MB, the game
draws a dozen of its pictures.
Usage: emoji_font.py FONT OUT SOURCE..."""
import re
import subprocess
import sys

font, out, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
points = set()
for path in sources:
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for literal in re.finditer(r'"((?:\\x[0-9A-Fa-f]{2})+)"', text):
        raw = bytes(int(h, 16) for h in re.findall(r"\\x([0-9A-Fa-f]{2})", literal.group(1)))
        try:
            decoded = raw.decode("utf-8")
        except UnicodeDecodeError:
            continue
        points.update(ord(c) for c in decoded if ord(c) >= 0x2000)
if not points:
    sys.exit("emoji_font.py: no emoji in the sources")
subprocess.run(["pyftsubset", font, "--unicodes=" + ",".join("U+%04X" % p for p in sorted(points)),
                "--output-file=" + out], check=True)
