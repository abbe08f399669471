"""Writes contact-sheet.png: the scene at the game's scale, every piece, the effects and the UI skin."""
import json
import os

import debug_colliders
import preview_scene
import preview_ui
from svgkit import DATA, HERE, data_uri, fmt, png_size, render, svg_document

BUILD = os.path.join(HERE, ".build")


def main():
    scene = os.path.join(BUILD, "preview-scene.png")
    pieces = os.path.join(BUILD, "pieces-sheet.png")
    ui = os.path.join(BUILD, "preview-ui.png")
    preview_scene.main(scene)
    debug_colliders.main(pieces, 1.15, overlay=False)
    preview_ui.main(ui)
    with open(os.path.join(DATA, "art.json")) as f:
        art = json.load(f)
    width = 1200
    body = ['<rect width="100%" height="100%" fill="#f6f3ec"/>']
    title = '<text x="%s" y="%s" font-family="DejaVu Sans" font-weight="bold" font-size="%d" fill="#26263a">%s</text>'
    # left: the scene as the player sees it
    sw, sh = png_size(scene)
    k = 0.75
    body.append(title % (20, 30, 18, "Scene at game scale (540 x 960)"))
    body.append('<image x="20" y="40" width="%s" height="%s" xlink:href="%s"/>' % (fmt(sw * k), fmt(sh * k), data_uri(scene)))
    # right: the pieces and the effect sheets
    pw, ph = png_size(pieces)
    kx = (width - 40 - sw * k - 20) / pw
    x0 = 20 + sw * k + 20
    body.append(title % (x0, 30, 18, "Pieces (pieces.json)"))
    body.append('<image x="%s" y="40" width="%s" height="%s" xlink:href="%s"/>' % (
        fmt(x0), fmt(pw * kx), fmt(ph * kx), data_uri(pieces)))
    y = 40 + ph * kx + 30
    for key in ("explode", "appear"):
        e = art[key]
        path = os.path.join(DATA, e["sprite"])
        ew, eh = png_size(path)
        ke = min(1.0, (width - 20 - x0) / ew)
        body.append(title % (x0, y, 14, "%s.png (%d frames)" % (key, e["frames"])))
        body.append('<rect x="%s" y="%s" width="%s" height="%s" fill="#9fd3e6"/>' % (fmt(x0), fmt(y + 8), fmt(ew * ke), fmt(eh * ke)))
        body.append('<image x="%s" y="%s" width="%s" height="%s" xlink:href="%s"/>' % (
            fmt(x0), fmt(y + 8), fmt(ew * ke), fmt(eh * ke), data_uri(path)))
        y += eh * ke + 36
    # below: the UI skin
    uw, uh = png_size(ui)
    ku = (width - 40) / uw
    y = max(y, 40 + sh * k) + 30
    body.append(title % (20, y, 18, "UI skin (ui.json)"))
    body.append('<image x="20" y="%s" width="%s" height="%s" xlink:href="%s"/>' % (
        fmt(y + 10), fmt(uw * ku), fmt(uh * ku), data_uri(ui)))
    height = int(y + 10 + uh * ku + 20)
    render(svg_document(width, height, "".join(body)), "contact-sheet", os.path.join(HERE, "contact-sheet.png"))
    print("contact sheet written")


if __name__ == "__main__":
    main()
