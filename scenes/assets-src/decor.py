"""The home scene's garden decorations: a gnome, a cat and a flower pot that the player can
drag about the lawn, and a butterfly beside the bin.

Drawn like the pieces: world units (y up) at 256 pixels per unit, flat fills with one ink
outline around each silhouette, a soft light from the top left, details in darker tones.
Each sprite's centre is its object's origin; a soft shadow under the feet moves with it.
Writes data/art/decor/*.png and data/decor.json (sprite, size and a suggested place).
"""
import json
import math
import os
import sys

from piecekit import DETAIL, OUTLINE, circle, ellipse, line, path, poly, rect
from scene_art import GROUND, world_group
from svgkit import DATA, P, fmt, png_size, render, rounded_polygon_path, svg_document

PPU = 256
SKIN = "#f4c9a0"
SKIN_SHADE = "#dca37a"
TERRACOTTA = "#cf6f45"
TERRACOTTA_DARK = "#a8522f"
TERRACOTTA_LIGHT = "#e58f62"


# ---- silhouettes ------------------------------------------------------------------------------
# A part is drawn twice: once in ink, grown by the outline width (all parts first, so the ink
# shows only around the union), then in its own fill.

def c_part(c, r, fill):
    return ("circle", (c, r), fill)


def e_part(c, rx, ry, fill, angle=0.0):
    return ("ellipse", (c, rx, ry, angle), fill)


def p_part(points, fill, round_=0.02):
    return ("poly", (points, round_), fill)


def s_part(d, width, fill):
    """A stroked path (tails, stems): its width is the part's thickness."""
    return ("stroke", (d, width), fill)


def draw_part(part, ink):
    kind, args, fill = part
    grow = 2 * OUTLINE if ink else 0.0
    colour = P["ink"] if ink else fill
    stroke = ' stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (P["ink"], fmt(grow)) if ink else ""
    if kind == "circle":
        (cx, cy), r = args
        return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (fmt(cx), fmt(cy), fmt(r), colour, stroke)
    if kind == "ellipse":
        (cx, cy), rx, ry, angle = args
        return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" transform="rotate(%s %s %s)"%s/>' % (
            fmt(cx), fmt(cy), fmt(rx), fmt(ry), colour, fmt(angle), fmt(cx), fmt(cy), stroke)
    if kind == "poly":
        points, round_ = args
        return '<path d="%s" fill="%s"%s/>' % (rounded_polygon_path(points, round_), colour, stroke)
    d, width = args
    return '<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"/>' % (
        d, colour, fmt(width + grow))


def silhouette(parts):
    return "".join(draw_part(p, True) for p in parts) + "".join(draw_part(p, False) for p in parts)


def light(cx, cy, rx, ry, opacity=0.35):
    """A soft highlight towards the top left of a rounded part."""
    return ellipse((cx, cy), rx, ry, P["white"], opacity=opacity, angle=-20)


def shadow(y, rx):
    return ellipse((0, y), rx, 0.035, P["ink"], opacity=0.18)


# ---- the decorations -----------------------------------------------------------------------

