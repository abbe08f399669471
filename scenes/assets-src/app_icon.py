"""The application icon: the game's own bin with a can and a banana tipping over its rim, on a
rounded sky tile, rendered at the hicolor sizes desktops look for (data/icons/hicolor/).

Made from the sprites the other scripts draw, so run it after scene_art.py and build_pieces.py.
The game also sets its window icon from one of these files at run time.
"""
import json
import os
import subprocess

from svgkit import DATA, P, SVG_OUT, data_uri, fmt, png_size

APP_ID = "org.binquake.Binquake"
SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
CANVAS = 512


def placed(sprite, cx, cy, height, angle=0.0):
    """The sprite file as an SVG image whose centre is at (cx, cy), scaled to the given height."""
    w, h = png_size(os.path.join(DATA, sprite))
    k = height / h
    return '<g transform="translate(%s %s) rotate(%s)"><image x="%s" y="%s" width="%s" height="%s" xlink:href="%s"/></g>' % (
        fmt(cx), fmt(cy), fmt(angle), fmt(-w * k / 2), fmt(-h * k / 2), fmt(w * k), fmt(h * k),
        data_uri(os.path.join(DATA, sprite)))


def bin_images(cx, cy, height):
    """The bin's back panel and front as the scene places them, the front centred at (cx, cy)."""
    with open(os.path.join(DATA, "bin.json")) as f:
        layout = json.load(f)
    front, back = layout["front"], layout["back"]
    k = height / front["size"][1]  # icon pixels per world unit
    bx = cx + (back["position"][0] - front["position"][0]) * k
    by = cy - (back["position"][1] - front["position"][1]) * k
    return placed(back["sprite"], bx, by, back["size"][1] * k) + placed(front["sprite"], cx, cy, height)


def icon_svg():
    defs = ('<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            '<clipPath id="tile"><rect x="16" y="16" width="480" height="480" rx="96"/></clipPath>'
            % (P["skyTop"], P["skyLow"]))
    body = [
        '<rect x="16" y="16" width="480" height="480" rx="96" fill="url(#sky)"/>',
        '<g clip-path="url(#tile)"><rect x="0" y="400" width="512" height="112" fill="%s"/></g>' % P["grass"],
        bin_images(256, 300, 330),
        placed("art/pieces/can.png", 300, 128, 150, 24),
        placed("art/pieces/banana.png", 196, 160, 120, -32),
        '<rect x="16" y="16" width="480" height="480" rx="96" fill="none" stroke="%s" stroke-width="12"/>' % P["ink"],
    ]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="0 0 %d %d">\n<defs>%s</defs>\n%s\n</svg>\n'
            % (CANVAS, CANVAS, CANVAS, CANVAS, defs, "".join(body)))


def main():
    os.makedirs(SVG_OUT, exist_ok=True)
    svg_path = os.path.join(SVG_OUT, "app-icon.svg")
    with open(svg_path, "w") as f:
        f.write(icon_svg())
    for size in SIZES:
        out = os.path.join(DATA, "icons", "hicolor", "%dx%d" % (size, size), "apps", APP_ID + ".png")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        subprocess.run(["rsvg-convert", "--format=png", "-w", str(size), "-h", str(size), "-o", out, svg_path],
                       check=True)


if __name__ == "__main__":
    main()
