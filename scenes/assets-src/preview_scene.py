"""Composes the backdrop, the bin and a few pieces at the game's own scale (a check picture)."""
import json
import os
import sys

from svgkit import DATA, HERE, data_uri, fmt, render, svg_document

VIEW_W, VIEW_H = 5.625, 10.0


def sprite(entry_sprite, size, pos, px_per_unit, angle=0.0, cam=(0.0, 0.0), w=540, h=960):
    sx = (pos[0] - cam[0]) * px_per_unit + w / 2
    sy = h / 2 - (pos[1] - cam[1]) * px_per_unit
    ww, hh = size[0] * px_per_unit, size[1] * px_per_unit
    return '<g transform="translate(%s %s) rotate(%s)"><image x="%s" y="%s" width="%s" height="%s" xlink:href="%s"/></g>' % (
        fmt(sx), fmt(sy), fmt(-angle), fmt(-ww / 2), fmt(-hh / 2), fmt(ww), fmt(hh), data_uri(os.path.join(DATA, entry_sprite)))


def main(out, w=540, h=960):
    ppu = h / VIEW_H
    with open(os.path.join(DATA, "art.json")) as f:
        art = json.load(f)
    with open(os.path.join(DATA, "bin.json")) as f:
        binj = json.load(f)
    with open(os.path.join(DATA, "pieces.json")) as f:
        pieces = {p["name"]: p for p in json.load(f)}
    bg = art["background"]
    body = [sprite(bg["sprite"], bg["size"], bg["position"], ppu, w=w, h=h)]
    body.append(sprite(binj["back"]["sprite"], binj["back"]["size"], binj["back"]["position"], ppu, w=w, h=h))
    layout = [("tyre", -0.55, -1.04, 0), ("box", 0.4, -1.12, 0), ("bottle", -0.1, -0.95, 75), ("can", 0.7, -0.78, 10),
              ("banana", 0.2, -0.62, -10), ("shoe", -0.45, -0.55, 12), ("jar", 0.55, -0.45, 0),
              ("paper", -0.1, -0.3, 0), ("fishBone", -0.4, -0.12, -20), ("appleCore", 0.25, -0.15, 30),
              ("milkCarton", 0.62, 0.02, -8), ("pizzaSlice", -0.05, 0.12, 160), ("sock", -0.5, 0.35, 0),
              ("coffeeCup", 0.3, 0.4, -25)]
    for name, x, y, a in layout:
        p = pieces[name]
        body.append(sprite(p["sprite"], p["size"], (x, y), ppu, a, w=w, h=h))
    body.append(sprite(binj["front"]["sprite"], binj["front"]["size"], binj["front"]["position"], ppu, w=w, h=h))
    # the garden decorations at their suggested places
    decor_path = os.path.join(DATA, "decor.json")
    if os.path.isfile(decor_path):
        with open(decor_path) as f:
            for item in json.load(f)["items"]:
                body.append(sprite(item["sprite"], item["size"], item["position"], ppu, w=w, h=h))
    # the next piece hanging at the spawn point, with its sparkle
    p = pieces["can"]
    body.append(sprite(p["sprite"], p["size"], (0.0, 3.0), ppu, w=w, h=h))
    ap = art["appear"]
    fw = ap["frameWidth"] / ap["pixelsPerUnit"] * ppu
    body.append('<svg x="%s" y="%s" width="%s" height="%s" viewBox="%d 0 %d %d"><image width="%d" height="%d" xlink:href="%s"/></svg>' % (
        fmt(w / 2 - fw / 2), fmt(h / 2 - 3.0 * ppu - fw / 2), fmt(fw), fmt(fw), 2 * ap["frameWidth"], ap["frameWidth"],
        ap["frameHeight"], ap["frameWidth"] * ap["frames"], ap["frameHeight"], data_uri(os.path.join(DATA, ap["sprite"]))))
    render(svg_document(w, h, "".join(body)), "preview-scene", out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, ".build", "preview-scene.png"))