def gnome():
    half = (0.24, 0.43)
    feet = -0.36
    parts = [
        e_part((-0.085, feet), 0.085, 0.045, P["brownDark"]),
        e_part((0.085, feet), 0.085, 0.045, P["brownDark"]),
        p_part([(-0.165, feet + 0.02), (0.165, feet + 0.02), (0.12, -0.01), (-0.12, -0.01)], P["blue"], 0.05),
        e_part((-0.155, -0.13), 0.045, 0.1, P["blue"], angle=-18),
        e_part((0.155, -0.13), 0.045, 0.1, P["blue"], angle=18),
        c_part((-0.175, -0.215), 0.04, SKIN),
        c_part((0.175, -0.215), 0.04, SKIN),
        c_part((0, 0.06), 0.095, SKIN),
        p_part([(-0.14, 0.135), (0.14, 0.135), (0.035, 0.41), (-0.01, 0.43)], P["red"], 0.03),
        e_part((0, 0.14), 0.145, 0.035, P["redDark"]),
        p_part([(-0.125, 0.03), (0.125, 0.03), (0.07, -0.12), (0, -0.2), (-0.07, -0.12)], P["cream"], 0.05),
    ]
    d = [shadow(feet - 0.04, 0.2)]
    d.append(light(-0.05, -0.12, 0.05, 0.12, 0.18))
    d.append(rect(-0.158, -0.235, 0.158, -0.19, P["brownDark"]))
    d.append(rect(-0.03, -0.24, 0.03, -0.185, P["yellow"], stroke=P["ink"], width=DETAIL * 0.8, rx=0.008))
    # the beard over the coat, with a few curls
    d.append(path("M-0.125 0.03 L-0.07 -0.12 L0 -0.2 L0.07 -0.12 L0.125 0.03", stroke=P["inkSoft"], width=DETAIL))
    for x, y in ((-0.05, -0.05), (0.04, -0.09), (0.0, -0.01), (-0.02, -0.13)):
        d.append(path("M%s %s q 0.02 -0.025 0.04 0" % (fmt(x - 0.02), fmt(y)), stroke=P["greyLight"], width=DETAIL))
    # moustache, nose, eyes, cheeks
    d.append(path("M-0.075 0.015 Q -0.035 0.05 0 0.02 Q 0.035 0.05 0.075 0.015 Q 0.035 -0.005 0 0.005 "
                  "Q -0.035 -0.005 -0.075 0.015 Z", fill=P["white"], stroke=P["inkSoft"], width=DETAIL * 0.8))
    for x in (-0.05, 0.05):
        d.append(circle((x * 1.4, 0.05), 0.02, P["pink"], opacity=0.55))
        d.append(circle((x, 0.085), 0.013, P["ink"]))
        d.append(circle((x - 0.004, 0.089), 0.0045, P["white"]))
    d.append(circle((0, 0.045), 0.027, P["pink"], stroke=P["ink"], width=DETAIL))
    d.append(circle((-0.008, 0.054), 0.008, P["white"], opacity=0.7))
    # the hat's fold and shine
    d.append(path("M-0.07 0.16 Q -0.03 0.3 0.0 0.4", stroke=P["white"], width=0.014, opacity=0.45))
    d.append(path("M0.06 0.16 Q 0.05 0.28 0.025 0.39", stroke=P["redDark"], width=DETAIL, opacity=0.7))
    # coat seam and buttons
    d.append(line((0, -0.235), (0, feet + 0.03), P["blueDark"], DETAIL))
    d.append(circle((0.035, -0.29), 0.011, P["yellow"], stroke=P["ink"], width=DETAIL * 0.6))
    return half, parts, d[:1], d[1:], []


def cat():
    half = (0.3, 0.33)
    feet = -0.28
    tail = "M0.15 %s C 0.3 %s 0.31 -0.02 0.22 0.02" % (fmt(feet + 0.03), fmt(feet + 0.02))
    parts = [
        s_part(tail, 0.06, P["orange"]),
        e_part((0, -0.1), 0.19, 0.18, P["orange"]),
        p_part([(-0.17, 0.12), (-0.045, 0.2), (-0.135, 0.3)], P["orange"], 0.02),
        p_part([(0.17, 0.12), (0.045, 0.2), (0.135, 0.3)], P["orange"], 0.02),
        e_part((0, 0.13), 0.165, 0.13, P["orange"]),
        e_part((-0.07, feet), 0.065, 0.035, P["cream"]),
        e_part((0.07, feet), 0.065, 0.035, P["cream"]),
    ]
    d = [shadow(feet - 0.035, 0.24)]
    d.append(light(-0.07, 0.19, 0.07, 0.04, 0.3))
    d.append(light(-0.09, -0.03, 0.05, 0.08, 0.18))
    d.append(ellipse((0, -0.13), 0.095, 0.12, P["cream"]))
    d.append(path("M0.235 -0.02 q 0.03 0.03 0.0 0.05", stroke=P["orangeDark"], width=0.02, opacity=0.8))
    # ears' insides
    d.append(poly([(-0.14, 0.15), (-0.07, 0.2), (-0.125, 0.265)], P["pink"]))
    d.append(poly([(0.14, 0.15), (0.07, 0.2), (0.125, 0.265)], P["pink"]))
    # tabby stripes on the forehead and the flanks
    for x, h in ((-0.04, 0.05), (0.0, 0.065), (0.04, 0.05)):
        d.append(line((x, 0.255), (x, 0.255 - h), P["orangeDark"], 0.016))
    for s in (-1, 1):
        for k in range(3):
            y = -0.02 - k * 0.07
            d.append(path("M%s %s q %s -0.015 %s -0.045" % (fmt(s * 0.185), fmt(y), fmt(-s * 0.03), fmt(-s * 0.05)),
                          stroke=P["orangeDark"], width=0.016))
    # eyes, nose, mouth, whiskers
    for s in (-1, 1):
        d.append(ellipse((s * 0.06, 0.14), 0.03, 0.034, P["green"], stroke=P["ink"], width=DETAIL))
        d.append(ellipse((s * 0.06, 0.14), 0.009, 0.026, P["ink"]))
        d.append(circle((s * 0.06 - 0.01, 0.152), 0.006, P["white"]))
    d.append(poly([(-0.022, 0.092), (0.022, 0.092), (0, 0.07)], P["pink"], stroke=P["ink"], width=DETAIL * 0.8))
    d.append(path("M0 0.07 q -0.01 -0.03 -0.035 -0.025 M0 0.07 q 0.01 -0.03 0.035 -0.025", stroke=P["ink"],
                  width=DETAIL))
    for s in (-1, 1):
        for k, dy in enumerate((0.01, -0.015)):
            d.append(line((s * 0.05, 0.075 + dy), (s * 0.19, 0.09 + dy * 3 - k * 0.01), P["inkSoft"], DETAIL * 0.7,
                          0.8))
    # toes
    for x in (-0.085, -0.055, 0.055, 0.085):
        d.append(line((x, feet - 0.02), (x, feet + 0.005), P["disabledDark"], DETAIL * 0.8))
    return half, parts, d[:1], d[1:], []


