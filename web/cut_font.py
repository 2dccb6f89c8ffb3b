#!/usr/bin/env python3
"""Writes a font cut down to the characters the game draws with it: the ranges given
(--keep, for text the game builds at run time) and every non-ASCII character the game's
sources name (UTF-8 escapes in string literals, "\\xF0\\x9F\\x98\\x80"). The colour emoji
font is 10 MB and the game draws a dozen of its pictures; the text font keeps Latin
text whole. Outlines and hinting are kept, so what is drawn is the same.
Usage: cut_font.py [--keep U+0020-007E,...] FONT OUT SOURCE..."""
import argparse
import re
import subprocess
import sys

parser = argparse.ArgumentParser()
parser.add_argument("--keep", default="", help="unicode ranges kept whatever the sources say")
parser.add_argument("font")
parser.add_argument("out")
parser.add_argument("sources", nargs="+")
args = parser.parse_args()
points = set()
for path in args.sources:
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for literal in re.finditer(r'"((?:\\x[0-9A-Fa-f]{2})+)"', text):
        raw = bytes(int(h, 16) for h in re.findall(r"\\x([0-9A-Fa-f]{2})", literal.group(1)))
        try:
            decoded = raw.decode("utf-8")
        except UnicodeDecodeError:
            continue
        points.update(ord(c) for c in decoded if ord(c) >= 0x80)
unicodes = [r for r in args.keep.split(",") if r] + ["U+%04X" % p for p in sorted(points)]
if not unicodes:
    sys.exit("cut_font.py: nothing to keep of %s" % args.font)
subprocess.run(["pyftsubset", args.font, "--unicodes=" + ",".join(unicodes), "--output-file=" + args.out], check=True)
