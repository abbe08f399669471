"""Shared helpers for the art generators: the palette, SVG writing and PNG rendering.

Every picture of the game is written as an SVG document by one of the generator
scripts and rendered to PNG with rsvg-convert, so the art stays reproducible from
text sources and the game build itself needs no drawing tools.
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data"))
SVG_OUT = os.path.join(HERE, ".build", "svg")

# One palette for everything: pieces, scene and UI (documented in README.md).
PALETTE = {
    "ink": "#26263a",         # outlines, icon strokes, dark text
    "inkSoft": "#4a4a66",     # inner detail lines
    "cream": "#fff6e3",       # panels, labels
    "paper": "#f4efe4",       # paper, white plastic
    "white": "#ffffff",
    "skyTop": "#9fd3e6",
    "skyLow": "#e4f3f0",
    "cloud": "#ffffff",
    "hill": "#b9dcb0",
    "hillFar": "#cfe6c7",
    "grass": "#8cc37e",
    "grassDark": "#6fae66",
    "fence": "#e9d6b8",
    "fenceDark": "#d2b993",
    "paving": "#d9d2c5",
    "pavingDark": "#bfb6a6",
    "teal": "#2f9c8a",        # the bin, secondary buttons
    "tealDark": "#1f6e62",
    "tealLight": "#5cc2ad",
    "orange": "#f28c38",      # primary buttons, logo
    "orangeDark": "#c8641c",
    "orangeLight": "#ffb36b",
    "yellow": "#ffd166",
    "yellowDark": "#e0a93a",
    "red": "#e4572e",
    "redDark": "#b23a1b",
    "green": "#5aae61",
    "greenDark": "#3b7f43",
    "blue": "#4a90c8",
    "blueDark": "#2f6a9c",
    "blueLight": "#9cc9ec",
    "brown": "#c8925a",
    "brownDark": "#8a5a33",
    "brownLight": "#e2b47f",
    "grey": "#a7afbd",
    "greyDark": "#6e7686",
    "greyLight": "#dfe4ea",
    "disabled": "#c9c4ba",
    "disabledDark": "#a39d92",
    "rubber": "#3d3f4c",
    "rubberLight": "#5a5d6d",
    "pink": "#f29fb5",
}
P = PALETTE


def fmt(v):
    """Short, stable number formatting for SVG attributes."""
    s = ("%.4f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pts(points):
    return " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in points)


def svg_document(width_px, height_px, body, defs=""):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
        'width="%d" height="%d" viewBox="0 0 %d %d">\n<defs>%s</defs>\n%s\n</svg>\n'
        % (width_px, height_px, width_px, height_px, defs, body)
    )


def render(svg_text, name, out_png):
    """Writes the SVG next to the build folder and renders it to out_png."""
    os.makedirs(SVG_OUT, exist_ok=True)
    os.makedirs(os.path.dirname(out_png), exist_ok=True)
    svg_path = os.path.join(SVG_OUT, name + ".svg")
    with open(svg_path, "w") as f:
        f.write(svg_text)
    subprocess.run(["rsvg-convert", "--format=png", "-o", out_png, svg_path], check=True)
    return svg_path


def rounded_polygon_path(points, radius):
    """Path of a polygon whose corners are rounded by up to radius (quadratic arcs)."""
    n = len(points)
    if radius <= 0:
        return "M" + " L".join("%s %s" % (fmt(x), fmt(y)) for x, y in points) + " Z"
    out = []
    for i in range(n):
        px, py = points[i - 1]
        cx, cy = points[i]
        nx, ny = points[(i + 1) % n]
        d1 = ((cx - px) ** 2 + (cy - py) ** 2) ** 0.5
        d2 = ((nx - cx) ** 2 + (ny - cy) ** 2) ** 0.5
        r1 = min(radius, d1 * 0.45)
        r2 = min(radius, d2 * 0.45)
        ax, ay = cx + (px - cx) * r1 / d1, cy + (py - cy) * r1 / d1
        bx, by = cx + (nx - cx) * r2 / d2, cy + (ny - cy) * r2 / d2
        out.append(("M" if i == 0 else "L") + "%s %s Q%s %s %s %s" % (
            fmt(ax), fmt(ay), fmt(cx), fmt(cy), fmt(bx), fmt(by)))
    return " ".join(out) + " Z"


class Font:
    """Reads glyph advances from a TrueType file, enough to lay out a title letter by letter."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        self.tables = {}
        num = struct.unpack(">H", self.data[4:6])[0]
        for i in range(num):
            tag, _, off, length = struct.unpack(">4sIII", self.data[12 + 16 * i: 28 + 16 * i])
            self.tables[tag.decode()] = (off, length)
        head = self.tables["head"][0]
        self.units_per_em = struct.unpack(">H", self.data[head + 18: head + 20])[0]
        hhea = self.tables["hhea"][0]
        self.num_hmetrics = struct.unpack(">H", self.data[hhea + 34: hhea + 36])[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        base = self.tables["cmap"][0]
        count = struct.unpack(">H", self.data[base + 2: base + 4])[0]
        for i in range(count):
            pid, eid, off = struct.unpack(">HHI", self.data[base + 4 + 8 * i: base + 12 + 8 * i])
            sub = base + off
            if struct.unpack(">H", self.data[sub: sub + 2])[0] == 4 and pid in (0, 3):
                return self._format4(sub)
        raise ValueError("no format 4 cmap")

    def _format4(self, sub):
        d = self.data
        segx2 = struct.unpack(">H", d[sub + 6: sub + 8])[0]
        seg = segx2 // 2
        ends = struct.unpack(">%dH" % seg, d[sub + 14: sub + 14 + segx2])
        starts_off = sub + 16 + segx2
        starts = struct.unpack(">%dH" % seg, d[starts_off: starts_off + segx2])
        deltas = struct.unpack(">%dh" % seg, d[starts_off + segx2: starts_off + 2 * segx2])
        ro_off = starts_off + 2 * segx2
        ranges = struct.unpack(">%dH" % seg, d[ro_off: ro_off + segx2])
        table = {}
        for s in range(seg):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF or c > 0x2FF:
                    continue
                if ranges[s] == 0:
                    g = (c + deltas[s]) & 0xFFFF
                else:
                    addr = ro_off + 2 * s + ranges[s] + 2 * (c - starts[s])
                    g = struct.unpack(">H", d[addr: addr + 2])[0]
                    if g:
                        g = (g + deltas[s]) & 0xFFFF
                table[c] = g
        return table

    def advance(self, ch, size):
        g = self.cmap.get(ord(ch), 0)
        hmtx = self.tables["hmtx"][0]
        idx = min(g, self.num_hmetrics - 1)
        adv = struct.unpack(">H", self.data[hmtx + 4 * idx: hmtx + 4 * idx + 2])[0]
        return adv * size / self.units_per_em


FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def png_size(path):
    """Width and height of a PNG file, from its header."""
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def data_uri(path):
    import base64
    with open(path, "rb") as f:
        return "data:image/png;base64," + base64.b64encode(f.read()).decode()
