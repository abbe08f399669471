"""The bin, the backdrop and the small effect sprites, with the JSON that places them.

Everything here is drawn in world units (y up) so that the bin's picture and the
colliders written to bin.json come from the same numbers.
"""
import json
import math
import os
import random

from piecekit import OUTLINE, circle, ellipse, line, path, poly, rect
from svgkit import DATA, P, fmt, render, rounded_polygon_path, svg_document

PPU = 256

# The bin, in world units: inside from x -0.85 to +0.85, floor top at y -1.34.
INSIDE_HALF_WIDTH = 0.85
WALL = 0.12
FLOOR_TOP = -1.34
FLOOR_BOTTOM = FLOOR_TOP - WALL
WALL_TOP = 0.9
LIP = 0.04            # the rim sticks out this far beyond the wall's outer face
LIP_HEIGHT = 0.1
FOOT_HEIGHT = 0.1
GROUND = FLOOR_BOTTOM - FOOT_HEIGHT

# The backdrop covers the whole camera view: 10 units high, 9:16.
VIEW_W, VIEW_H = 5.625, 10.0
BACKGROUND_PX = (1080, 1920)


def bin_boxes():
    """The solid parts of the bin as boxes (centre, size) in world units."""
    outer = INSIDE_HALF_WIDTH + WALL
    wall_h = WALL_TOP - FLOOR_BOTTOM
    return [
        {"name": "BinWallLeft", "center": [-(INSIDE_HALF_WIDTH + WALL / 2), FLOOR_BOTTOM + wall_h / 2],
         "size": [WALL, wall_h]},
        {"name": "BinWallRight", "center": [INSIDE_HALF_WIDTH + WALL / 2, FLOOR_BOTTOM + wall_h / 2],
         "size": [WALL, wall_h]},
        {"name": "BinFloor", "center": [0.0, (FLOOR_TOP + FLOOR_BOTTOM) / 2], "size": [2 * outer, WALL]},
        {"name": "BinRimLeft", "center": [-(outer + LIP) / 2 - INSIDE_HALF_WIDTH / 2, WALL_TOP - LIP_HEIGHT / 2],
         "size": [WALL + LIP, LIP_HEIGHT]},
        {"name": "BinRimRight", "center": [(outer + LIP) / 2 + INSIDE_HALF_WIDTH / 2, WALL_TOP - LIP_HEIGHT / 2],
         "size": [WALL + LIP, LIP_HEIGHT]},
    ]


def world_group(w_px, h_px, ppu, cx, cy, content):
    """A group that maps world units (y up) around (cx, cy) onto a w x h pixel canvas."""
    return '<g transform="translate(%s %s) scale(%s %s) translate(%s %s)">%s</g>' % (
        fmt(w_px / 2), fmt(h_px / 2), fmt(ppu), fmt(-ppu), fmt(-cx), fmt(-cy), content)


def box_path(b, r=0.0):
    (cx, cy), (w, h) = b["center"], b["size"]
    pts_ = [(cx - w / 2, cy - h / 2), (cx + w / 2, cy - h / 2), (cx + w / 2, cy + h / 2), (cx - w / 2, cy + h / 2)]
    return rounded_polygon_path(pts_, r)


def sprite_frame(x0, x1, y0, y1, ppu):
    """Pixel size and world centre of a sprite that covers the world box, plus outline room."""
    m = OUTLINE + 2.0 / ppu
    w = int(math.ceil((x1 - x0 + 2 * m) * ppu))
    h = int(math.ceil((y1 - y0 + 2 * m) * ppu))
    return w, h, ((x0 + x1) / 2, (y0 + y1) / 2)


