#!/usr/bin/env python3
"""Draws every picture of assets/art on one sheet, at 1x, each over a floor checker with its name,
for judging the art together: python3 tools/paintbot-atlas/contact_sheet.py assets/art sheet.png"""
import base64, json, os, subprocess, sys
from xml.sax.saxutils import escape

art, out = sys.argv[1], sys.argv[2]
pics = json.load(open(os.path.join(art, 'art.json')))['pictures']
cols_w, pad, label = 1400, 16, 22
x = y = pad
row_h = 0
cells = []
for name, e in sorted(pics.items()):
    w, h = e['size']
    cw = max(w, 180)
    if x + cw + pad > cols_w:
        x, y, row_h = pad, y + row_h + label + pad, 0
    cells.append((name, x, y, w, h, cw))
    x += cw + pad
    row_h = max(row_h, h)
H = y + row_h + label + pad
parts = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="{cols_w}" height="{H}">',
         '<defs><pattern id="ck" width="40" height="40" patternUnits="userSpaceOnUse">'
         '<rect width="40" height="40" fill="#F4EBDD"/><rect width="20" height="20" fill="#EADDC8"/>'
         '<rect x="20" y="20" width="20" height="20" fill="#EADDC8"/></pattern></defs>',
         f'<rect width="{cols_w}" height="{H}" fill="#D9CDBD"/>']
for name, x, y, w, h, cw in cells:
    # inlined: the rasterizer will not load files from another folder
    href = 'data:image/svg+xml;base64,' + base64.b64encode(open(os.path.join(art, name + '.svg'), 'rb').read()).decode()
    parts.append(f'<rect x="{x}" y="{y}" width="{cw}" height="{h}" fill="url(#ck)"/>')
    parts.append(f'<image x="{x + (cw - w) // 2}" y="{y}" width="{w}" height="{h}" xlink:href="{escape(href)}"/>')
    parts.append(f'<text x="{x + cw / 2}" y="{y + h + 16}" font-family="sans-serif" font-size="13" '
                 f'text-anchor="middle" fill="#5A3A1E">{escape(name)} {w}x{h}</text>')
parts.append('</svg>')
tmp = out + '.svg'
open(tmp, 'w').write('\n'.join(parts))
subprocess.run(['rsvg-convert', '--unlimited', '-o', out, tmp], check=True)
os.remove(tmp)
print(f'{out}: {len(cells)} pictures')
