"""Checks scenes/data/pieces.json: every collider is one the physics engine accepts and
lies inside its sprite, and every value is inside the range the game expects.

Exit status 1 and one line per fault when anything is wrong.
"""
import json
import math
import os
import sys

from svgkit import DATA, png_size

MIN_EDGE = 0.01        # shorter edges are welded away by Box2D
MIN_AREA = 0.0004
SLACK = 1e-4


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def polygon_faults(points):
    faults = []
    n = len(points)
    if not 3 <= n <= 8:
        faults.append("has %d points (3..8 allowed)" % n)
        return faults
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1] for i in range(n)) / 2
    if area <= 0:
        faults.append("is not counter-clockwise (area %.5f)" % area)
    elif area < MIN_AREA:
        faults.append("is too small (area %.5f)" % area)
    for i in range(n):
        a, b, c = points[i], points[(i + 1) % n], points[(i + 2) % n]
        if math.dist(a, b) < MIN_EDGE:
            faults.append("edge %d is shorter than %.3f" % (i, MIN_EDGE))
        if cross(a, b, c) <= 0:
            faults.append("is not strictly convex at point %d" % ((i + 1) % n))
    return faults


def box_corners(c):
    cx, cy = c["center"]
    hw, hh = c["size"][0] / 2, c["size"][1] / 2
    a = math.radians(c["angle"])
    co, si = math.cos(a), math.sin(a)
    return [(cx + x * co - y * si, cy + x * si + y * co) for x, y in ((-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh))]


def check(catalogue):
    faults = []
    names = set()
    if not isinstance(catalogue, list) or len(catalogue) < 12:
        return ["the catalogue must list at least 12 pieces"]
    for e in catalogue:
        name = e.get("name", "?")
        where = "piece %s: " % name
        if name in names:
            faults.append(where + "name used twice")
        names.add(name)
        for key in ("name", "sprite", "pixelsPerUnit", "colliders", "mass", "gravityScale", "resignMass",
                    "resignGravityScale"):
            if key not in e:
                faults.append(where + "missing " + key)
        for key, lo, hi in (("mass", 0.001, 1.5), ("gravityScale", 0, 4), ("resignMass", 0.001, 1.5),
                            ("resignGravityScale", 0, 4)):
            v = e.get(key)
            if not isinstance(v, (int, float)) or not lo <= v <= hi:
                faults.append(where + "%s %r outside %s..%s" % (key, v, lo, hi))
        png = os.path.join(DATA, e.get("sprite", ""))
        if not os.path.isfile(png):
            faults.append(where + "sprite file missing")
            continue
        w, h = png_size(png)
        ppu = e["pixelsPerUnit"]
        hw, hh = w / ppu / 2, h / ppu / 2
        if "size" in e and (abs(e["size"][0] - 2 * hw) > 1e-3 or abs(e["size"][1] - 2 * hh) > 1e-3):
            faults.append(where + "size does not match the sprite's pixels")
        extent = []
        if not e.get("colliders"):
            faults.append(where + "no colliders")
        for i, c in enumerate(e.get("colliders", [])):
            cw = where + "collider %d " % i
            if c["type"] == "polygon":
                for f in polygon_faults([tuple(p) for p in c["points"]]):
                    faults.append(cw + f)
                corners = [tuple(p) for p in c["points"]]
            elif c["type"] == "box":
                if min(c["size"]) < MIN_EDGE:
                    faults.append(cw + "box thinner than %.3f" % MIN_EDGE)
                corners = box_corners(c)
            elif c["type"] == "circle":
                (cx, cy), r = c["center"], c["radius"]
                if r < MIN_EDGE:
                    faults.append(cw + "circle too small")
                corners = [(cx - r, cy - r), (cx + r, cy + r)]
            else:
                faults.append(cw + "unknown type " + c["type"])
                continue
            for x, y in corners:
                if abs(x) > hw + SLACK or abs(y) > hh + SLACK:
                    faults.append(cw + "point (%.3f, %.3f) outside the sprite box" % (x, y))
            extent += corners
        if extent:
            across = max(max(p[0] for p in extent) - min(p[0] for p in extent),
                         max(p[1] for p in extent) - min(p[1] for p in extent))
            if not 0.25 <= across <= 0.7:
                faults.append(where + "%.3f units across (0.25..0.7 expected)" % across)
    return faults


def main():
    with open(os.path.join(DATA, "pieces.json")) as f:
        catalogue = json.load(f)
    faults = check(catalogue)
    for f in faults:
        print(f)
    if faults:
        sys.exit(1)
    print("pieces.json: %d pieces, all colliders valid" % len(catalogue))


if __name__ == "__main__":
    main()
