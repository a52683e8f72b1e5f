#!/usr/bin/python3
"""Writes the page's icons from the game's own icon (packaging/paintbot.svg) with rsvg-convert:
icon-192.png and icon-512.png as drawn, and icon-maskable-512.png for home screens that cut icons
to their own shape (the drawing at 80 % on a full square of the plate's red, so a circle or a
squircle cut keeps the whole robot).

  make-icon.py OUTDIR [ICON.svg]
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SVG = os.path.join(HERE, "..", "packaging", "paintbot.svg")
BLEED = "#E8392E"


def maskable(svg_text):
    """The drawing inside the safe zone of a maskable icon, over a full-bleed background."""
    m = re.search(r"<svg\b[^>]*>(.*)</svg>", svg_text, re.S)
    box = re.search(r'viewBox="([^"]+)"', svg_text)
    if not m or not box:
        raise ValueError("not an SVG with a viewBox")
    x, y, w, h = (float(v) for v in box.group(1).split())
    inner = m.group(1)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w:g}" height="{h:g}" '
            f'viewBox="{x:g} {y:g} {w:g} {h:g}">'
            f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" fill="{BLEED}"/>'
            f'<g transform="translate({x + w * 0.1:g} {y + h * 0.1:g}) scale(0.8)">{inner}</g></svg>')


def render(svg_path, size, out_path):
    tmp = out_path + ".tmp"
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", tmp, svg_path], check=True)
    os.replace(tmp, out_path)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    svg = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_SVG
    os.makedirs(out, exist_ok=True)
    try:
        with open(svg, encoding="utf-8") as f:
            text = f.read()
        for n in (192, 512):
            render(svg, n, os.path.join(out, f"icon-{n}.png"))
        with tempfile.NamedTemporaryFile("w", suffix=".svg", dir=out, delete=False, encoding="utf-8") as f:
            f.write(maskable(text))
            wrapped = f.name
        try:
            render(wrapped, 512, os.path.join(out, "icon-maskable-512.png"))
        finally:
            os.unlink(wrapped)
    except (OSError, ValueError, subprocess.CalledProcessError) as e:
        sys.exit(f"make-icon.py: {svg}: {e}")


if __name__ == "__main__":
    main()
