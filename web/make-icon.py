#!/usr/bin/python3
"""Writes the page's placeholder icons (icon-192.png, icon-512.png): a painted floor of tiles with
a round robot on it, drawn pixel by pixel. A stand-in until the game's own logo is drawn.

  make-icon.py OUTDIR
"""
import os
import struct
import sys
import zlib

BG = (43, 45, 66)
PAINT = (244, 185, 66)
FLOOR = (141, 153, 174)
ROBOT = (239, 35, 60)
EYE = (255, 255, 255)


def pixel(x, y, n):
    u, v = x / n, y / n
    # A 4x4 floor inside a margin that a maskable icon may crop; the upper-left tiles are painted.
    m = 0.18
    if m <= u < 1 - m and m <= v < 1 - m:
        cu, cv = (u - m) / (1 - 2 * m) * 4, (v - m) / (1 - 2 * m) * 4
        gap = min(cu % 1, cv % 1) < 0.08
        colour = BG if gap else (PAINT if int(cu) + int(cv) <= 3 else FLOOR)
        # The robot sits on the painted edge.
        dx, dy = u - 0.62, v - 0.62
        if dx * dx + dy * dy < 0.012:
            colour = ROBOT
            for ex in (0.585, 0.655):
                if (u - ex) ** 2 + (v - 0.6) ** 2 < 0.0006:
                    colour = EYE
        return colour
    return BG


def png(n):
    rows = b"".join(b"\0" + bytes(c for x in range(n) for c in pixel(x, y, n)) for y in range(n))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for n in (192, 512):
        path = os.path.join(out, f"icon-{n}.png")
        with open(path + ".tmp", "wb") as f:
            f.write(png(n))
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
