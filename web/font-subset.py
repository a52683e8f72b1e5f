#!/usr/bin/python3
"""Cuts the CJK font down to the characters the game can show.

The characters come from the game's own files: every text under assets/ (texts, layouts, tables,
levels) and the string literals of the sources (src/ and app/). Printable ASCII and the full-width
punctuation are always kept, since numbers and amounts are made at run time. Prints what it kept
and the size; exits non-zero when the subset is over the limit.

  font-subset.py --root CHECKOUT --out build/web/font.otf [--font FILE --index N] [--limit-mb 2]
"""
import argparse
import os
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

DEFAULT_FONTS = [
    ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2),  # Noto Sans CJK SC
    ("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0),
]
TEXT_SUFFIXES = (".json", ".csv", ".txt", ".md", ".tsv")
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")

# "..." with escapes, and raw strings R"delim( ... )delim", optionally with an encoding prefix.
RAW = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\((.*?)\)\1"', re.S)
PLAIN = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')


def source_literals(text):
    """The characters inside the string literals of one C++ source file."""
    out = []
    for m in RAW.finditer(text):
        out.append(m.group(2))
    text = RAW.sub("", text)
    # Comments go first so that a quote inside one does not start a literal; a // inside a
    # literal ("http://") is kept by matching literals and comments in one pass.
    for m in re.finditer(r'//[^\n]*|/\*.*?\*/|' + PLAIN.pattern, text, re.S):
        if m.group(0).startswith(("//", "/*")):
            continue
        out.append(m.group(1) or "")
    return "".join(out)


def collect(root):
    chars = set(chr(c) for c in range(0x20, 0x7F))
    chars.update("，。！？：；、“”‘’（）《》【】…—·￥％＋－×÷～")
    files = 0
    for top, suffixes, reader in (("assets", TEXT_SUFFIXES, lambda t: t),
                                  ("src", SOURCE_SUFFIXES, source_literals),
                                  ("app", SOURCE_SUFFIXES, source_literals)):
        for d, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if not n.endswith(suffixes):
                    continue
                with open(os.path.join(d, n), encoding="utf-8", errors="replace") as f:
                    chars.update(reader(f.read()))
                files += 1
    chars = {c for c in chars if c.isprintable() and c != "\ufffd"}
    return chars, files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--font")
    ap.add_argument("--index", type=int, default=0)
    ap.add_argument("--limit-mb", type=float, default=2.0)
    a = ap.parse_args()

    fonts = [(a.font, a.index)] if a.font else DEFAULT_FONTS
    font = next(((f, i) for f, i in fonts if os.path.exists(f)), None)
    if not font:
        sys.exit("font-subset: no CJK font found (install fonts-noto-cjk): tried " + ", ".join(f for f, _ in fonts))
    chars, files = collect(a.root)

    opts = subset.Options()
    opts.font_number = font[1]
    opts.layout_features = ["*"]
    opts.name_IDs = ["*"]
    opts.hinting = False          # the game draws at a few sizes; hints only add bytes
    opts.desubroutinize = False
    opts.notdef_outline = True
    opts.drop_tables += ["DSIG", "VORG"]
    ft = subset.load_font(font[0], opts, dontLoadGlyphNames=True)
    s = subset.Subsetter(opts)
    s.populate(text="".join(sorted(chars)))
    s.subset(ft)
    missing = sorted(c for c in chars if ord(c) > 0x7F and ord(c) not in ft.getBestCmap())
    os.makedirs(os.path.dirname(os.path.abspath(a.out)), exist_ok=True)
    tmp = a.out + ".tmp"
    subset.save_font(ft, tmp, opts)
    # An unchanged subset keeps its file (and its time), so the game is not linked again for it.
    same = False
    if os.path.exists(a.out):
        with open(tmp, "rb") as new, open(a.out, "rb") as old:
            same = new.read() == old.read()
    if same:
        os.remove(tmp)
    else:
        os.replace(tmp, a.out)
    size = os.path.getsize(a.out)
    print(f"font-subset: {len(chars)} characters from {files} files, {font[0]} face {font[1]} -> "
          f"{a.out}: {size / 1e6:.2f} MB ({size} bytes)")
    if missing:
        print(f"font-subset: {len(missing)} characters the font lacks: {''.join(missing[:40])}")
    if size > a.limit_mb * 1e6:
        sys.exit(f"font-subset: {size} bytes is over the {a.limit_mb} MB limit")


if __name__ == "__main__":
    main()