def flower(cx, cy, r, petal, heart):
    out = []
    for k in range(5):
        a = math.radians(90 + 72 * k)
        out.append(circle((cx + r * 0.85 * math.cos(a), cy + r * 0.85 * math.sin(a)), r * 0.62, petal, stroke=P["ink"],
                          width=DETAIL))
    out.append(circle((cx, cy), r * 0.5, heart, stroke=P["ink"], width=DETAIL))
    out.append(circle((cx - r * 0.15, cy + r * 0.15), r * 0.18, P["white"], opacity=0.6))
    return "".join(out)


def flower_pot():
    half = (0.25, 0.35)
    base = -0.3
    parts = [
        s_part("M-0.02 -0.05 C -0.04 0.08 -0.1 0.14 -0.11 0.2", 0.018, P["greenDark"]),
        s_part("M0.0 -0.05 C 0.01 0.1 0.02 0.18 0.03 0.25", 0.018, P["greenDark"]),
        s_part("M0.02 -0.05 C 0.06 0.05 0.1 0.1 0.13 0.14", 0.018, P["greenDark"]),
        e_part((-0.1, 0.03), 0.09, 0.035, P["green"], angle=30),
        e_part((0.1, 0.0), 0.085, 0.032, P["green"], angle=-25),
        e_part((-0.04, 0.13), 0.06, 0.025, P["green"], angle=60),
        p_part([(-0.15, base), (0.15, base), (0.185, -0.07), (-0.185, -0.07)], TERRACOTTA, 0.02),
        p_part([(-0.205, -0.1), (0.205, -0.1), (0.205, -0.025), (-0.205, -0.025)], TERRACOTTA_LIGHT, 0.02),
    ]
    d = [shadow(base - 0.03, 0.19)]
    d.append(line((-0.03, base + 0.02), (-0.05, -0.11), TERRACOTTA_DARK, 0.03, 0.35))
    d.append(poly([(-0.14, base + 0.03), (-0.1, base + 0.03), (-0.12, -0.1), (-0.165, -0.1)], P["white"], opacity=0.18))
    d.append(rect(-0.19, -0.04, 0.19, -0.03, P["white"], opacity=0.35))
    d.append(rect(-0.2, -0.1, 0.2, -0.09, TERRACOTTA_DARK, opacity=0.7))
    # the soil just showing, the leaves' veins
    d.append(ellipse((0, -0.025), 0.17, 0.012, P["brownDark"]))
    d.append(line((-0.17, 0.003), (-0.03, 0.057), P["greenDark"], DETAIL * 0.8))
    d.append(line((0.03, 0.035), (0.17, -0.035), P["greenDark"], DETAIL * 0.8))
    # the flowers stand out of the silhouette and carry their own outlines
    blooms = [flower(-0.11, 0.21, 0.05, P["yellow"], P["orange"]), flower(0.135, 0.15, 0.045, P["pink"], P["yellow"]),
              flower(0.03, 0.27, 0.055, P["white"], P["yellow"])]
    return half, parts, d[:1], d[1:], blooms


