"""Draws every piece with its colliders on top (a check picture, not game data)."""
import json
import os
import sys

from svgkit import DATA, HERE, data_uri, fmt, png_size, render, svg_document

SCALE = 1.0  # sheet pixels per sprite pixel


def main(out, zoom=1.0, overlay=True):
    with open(os.path.join(DATA, "pieces.json")) as f:
        catalogue = json.load(f)
    cell = int(200 * zoom)
    cols = 5
    rows = (len(catalogue) + cols - 1) // cols
    body = ['<rect width="100%" height="100%" fill="#e8eef2"/>']
    for i, e in enumerate(catalogue):
        png = os.path.join(DATA, e["sprite"])
        w, h = png_size(png)
        cx = (i % cols) * cell + cell / 2
        cy = (i // cols) * cell + cell / 2 - 8
        w, h = w * zoom, h * zoom
        body.append('<image x="%s" y="%s" width="%s" height="%s" xlink:href="%s"/>' % (
            fmt(cx - w / 2), fmt(cy - h / 2), fmt(w), fmt(h), data_uri(png)))
        ppu = e["pixelsPerUnit"] * zoom
        g = ['<g transform="translate(%s %s) scale(%d %d)" fill="none" stroke="#ff00ff" stroke-width="0.006">' % (
            fmt(cx), fmt(cy), ppu, -ppu)]
        for c in e["colliders"]:
            if c["type"] == "polygon":
                g.append('<polygon points="%s"/>' % " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in c["points"]))
            elif c["type"] == "circle":
                g.append('<circle cx="%s" cy="%s" r="%s"/>' % (fmt(c["center"][0]), fmt(c["center"][1]), fmt(c["radius"])))
            else:
                g.append('<rect x="%s" y="%s" width="%s" height="%s" transform="rotate(%s %s %s)"/>' % (
                    fmt(c["center"][0] - c["size"][0] / 2), fmt(c["center"][1] - c["size"][1] / 2), fmt(c["size"][0]),
                    fmt(c["size"][1]), fmt(c["angle"]), fmt(c["center"][0]), fmt(c["center"][1])))
        sw, sh = e["size"]
        g.append('<rect x="%s" y="%s" width="%s" height="%s" stroke="#00aaff" stroke-dasharray="0.02 0.02"/>' % (
            fmt(-sw / 2), fmt(-sh / 2), fmt(sw), fmt(sh)))
        g.append("</g>")
        if overlay:
            body += g
        body.append('<text x="%s" y="%s" font-family="DejaVu Sans" font-size="14" text-anchor="middle">%s</text>' % (
            fmt(cx), fmt((i // cols) * cell + cell - 6), e["name"]))
    render(svg_document(cols * cell, rows * cell, "".join(body)), "debug-colliders", out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, ".build", "debug-colliders.png"),
         float(sys.argv[2]) if len(sys.argv) > 2 else 1.0, len(sys.argv) <= 3)