def build_bin():
    boxes = bin_boxes()
    outer = INSIDE_HALF_WIDTH + WALL
    x0, x1 = -(outer + LIP), outer + LIP
    w, h, (cx, cy) = sprite_frame(x0, x1, GROUND, WALL_TOP, PPU)
    feet = [{"center": [s * 0.66, FLOOR_BOTTOM - FOOT_HEIGHT / 2 + 0.01], "size": [0.26, FOOT_HEIGHT + 0.02]}
            for s in (-1, 1)]
    shapes = boxes + feet
    outline = "".join('<path d="%s" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>' % (
        box_path(b, 0.02), P["ink"], P["ink"], fmt(2 * OUTLINE)) for b in shapes)
    fill = "".join('<path d="%s" fill="%s"/>' % (box_path(b, 0.02), P["teal"]) for b in boxes[:3])
    fill += "".join('<path d="%s" fill="%s"/>' % (box_path(b, 0.03), P["rubber"]) for b in feet)
    fill += "".join('<path d="%s" fill="%s"/>' % (box_path(b, 0.03), P["tealDark"]) for b in boxes[3:])
    d = []
    wall_bottom = FLOOR_TOP
    for s in (-1, 1):
        xi = s * INSIDE_HALF_WIDTH
        xo = s * outer
        # a highlight down the outer face and a shade on the inner face of each wall
        d.append(rect(xo - s * 0.035, wall_bottom - 0.06, xo - s * 0.06, WALL_TOP - LIP_HEIGHT - 0.03, P["tealLight"],
                      opacity=0.9))
        d.append(rect(xi, FLOOR_TOP, xi + s * 0.03, WALL_TOP - LIP_HEIGHT, P["tealDark"], opacity=0.8))
        # rim: a light line on top
        d.append(line((s * (outer + LIP - 0.03), WALL_TOP - 0.025), (s * (INSIDE_HALF_WIDTH + 0.02), WALL_TOP - 0.025),
                      P["teal"], 0.022))
        d.append(line((xo - s * 0.0, WALL_TOP - LIP_HEIGHT), (xi, WALL_TOP - LIP_HEIGHT), P["ink"], 0.012))
        # bolts that hold the floor
        d.append(circle((s * (INSIDE_HALF_WIDTH + WALL / 2), FLOOR_TOP - WALL / 2), 0.022, P["tealDark"],
                        stroke=P["ink"], width=0.008))
    d.append(rect(-INSIDE_HALF_WIDTH + 0.02, FLOOR_TOP - 0.03, INSIDE_HALF_WIDTH - 0.02, FLOOR_TOP - 0.005,
                  P["tealLight"], opacity=0.8))
    d.append(rect(-outer, FLOOR_BOTTOM, outer, FLOOR_BOTTOM + 0.03, P["tealDark"], opacity=0.8))
    for s in (-1, 1):
        d.append(rect(s * 0.66 - 0.1, FLOOR_BOTTOM - 0.035, s * 0.66 + 0.1, FLOOR_BOTTOM - 0.02, P["rubberLight"]))
    clip = "".join('<path d="%s"/>' % box_path(b, 0.02) for b in shapes)
    content = outline + fill + '<g clip-path="url(#binclip)">%s</g>' % "".join(d)
    defs = '<clipPath id="binclip" clipPathUnits="userSpaceOnUse">%s</clipPath>' % clip
    render(svg_document(w, h, world_group(w, h, PPU, cx, cy, content), defs), "bin", os.path.join(DATA, "art/bin.png"))
    front = {"sprite": "art/bin.png", "pixelsPerUnit": PPU, "size": [w / PPU, h / PPU], "position": [cx, cy]}

    # The inside back of the bin, drawn behind the pieces: gives the bin depth.
    bx0, bx1 = -INSIDE_HALF_WIDTH - 0.02, INSIDE_HALF_WIDTH + 0.02
    by0, by1 = FLOOR_TOP - 0.02, WALL_TOP - 0.02
    bw = int(math.ceil((bx1 - bx0) * PPU))
    bh = int(math.ceil((by1 - by0) * PPU))
    bcx, bcy = (bx0 + bx1) / 2, (by0 + by1) / 2
    back = [
        '<defs><linearGradient id="backfade" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
        '<stop offset="0" stop-color="%s" stop-opacity="0.95"/><stop offset="1" stop-color="%s" stop-opacity="0.75"/>'
        '</linearGradient></defs>' % (fmt(by0), fmt(by1), "#9fd0c4", "#c3e4dc"),
        rect(bx0, by0, bx1, by1, "url(#backfade)"),
    ]
    for k in range(1, 8):
        x = bx0 + (bx1 - bx0) * k / 8
        back.append(line((x, by0 + 0.05), (x, by1 - 0.14), "#8fc3b6", 0.05, 0.8))
        back.append(line((x - 0.03, by0 + 0.05), (x - 0.03, by1 - 0.14), "#d8efe9", 0.012, 0.8))
    back.append(rect(bx0, by1 - 0.1, bx1, by1, "#7fb7aa", opacity=0.9))
    back.append(recycle_symbol((0.0, -0.2), 0.34, "#7fb7aa", 0.9))
    back.append(rect(bx0, by0, bx1, by0 + 0.09, "#7fb7aa", opacity=0.6))
    render(svg_document(bw, bh, world_group(bw, bh, PPU, bcx, bcy, "".join(back))), "bin-back",
           os.path.join(DATA, "art/bin-back.png"))
    inside = {"sprite": "art/bin-back.png", "pixelsPerUnit": PPU, "size": [bw / PPU, bh / PPU], "position": [bcx, bcy]}

    data = {
        "front": front,
        "back": inside,
        "colliders": [{"name": b["name"], "type": "box", "center": [round(v, 4) for v in b["center"]],
                       "size": [round(v, 4) for v in b["size"]], "angle": 0} for b in boxes],
        "inside": {"left": -INSIDE_HALF_WIDTH, "right": INSIDE_HALF_WIDTH, "floorTop": FLOOR_TOP, "top": WALL_TOP},
        "ground": GROUND,
        "note": "World units. Draw 'back' behind the pieces and 'front' in front of them; the colliders are the "
                "solid parts of 'front' (feet are decoration below the floor).",
    }
    with open(os.path.join(DATA, "bin.json"), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def recycle_symbol(c, size, color, opacity):
    """Three chasing arrows around a triangle, the usual recycling mark."""
    cx, cy = c
    out = []
    r = size * 0.42
    for k in range(3):
        a0 = math.radians(90 + 120 * k + 18)
        a1 = math.radians(90 + 120 * k + 102)
        p0 = (cx + r * math.cos(a0), cy + r * math.sin(a0))
        p1 = (cx + r * math.cos(a1), cy + r * math.sin(a1))
        out.append(line(p0, p1, color, size * 0.12, opacity))
        # arrow head at p1, pointing along the direction of travel
        dx, dy = p1[0] - p0[0], p1[1] - p0[1]
        dl = math.hypot(dx, dy)
        ux, uy = dx / dl, dy / dl
        nx, ny = -uy, ux
        hs = size * 0.17
        tip = (p1[0] + ux * hs * 0.9, p1[1] + uy * hs * 0.9)
        out.append(poly([tip, (p1[0] + nx * hs, p1[1] + ny * hs), (p1[0] - nx * hs, p1[1] - ny * hs)], color,
                        opacity=opacity))
    return "".join(out)


def cloud(cx, cy, s, opacity):
    blobs = [(-0.45, 0.0, 0.28), (-0.15, 0.12, 0.36), (0.22, 0.08, 0.3), (0.48, -0.02, 0.22), (0.0, -0.08, 0.3)]
    parts = "".join(circle((cx + x * s, cy + y * s), r * s, P["cloud"]) for x, y, r in blobs)
    base = rect(cx - 0.62 * s, cy - 0.2 * s, cx + 0.66 * s, cy - 0.02 * s, P["cloud"], rx=0.1 * s)
    return '<g opacity="%s">%s%s</g>' % (fmt(opacity), parts, base)


# The clouds of the sky: (file, scale, opacity, start place, drift in world units per second).
# The further (smaller, fainter) a cloud, the slower it drifts.
CLOUDS = [
    ("cloud-big", 0.9, 0.9, (-1.5, 3.9), 0.09),
    ("cloud-middle", 0.7, 0.75, (1.1, 2.55), 0.065),
    ("cloud-low", 0.6, 0.6, (-2.2, 1.7), 0.05),
    ("cloud-far", 0.5, 0.6, (2.5, 4.5), 0.035),
]
# The outer reach of cloud(0, 0, 1, ...): x from -0.73 to 0.7, y from -0.2 to 0.48.
CLOUD_BOX = (-0.73, 0.7, -0.2, 0.48)


def build_clouds(ppu):
    """One sprite per cloud, its origin the cloud's anchor, at the backdrop's resolution."""
    out = []
    x0, x1, y0, y1 = CLOUD_BOX
    for name, s, opacity, place, speed in CLOUDS:
        margin = 2.0 / ppu
        w = int(math.ceil((max(-x0, x1) * s + margin) * 2 * ppu))
        h = int(math.ceil((max(-y0, y1) * s + margin) * 2 * ppu))
        render(svg_document(w, h, world_group(w, h, ppu, 0.0, 0.0, cloud(0.0, 0.0, s, opacity))), name,
               os.path.join(DATA, "art/%s.png" % name))
        out.append({"sprite": "art/%s.png" % name, "pixelsPerUnit": ppu, "size": [w / ppu, h / ppu],
                    "position": list(place), "speed": speed})
    return out


def build_background():
    w, h = BACKGROUND_PX
    ppu = w / VIEW_W
    top, bottom = VIEW_H / 2, -VIEW_H / 2
    left, right = -VIEW_W / 2, VIEW_W / 2
    rnd = random.Random(7)
    defs = ('<linearGradient id="sky" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            '<radialGradient id="sun" gradientUnits="userSpaceOnUse" cx="1.55" cy="3.55" r="1.2">'
            '<stop offset="0" stop-color="#fff4c9" stop-opacity="0.95"/><stop offset="0.3" stop-color="#fff1c2" '
            'stop-opacity="0.5"/><stop offset="1" stop-color="#fff1c2" stop-opacity="0"/></radialGradient>'
            '<linearGradient id="lawn" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (fmt(top), fmt(-0.8), P["skyTop"], P["skyLow"], fmt(GROUND), fmt(bottom), "#9ccd8d", "#86bd78"))
    g = [rect(left - 0.1, bottom - 0.1, right + 0.1, top + 0.1, "url(#sky)")]
    g.append(circle((1.55, 3.55), 1.2, "url(#sun)"))
    g.append(circle((1.55, 3.55), 0.34, "#fff6d6", opacity=0.9))
    # the clouds are sprites of their own (build_clouds): the game moves them across the sky
    # far hills and a near hedge
    g.append(path("M%s -0.9 L %s 0.0 Q -1.8 0.55 -0.6 0.05 Q 0.5 -0.35 1.5 0.25 Q 2.3 0.6 %s 0.1 L %s -0.9 Z" % (
        fmt(left - 0.1), fmt(left - 0.1), fmt(right + 0.1), fmt(right + 0.1)), fill=P["hillFar"]))
    hedge = "M%s -1.0 L %s -0.35" % (fmt(left - 0.1), fmt(left - 0.1))
    x = left - 0.1
    while x < right + 0.1:
        nx = x + 0.45 + rnd.random() * 0.3
        hedge += " Q %s %s %s %s" % (fmt((x + nx) / 2), fmt(-0.05 + rnd.random() * 0.12), fmt(nx), fmt(-0.32))
        x = nx
    hedge += " L %s -1.0 Z" % fmt(right + 0.1)
    g.append(path(hedge, fill=P["hill"]))
    # a picket fence, pale so that the pieces stand out against it
    fence_top, fence_bottom = -0.5, GROUND
    g.append(rect(left - 0.1, fence_bottom + 0.2, right + 0.1, fence_bottom + 0.3, P["fenceDark"]))
    g.append(rect(left - 0.1, fence_top + 0.15, right + 0.1, fence_top + 0.25, P["fenceDark"]))
    x = left - 0.05
    while x < right + 0.1:
        pw = 0.26
        pts_ = [(x, fence_bottom), (x + pw, fence_bottom), (x + pw, fence_top), (x + pw / 2, fence_top + 0.13),
                (x, fence_top)]
        g.append('<path d="%s" fill="%s" stroke="%s" stroke-width="0.02" stroke-linejoin="round"/>' % (
            rounded_polygon_path(pts_, 0.02), P["fence"], P["fenceDark"]))
        g.append(line((x + 0.05, fence_bottom + 0.05), (x + 0.05, fence_top - 0.02), "#f5e8d2", 0.025, 0.9))
        g.append(circle((x + pw / 2, fence_top + 0.2 - 0.05), 0.012, P["fenceDark"]))
        g.append(circle((x + pw / 2, fence_bottom + 0.25), 0.012, P["fenceDark"]))
        x += pw + 0.07
    # lawn with soft mowing stripes and a few flowers
    g.append(rect(left - 0.1, bottom - 0.1, right + 0.1, GROUND + 0.03, "url(#lawn)"))
    for k in range(-4, 5):
        x0 = k * 0.7
        g.append(poly([(x0 * 0.35, GROUND), (x0 * 0.35 + 0.245, GROUND), (x0 + 0.7, bottom - 0.1),
                       (x0, bottom - 0.1)], "#ffffff", opacity=0.06 if k % 2 else 0.0))
    g.append(line((left - 0.1, GROUND + 0.02), (right + 0.1, GROUND + 0.02), P["grassDark"], 0.04))
    for k in range(60):
        gx = left + rnd.random() * VIEW_W
        gy = GROUND - 0.05 - rnd.random() * (GROUND - bottom - 0.1)
        if abs(gx) < 1.3 and gy > GROUND - 0.35:
            continue
        gl = 0.04 + rnd.random() * 0.03
        g.append(path("M%s %s q -0.01 %s -0.03 %s M%s %s q 0 %s 0.004 %s M%s %s q 0.01 %s 0.03 %s" % (
            fmt(gx - 0.012), fmt(gy), fmt(gl * 0.6), fmt(gl), fmt(gx), fmt(gy), fmt(gl * 0.7), fmt(gl * 1.2),
            fmt(gx + 0.012), fmt(gy), fmt(gl * 0.6), fmt(gl)), stroke=P["grassDark"], width=0.014, opacity=0.35))
    for k in range(9):
        fx = left + 0.3 + rnd.random() * (VIEW_W - 0.6)
        fy = GROUND - 0.4 - rnd.random() * 2.6
        colour = (P["white"], P["yellow"], P["pink"])[k % 3]
        for a in range(5):
            ang = 2 * math.pi * a / 5
            g.append(circle((fx + 0.035 * math.cos(ang), fy + 0.035 * math.sin(ang)), 0.028, colour, opacity=0.9))
        g.append(circle((fx, fy), 0.022, P["yellowDark"] if colour != P["yellow"] else P["orange"]))
    # the bin's shadow on the grass
    g.append(ellipse((0.0, GROUND + 0.01), 1.2, 0.1, "#2e5a33", opacity=0.25))
    render(svg_document(w, h, world_group(w, h, ppu, 0.0, 0.0, "".join(g)), defs), "background",
           os.path.join(DATA, "art/background.png"))
    return {"sprite": "art/background.png", "pixelsPerUnit": ppu, "size": [VIEW_W, VIEW_H], "position": [0.0, 0.0]}


def star(c, r_out, r_in, points, angle=0.0):
    out = []
    for k in range(points * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(angle + 90) + math.pi * k / points
        out.append((c[0] + r * math.cos(a), c[1] + r * math.sin(a)))
    return out


def build_explode():
    """Eight frames of a cartoon puff: a bright burst, a cloud of smoke that swells, then fades."""
    frames, size = 8, 192
    span = size / PPU
    rnd = random.Random(3)
    puffs = [(2 * math.pi * k / 10 + rnd.uniform(-0.2, 0.2), rnd.uniform(0.75, 1.0), rnd.uniform(0.8, 1.15))
             for k in range(10)]
    bits = [(2 * math.pi * k / 8 + rnd.uniform(-0.3, 0.3), rnd.uniform(0.7, 1.0),
             (P["yellow"], P["orange"], P["red"], P["blue"])[k % 4]) for k in range(8)]
    cells = []
    for f in range(frames):
        t = f / (frames - 1)
        g = []
        fade = 1.0 if t < 0.5 else max(0.0, 1.0 - (t - 0.5) / 0.5)
        grow = 1.0 - (1.0 - min(1.0, t * 1.5)) ** 2
        shrink = 1.0 - 0.45 * max(0.0, t - 0.55) / 0.45
        circles = []
        for a, dist, rad in puffs:
            reach = 0.03 + 0.17 * dist * grow
            r = (0.04 + 0.055 * rad * grow) * shrink
            circles.append((math.cos(a) * reach, math.sin(a) * reach + 0.04 * t, r))
        core = (0.0, 0.03 * t, (0.06 + 0.09 * grow) * shrink)
        circles.append(core)
        cloud = "".join(circle((x, y), r + 0.014, P["ink"]) for x, y, r in circles)
        cloud += "".join(circle((x, y), r, P["cream"]) for x, y, r in circles)
        cloud += "".join(circle((x - r * 0.3, y + r * 0.3), r * 0.4, P["white"]) for x, y, r in circles)
        cloud += "".join(circle((x + r * 0.25, y - r * 0.35), r * 0.45, P["paving"], opacity=0.7) for x, y, r in circles)
        g.append('<g opacity="%s">%s</g>' % (fmt(fade), cloud))
        if t < 0.45:
            k = 0.55 + t * 1.4
            burst = 1.0 - t / 0.45
            g.append(poly(star((0, 0.01), 0.3 * k, 0.14 * k, 9, angle=f * 9), P["yellow"], stroke=P["orange"],
                          width=0.018, opacity=burst))
            g.append(poly(star((0, 0.01), 0.16 * k, 0.08 * k, 9, angle=20 + f * 9), P["white"], opacity=burst))
        bits_svg = []
        for a, dist, colour in bits:
            reach = 0.12 + 0.2 * dist * math.sqrt(t)
            x, y = math.cos(a) * reach, math.sin(a) * reach - 0.1 * t * t
            rot = f * 40 + a * 50
            tri = [(x + 0.022 * math.cos(math.radians(rot + q)), y + 0.022 * math.sin(math.radians(rot + q)))
                   for q in (0, 130, 240)]
            bits_svg.append(poly(tri, colour, stroke=P["ink"], width=0.008))
        if 0 < f < frames - 1:
            g.append('<g opacity="%s">%s</g>' % (fmt(min(1.0, 1.6 - 1.6 * t)), "".join(bits_svg)))
        cells.append(g)
    write_sheet(cells, size, span, "explode")
    return {"sprite": "art/explode.png", "pixelsPerUnit": PPU, "frameWidth": size, "frameHeight": size,
            "frames": frames, "framesPerSecond": 20, "loop": False}


def build_appear():
    """Eight frames of sparkles that burst out around a new piece and fade."""
    frames, size = 8, 160
    span = size / PPU
    cells = []
    for f in range(frames):
        t = f / (frames - 1)
        g = []
        ring = 0.06 + 0.22 * t
        g.append(circle((0, 0), ring, "none", stroke=P["yellow"], width=0.03 * (1 - t) + 0.004, opacity=1 - t))
        g.append(circle((0, 0), ring, "none", stroke=P["white"], width=0.012 * (1 - t) + 0.002, opacity=1 - t))
        for k in range(6):
            a = 2 * math.pi * k / 6 + 0.3
            reach = 0.05 + 0.2 * math.sqrt(t)
            s = 0.065 * math.sin(math.pi * min(1.0, t * 1.15 + 0.1))
            colour = P["yellow"] if k % 2 == 0 else P["white"]
            if s > 0.004:
                g.append(poly(star((math.cos(a) * reach, math.sin(a) * reach), s, s * 0.3, 4, angle=t * 40),
                              colour, stroke=P["orange"] if k % 2 == 0 else P["blueLight"], width=0.008))
        if t < 0.5:
            s = 0.09 * (1 - t * 2)
            g.append(poly(star((0, 0), s, s * 0.25, 4, angle=45), P["white"], opacity=0.9))
        cells.append(g)
    write_sheet(cells, size, span, "appear")
    return {"sprite": "art/appear.png", "pixelsPerUnit": PPU, "frameWidth": size, "frameHeight": size,
            "frames": frames, "framesPerSecond": 24, "loop": False}


def write_sheet(cells, size, span, name):
    body = []
    for i, g in enumerate(cells):
        body.append('<g transform="translate(%d 0)">%s</g>' % (i * size, world_group(size, size, PPU, 0, 0, "".join(g))))
    render(svg_document(size * len(cells), size, "".join(body)), name, os.path.join(DATA, "art/%s.png" % name))


def build_marker():
    size = 16
    g = [line((-0.022, 0), (0.022, 0), P["ink"], 0.008, 0.45), line((0, -0.022), (0, 0.022), P["ink"], 0.008, 0.45),
         circle((0, 0), 0.006, P["white"], opacity=0.5)]
    render(svg_document(size, size, world_group(size, size, PPU, 0, 0, "".join(g))), "test-marker",
           os.path.join(DATA, "art/test-marker.png"))
    return {"sprite": "art/test-marker.png", "pixelsPerUnit": PPU, "size": [size / PPU, size / PPU]}


def main():
    build_bin()
    art = {
        "background": build_background(),
        "clouds": build_clouds(BACKGROUND_PX[0] / VIEW_W),
        "explode": build_explode(),
        "appear": build_appear(),
        "testMarker": build_marker(),
        "note": "World units; sheets are frames side by side, left to right, each frameWidth x frameHeight pixels.",
    }
    with open(os.path.join(DATA, "art.json"), "w") as f:
        json.dump(art, f, indent=1)
        f.write("\n")
    print("scene art written")


if __name__ == "__main__":
    main()