def butterfly():
    half = (0.17, 0.14)
    parts = [
        e_part((-0.075, 0.035), 0.075, 0.06, P["blue"], angle=25),
        e_part((0.075, 0.035), 0.075, 0.06, P["blue"], angle=-25),
        e_part((-0.06, -0.05), 0.05, 0.04, P["blueLight"], angle=-30),
        e_part((0.06, -0.05), 0.05, 0.04, P["blueLight"], angle=30),
        e_part((0, -0.005), 0.016, 0.07, P["ink"]),
    ]
    spots, antennae = [], []
    for s in (-1, 1):
        spots.append(circle((s * 0.085, 0.045), 0.022, P["yellow"], stroke=P["ink"], width=DETAIL * 0.7))
        spots.append(circle((s * 0.055, -0.055), 0.012, P["white"], opacity=0.9))
        antennae.append(path("M%s 0.06 q %s 0.04 %s 0.06" % (fmt(s * 0.005), fmt(s * 0.01), fmt(s * 0.045)),
                             stroke=P["ink"], width=DETAIL))
        antennae.append(circle((s * 0.05, 0.12), 0.009, P["ink"]))
    # the spots lie on the wings, the antennae stand out of them
    return half, parts, [], spots, antennae


# ---- output ----------------------------------------------------------------------------------

DECOR = [
    # name in the scene, file, drawing, draggable, suggested place (world units)
    ("Gnome", "gnome", gnome, True, (-1.9, GROUND - 0.74)),
    ("Cat", "cat", cat, True, (1.75, GROUND - 0.9)),
    ("FlowerPot", "flowerPot", flower_pot, True, (-1.25, GROUND - 0.94)),
    # over the fence beside the bin, where the game lets it wander (BUTTERFLY_REACH)
    ("Butterfly", "butterfly", butterfly, False, (1.85, -0.35)),
]
# How far the butterfly wanders from its place on each axis (world units).
BUTTERFLY_REACH = (0.3, 0.18)


def build(name, drawing):
    """Draws under (the shadow), the silhouette, the details clipped to it, then what stands out."""
    (hw, hh), parts, under, clipped, over = drawing()
    margin = OUTLINE + 2.0 / PPU
    w = int(math.ceil((2 * hw + 2 * margin) * PPU))
    h = int(math.ceil((2 * hh + 2 * margin) * PPU))
    clip = "".join(draw_part(p, False) for p in parts)
    content = ("".join(under) + silhouette(parts) + '<g clip-path="url(#%sclip)">%s</g>' % (name, "".join(clipped)) +
               "".join(over))
    defs = '<clipPath id="%sclip" clipPathUnits="userSpaceOnUse">%s</clipPath>' % (name, clip)
    render(svg_document(w, h, world_group(w, h, PPU, 0.0, 0.0, content), defs), "decor-" + name,
           os.path.join(DATA, "art/decor/%s.png" % name))
    return w, h


def check(items):
    """The sprites are the sizes written, and a draggable item's place keeps it on the lawn beside the
    bin, wholly on a 540 x 960 screen (x -2.8125..2.8125)."""
    faults = []
    for item in items:
        w, h = png_size(os.path.join(DATA, item["sprite"]))
        if abs(w / PPU - item["size"][0]) > 1e-9 or abs(h / PPU - item["size"][1]) > 1e-9:
            faults.append("%s: size does not match its sprite" % item["name"])
        x, y = item["position"]
        hw, hh = item["size"][0] / 2, item["size"][1] / 2
        if item["draggable"]:
            if abs(x) - hw < 0.85 + 0.12 or abs(x) + hw > 2.8125:
                faults.append("%s: stands over the bin or off the screen" % item["name"])
            if y - hh > GROUND or y + hh < GROUND - 1.6:
                faults.append("%s: does not stand on the lawn" % item["name"])
        elif "reach" in item:
            # wherever it wanders it keeps clear of the bin (and its rim) and on the screen
            rx, ry = item["reach"]
            if abs(x) - rx - hw < 0.85 + 0.12 + 0.04 or abs(x) + rx + hw > 2.8125:
                faults.append("%s: wanders over the bin or off the screen" % item["name"])
            if y + ry + hh > 5.0 or y - ry - hh < GROUND:
                faults.append("%s: wanders off the sky and the fence" % item["name"])
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)


def main():
    items = []
    for scene_name, file_name, drawing, draggable, place in DECOR:
        w, h = build(file_name, drawing)
        items.append({"name": scene_name, "sprite": "art/decor/%s.png" % file_name, "pixelsPerUnit": PPU,
                      "size": [w / PPU, h / PPU], "position": [round(place[0], 4), round(place[1], 4)],
                      "draggable": draggable})
        if file_name == "butterfly":
            items[-1]["reach"] = list(BUTTERFLY_REACH)
    data = {"items": items,
            "note": "World units. Draggable items stand on the lawn below the bin (ground y %s); the sprite's "
                    "centre is the object's origin. 'reach': how far a still item wanders from its place "
                    "on each axis." % fmt(GROUND)}
    with open(os.path.join(DATA, "decor.json"), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
    check(items)
    print("decorations written")


if __name__ == "__main__":
    main()
