"""The home-screen icons of the browser game: a gold hoop with a rose gem and a sparkle on
the salon's blush pink, drawn from shapes (signed distances, edges smoothed over one
pixel) and written as PNG with the standard library only, so that plain python3 and
Blender's Python both run it. The motif stays inside the middle 80 %, so a launcher that
crops the icon to a circle (a "maskable" icon) keeps all of it.

    python3 tools/art/web_icons.py     # writes web/icons/icon-192.png and icon-512.png
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "web", "icons")
SIZES = (192, 512)

BLUSH = (243, 217, 220)     # the page's background
BLUSH_DEEP = (236, 196, 204)
GOLD = (232, 190, 104)
GOLD_LIGHT = (250, 226, 160)
ROSE = (226, 104, 136)
ROSE_LIGHT = (246, 170, 190)
WHITE = (255, 252, 248)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def coverage(distance, pixel):
    """How much of a pixel a shape with this signed distance (negative inside) covers."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def ring(x, y, cx, cy, r, half_width):
    return abs(math.hypot(x - cx, y - cy) - r) - half_width


def sparkle(x, y, cx, cy, r):
    """A four-pointed star: the points on the axes, pinched between them."""
    dx, dy = abs(x - cx), abs(y - cy)
    # |dx|^0.5 + |dy|^0.5 = r^0.5 is an astroid-like star; its level set is close enough
    # to a distance near the edge for a one-pixel smooth edge.
    s = math.sqrt(dx) + math.sqrt(dy) - math.sqrt(r)
    return s * math.sqrt(r) * 0.9


def colour_at(u, v, pixel):
    """The icon's colour at (u, v) in [0, 1] (v down)."""
    # A soft radial glow in the background.
    glow = min(1.0, math.hypot(u - 0.45, v - 0.4) / 0.75)
    c = mix(BLUSH, BLUSH_DEEP, glow)
    # The hoop: a gold ring lit from the top left.
    hoop = ring(u, v, 0.5, 0.46, 0.24, 0.045)
    if hoop < pixel:
        angle = math.atan2(v - 0.46, u - 0.5)
        light = 0.5 + 0.5 * math.cos(angle + 2.3)
        radial = (math.hypot(u - 0.5, v - 0.46) - 0.24) / 0.045  # -1 inner edge, 1 outer
        gold = mix(GOLD, GOLD_LIGHT, light * max(0.0, 1 - abs(radial)) ** 0.7)
        c = mix(c, gold, coverage(hoop, pixel))
    # The gem hanging at the bottom of the hoop, with a small highlight.
    gem = circle(u, v, 0.5, 0.74, 0.085)
    if gem < pixel:
        shade = min(1.0, math.hypot(u - 0.47, v - 0.71) / 0.085)
        c = mix(c, mix(ROSE_LIGHT, ROSE, shade), coverage(gem, pixel))
    shine = circle(u, v, 0.47, 0.71, 0.022)
    c = mix(c, WHITE, 0.85 * coverage(shine, pixel))
    # The sparkle at the hoop's upper right.
    star = sparkle(u, v, 0.74, 0.25, 0.085)
    c = mix(c, WHITE, coverage(star, pixel))
    return c


def level(c):
    """A channel on even steps: invisible on these soft colours, and a third smaller packed."""
    return min(255, 2 * round(c / 2))


def icon(size):
    pixel = 1.0 / size
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter: none
        v = (y + 0.5) * pixel
        for x in range(size):
            row += bytes(level(c) for c in colour_at((x + 0.5) * pixel, v, pixel))
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(width, height, raw):
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    os.makedirs(OUT, exist_ok=True)
    for size in SIZES:
        path = os.path.join(OUT, "icon-%d.png" % size)
        data = icon(size)
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d x %d, %d bytes" % (os.path.relpath(path, ROOT), size, size, len(data)))


main()
