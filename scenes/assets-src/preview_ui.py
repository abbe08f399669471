"""Lays out every UI image on a panel of the backdrop's sky colour (a check picture)."""
import json
import os
import sys

from svgkit import DATA, HERE, data_uri, fmt, render, svg_document


def main(out, width=1100):
    with open(os.path.join(DATA, "ui.json")) as f:
        skin = json.load(f)["images"]
    body = ['<rect width="100%" height="100%" fill="#cfe9ef"/>']
    x, y, row_h = 16, 16, 0
    for name, e in skin.items():
        w, h = e["size"]
        if name == "logo":
            w, h = w * 0.6, h * 0.6
        if x + w > width - 16:
            x, y, row_h = 16, y + row_h + 30, 0
        body.append('<image x="%s" y="%s" width="%s" height="%s" xlink:href="%s"/>' % (
            fmt(x), fmt(y), fmt(w), fmt(h), data_uri(os.path.join(DATA, e["file"]))))
        body.append('<text x="%s" y="%s" font-family="DejaVu Sans" font-size="11" fill="#26263a">%s</text>' % (
            fmt(x), fmt(y + h + 13), name))
        x += max(w, 90) + 18
        row_h = max(row_h, h)
    height = int(y + row_h + 40)
    render(svg_document(width, height, "".join(body)), "preview-ui", out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, ".build", "preview-ui.png"))
