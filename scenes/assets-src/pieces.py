"""The rubbish pieces: shape, colours, details and physics values of every piece.

World units, y up, roughly centred on the origin (each piece is re-centred on its
bounds when it is built). Sizes stay between about 0.3 and 0.65 units across so that
several fit side by side in the 1.7-unit-wide bin and stack.
"""
import math

from piecekit import (Box, Circle, Piece, Poly, circle, ellipse, line, path, poly, rect, strip, text,
                      DETAIL)
from svgkit import P

INK = P["ink"]
SOFT = P["inkSoft"]


def can():
    body = Poly([(-0.12, -0.23), (0.12, -0.23), (0.14, -0.205), (0.14, 0.205), (0.12, 0.23),
                 (-0.12, 0.23), (-0.14, 0.205), (-0.14, -0.205)], P["red"], round=0.012)
    d = [
        # white swoosh across the label
        path("M-0.15 -0.06 C -0.06 -0.01 0.02 -0.09 0.15 -0.01 L 0.15 0.05 C 0.03 -0.03 -0.06 0.05 -0.15 0.0 Z",
             fill=P["white"]),
        path("M-0.15 -0.06 C -0.06 -0.01 0.02 -0.09 0.15 -0.01", stroke=P["redDark"], width=0.008, opacity=0.6),
        # rims
        rect(-0.16, 0.175, 0.16, 0.25, P["greyLight"]),
        rect(-0.16, -0.25, 0.16, -0.18, P["greyLight"]),
        rect(-0.16, 0.2, 0.16, 0.215, P["grey"]),
        rect(-0.16, -0.215, 0.16, -0.2, P["grey"]),
        line((-0.16, 0.175), (0.16, 0.175), INK, DETAIL),
        line((-0.16, -0.18), (0.16, -0.18), INK, DETAIL),
        # highlight
        rect(-0.115, -0.17, -0.09, 0.165, P["white"], opacity=0.35),
        rect(-0.115, 0.18, -0.09, 0.24, P["white"], opacity=0.6),
        rect(-0.115, -0.24, -0.09, -0.185, P["white"], opacity=0.6),
        text((0.012, 0.095), 0.072, "FIZZ", P["white"]),
    ]
    return Piece("can", [body], d, mass=0.25, gravity=1.0)


def bottle():
    glass = P["green"]
    body = Poly([(-0.09, -0.32), (0.09, -0.32), (0.11, -0.295), (0.11, 0.05), (0.045, 0.175),
                 (-0.045, 0.175), (-0.11, 0.05), (-0.11, -0.295)], glass, round=0.03)
    neck = Box((0.0, 0.24), (0.09, 0.15), glass)
    cap = Box((0.0, 0.33), (0.115, 0.05), P["yellow"], round=0.012)
    d = [
        rect(-0.12, -0.2, 0.12, -0.02, P["cream"]),
        line((-0.12, -0.2), (0.12, -0.2), INK),
        line((-0.12, -0.02), (0.12, -0.02), INK),
        ellipse((0.0, -0.11), 0.055, 0.045, P["red"], stroke=INK, width=0.008),
        path("M-0.03 -0.11 L 0.0 -0.085 L 0.03 -0.11 L 0.0 -0.135 Z", fill=P["cream"]),
        line((-0.07, -0.175), (0.07, -0.175), SOFT, 0.008, 0.5),
        line((-0.07, -0.045), (0.07, -0.045), SOFT, 0.008, 0.5),
        # cap ridges and the seam under it
        line((-0.06, 0.305), (0.06, 0.305), INK, 0.01),
        line((-0.035, 0.315), (-0.035, 0.35), P["yellowDark"], 0.01),
        line((0.0, 0.315), (0.0, 0.35), P["yellowDark"], 0.01),
        line((0.035, 0.315), (0.035, 0.35), P["yellowDark"], 0.01),
        rect(-0.05, 0.275, 0.05, 0.29, P["greenDark"], opacity=0.7),
        # glass shine
        path("M-0.075 -0.28 L -0.075 0.04 Q -0.06 0.1 -0.03 0.16 L -0.03 0.27", stroke=P["white"], width=0.022,
             opacity=0.5),
        path("M0.08 -0.28 L 0.08 -0.23", stroke=P["white"], width=0.012, opacity=0.4),
    ]
    return Piece("bottle", [body, neck, cap], d, mass=0.45, gravity=1.0)


def banana():
    yellow = P["yellow"]
    neck = Poly([(-0.06, -0.01), (0.06, -0.01), (0.04, 0.15), (-0.04, 0.15)], yellow, round=0.02)
    stem = Box((0.008, 0.175), (0.04, 0.07), P["brownDark"], angle=-12, round=0.01)
    flaps = []
    left_line = [(-0.03, 0.05), (-0.16, -0.01), (-0.26, -0.14)]
    right_line = [(0.03, 0.05), (0.16, 0.0), (0.27, -0.12)]
    mid_line = [(0.0, 0.02), (0.04, -0.09), (0.01, -0.2)]
    for cl in (left_line, right_line, mid_line):
        flaps += strip(cl, [0.1, 0.085, 0.035], yellow, round=0.012)
    parts = flaps[:4] + [neck] + flaps[4:] + [stem]

    def inner(cl, side):
        # the pale inside of a flap, shown along one edge
        (x0, y0), (x1, y1), (x2, y2) = cl
        return path("M%s %s Q %s %s %s %s" % (x0, y0, x1 + side[0], y1 + side[1], x2, y2),
                    stroke=P["cream"], width=0.035, opacity=0.95)

    d = [
        inner(left_line, (0.0, -0.03)), inner(right_line, (0.0, -0.03)), inner(mid_line, (-0.025, 0.0)),
        path("M-0.03 0.05 Q -0.16 -0.01 -0.26 -0.14", stroke=P["yellowDark"], width=0.008, opacity=0.8),
        path("M0.03 0.05 Q 0.16 0.0 0.27 -0.12", stroke=P["yellowDark"], width=0.008, opacity=0.8),
        # brown tips and freckles
        circle((-0.262, -0.145), 0.03, P["brownDark"]),
        circle((0.272, -0.125), 0.03, P["brownDark"]),
        circle((0.01, -0.205), 0.03, P["brownDark"]),
        circle((-0.015, 0.1), 0.008, P["brown"]), circle((0.02, 0.06), 0.006, P["brown"]),
        circle((-0.12, 0.0), 0.007, P["brown"]), circle((0.14, 0.03), 0.006, P["brown"]),
        line((-0.04, 0.15), (0.04, 0.15), INK, DETAIL),
        path("M-0.02 0.14 L -0.03 0.01", stroke=P["white"], width=0.014, opacity=0.5),
    ]
    return Piece("banana", parts, d, mass=0.12, gravity=0.9)


def paper():
    sheet = P["paper"]
    ball = Poly([(-0.18, -0.05), (-0.11, -0.165), (0.02, -0.195), (0.15, -0.13), (0.195, 0.0), (0.13, 0.145),
                 (-0.01, 0.19), (-0.15, 0.11)], sheet, round=0.02)
    bumps = [
        Poly([(-0.195, 0.06), (-0.205, -0.01), (-0.17, -0.07), (-0.13, 0.1)], sheet, round=0.015),
        Poly([(0.04, -0.2), (0.12, -0.2), (0.17, -0.12), (0.08, -0.15)], sheet, round=0.015),
        Poly([(0.15, 0.04), (0.205, 0.11), (0.17, 0.17), (0.08, 0.15)], sheet, round=0.015),
        Poly([(-0.1, 0.16), (-0.04, 0.215), (0.03, 0.2), (0.0, 0.17)], sheet, round=0.015),
    ]
    facets = [
        ([(-0.2, 0.04), (-0.05, 0.02), (-0.12, 0.1)], 0.08),
        ([(-0.05, 0.02), (0.08, 0.09), (0.12, 0.15), (-0.02, 0.19)], 0.0),
        ([(-0.05, 0.02), (0.03, -0.19), (0.15, -0.12), (0.08, 0.09)], 0.12),
        ([(0.08, 0.09), (0.15, -0.12), (0.19, 0.01), (0.21, 0.13)], 0.2),
        ([(-0.17, -0.06), (-0.1, -0.165), (0.03, -0.19), (-0.05, 0.02)], 0.05),
    ]
    d = []
    for points, shade in facets:
        d.append(poly(points, "#000000", opacity=shade * 0.5))
    # ruled lines of notebook paper, bent at the folds
    for k in range(6):
        y = -0.16 + k * 0.065
        d.append(path("M-0.22 %s L -0.05 %s L 0.08 %s L 0.22 %s" % (y + 0.02, y - 0.01, y + 0.03, y - 0.005),
                      stroke=P["blueLight"], width=0.009, opacity=0.9))
    d.append(line((-0.1, -0.22), (-0.14, 0.22), P["pink"], 0.01, 0.9))
    for a, b in (((-0.05, 0.02), (0.08, 0.09)), ((-0.05, 0.02), (0.03, -0.19)), ((0.08, 0.09), (0.15, -0.12)),
                 ((-0.05, 0.02), (-0.2, 0.04)), ((0.08, 0.09), (0.12, 0.15)), ((-0.05, 0.02), (-0.12, 0.1))):
        d.append(line(a, b, SOFT, 0.009, 0.75))
    return Piece("paper", [ball] + bumps, d, mass=0.05, gravity=0.7)


def cardboard_box():
    c = P["brown"]
    front = Box((0.0, -0.06), (0.48, 0.3), c, round=0.01)
    top = Poly([(-0.24, 0.09), (0.24, 0.09), (0.2, 0.14), (-0.2, 0.14)], P["brownDark"])
    left_flap = Poly([(-0.24, 0.09), (-0.2, 0.14), (-0.33, 0.24), (-0.37, 0.18)], P["brownLight"], round=0.008)
    right_flap = Poly([(0.24, 0.09), (0.37, 0.18), (0.33, 0.24), (0.2, 0.14)], P["brownLight"], round=0.008)
    d = [
        poly([(-0.2, 0.14), (0.2, 0.14), (0.24, 0.09), (-0.24, 0.09)], "#5e3b20"),
        line((-0.24, 0.09), (0.24, 0.09), INK, DETAIL),
        line((-0.24, 0.09), (-0.2, 0.14), INK, 0.008), line((0.24, 0.09), (0.2, 0.14), INK, 0.008),
        # packing tape
        rect(-0.045, -0.22, 0.045, 0.09, P["brownLight"], opacity=0.9),
        line((-0.045, -0.22), (-0.045, 0.09), P["brownDark"], 0.006, 0.7),
        line((0.045, -0.22), (0.045, 0.09), P["brownDark"], 0.006, 0.7),
        # "this way up" arrows
        path("M-0.17 -0.16 L -0.17 -0.06 M-0.2 -0.09 L -0.17 -0.05 L -0.14 -0.09", stroke=P["brownDark"], width=0.016),
        path("M-0.11 -0.16 L -0.11 -0.06 M-0.14 -0.09 L -0.11 -0.05 L -0.08 -0.09", stroke=P["brownDark"], width=0.016),
        # a fragile glass
        path("M0.1 -0.04 L 0.18 -0.04 L 0.165 -0.1 Q 0.14 -0.12 0.115 -0.1 Z M0.14 -0.115 L 0.14 -0.16 M0.115 -0.165 L 0.165 -0.165",
             fill="none", stroke=P["brownDark"], width=0.013),
        # flap folds
        line((-0.285, 0.13), (-0.225, 0.085), P["brownDark"], 0.007, 0.4),
        line((0.285, 0.13), (0.225, 0.085), P["brownDark"], 0.007, 0.4),
        rect(-0.24, -0.21, -0.2, 0.08, P["white"], opacity=0.15),
    ]
    return Piece("box", [front, top, left_flap, right_flap], d, mass=0.35, gravity=1.0, scale=0.9)


def apple_core():
    flesh = P["cream"]
    top = Poly([(-0.05, 0.02), (0.05, 0.02), (0.125, 0.11), (0.12, 0.16), (0.05, 0.205), (-0.05, 0.205),
                (-0.12, 0.16), (-0.125, 0.11)], flesh)
    waist = Box((0.0, -0.01), (0.1, 0.1), flesh)
    bottom = Poly([(-0.05, -0.04), (-0.125, -0.12), (-0.115, -0.17), (-0.05, -0.2), (0.05, -0.2), (0.115, -0.17),
                   (0.125, -0.12), (0.05, -0.04)], flesh)
    stem = Box((0.005, 0.24), (0.022, 0.08), P["brownDark"], angle=-10, round=0.008)
    leaf = Poly([(0.02, 0.225), (0.085, 0.235), (0.13, 0.275), (0.07, 0.28), (0.035, 0.255)], P["green"], round=0.01)
    skin = P["red"]
    d = [
        # red skin caps with a bitten edge
        path("M-0.14 0.125 Q -0.09 0.15 -0.06 0.13 Q -0.02 0.155 0.02 0.135 Q 0.07 0.16 0.14 0.125 L 0.14 0.23 L -0.14 0.23 Z",
             fill=skin),
        path("M-0.14 -0.135 Q -0.08 -0.16 -0.04 -0.14 Q 0.0 -0.165 0.05 -0.142 Q 0.09 -0.165 0.14 -0.135 L 0.14 -0.23 L -0.14 -0.23 Z",
             fill=skin),
        path("M-0.14 0.125 Q -0.09 0.15 -0.06 0.13 Q -0.02 0.155 0.02 0.135 Q 0.07 0.16 0.14 0.125", stroke=P["redDark"], width=0.01),
        path("M-0.14 -0.135 Q -0.08 -0.16 -0.04 -0.14 Q 0.0 -0.165 0.05 -0.142 Q 0.09 -0.165 0.14 -0.135",
             stroke=P["redDark"], width=0.01),
        # core line and seeds
        path("M-0.03 0.1 Q -0.05 0.0 -0.03 -0.1 M0.03 0.1 Q 0.05 0.0 0.03 -0.1", stroke=P["yellowDark"], width=0.009, opacity=0.7),
        ellipse((-0.012, 0.03), 0.013, 0.024, P["brownDark"], angle=-15),
        ellipse((0.016, -0.02), 0.013, 0.024, P["brownDark"], angle=20),
        ellipse((-0.008, -0.07), 0.012, 0.022, P["brownDark"], angle=-5),
        path("M-0.1 0.2 Q -0.11 0.17 -0.09 0.15", stroke=P["white"], width=0.02, opacity=0.5),
        path("M0.03 0.232 Q 0.08 0.248 0.12 0.27", stroke=P["greenDark"], width=0.007),
        circle((-0.06, -0.17), 0.01, P["redDark"], opacity=0.6),
        circle((0.07, 0.175), 0.008, P["yellow"], opacity=0.8),
    ]
    return Piece("appleCore", [top, waist, bottom, stem, leaf], d, mass=0.15, gravity=1.0)


def fish_bone():
    bone = P["paper"]
    head = Poly([(-0.33, 0.0), (-0.28, 0.085), (-0.2, 0.11), (-0.145, 0.07), (-0.145, -0.07), (-0.2, -0.11),
                 (-0.28, -0.085)], bone, round=0.02)
    spine = Box((0.0, 0.0), (0.31, 0.032), bone)
    ribs = []
    for x, h in ((-0.085, 0.2), (-0.015, 0.18), (0.055, 0.15), (0.115, 0.11)):
        ribs.append(Box((x + 0.018, h / 4), (0.022, h / 2 + 0.01), bone, angle=22, round=0.011))
        ribs.append(Box((x + 0.018, -h / 4), (0.022, h / 2 + 0.01), bone, angle=-22, round=0.011))
    tail_top = Poly([(0.14, -0.016), (0.2, 0.0), (0.31, 0.11), (0.25, 0.12), (0.14, 0.016)], bone, round=0.012)
    tail_low = Poly([(0.14, -0.016), (0.25, -0.12), (0.31, -0.11), (0.2, 0.0), (0.14, 0.016)], bone, round=0.012)
    d = [
        circle((-0.24, 0.025), 0.026, INK),
        circle((-0.247, 0.033), 0.008, P["white"]),
        path("M-0.325 -0.01 Q -0.29 -0.03 -0.27 -0.02", stroke=INK, width=0.01),
        path("M-0.18 0.085 Q -0.16 0.0 -0.18 -0.085", stroke=SOFT, width=0.01, opacity=0.7),
        path("M0.2 0.0 L 0.275 0.095 M0.2 0.0 L 0.275 -0.095", stroke=P["greyLight"], width=0.012),
        line((-0.15, 0.0), (0.16, 0.0), P["greyLight"], 0.01),
    ]
    return Piece("fishBone", [head, spine] + ribs + [tail_top, tail_low], d, mass=0.1, gravity=0.9, shading=0.8)


def tyre():
    r = 0.28
    d = []
    # tread blocks around the rim
    for k in range(20):
        a = 2 * math.pi * k / 20
        c, s = math.cos(a), math.sin(a)
        x0, y0 = c * (r - 0.035), s * (r - 0.035)
        x1, y1 = c * (r + 0.01), s * (r + 0.01)
        d.append(line((x0, y0), (x1, y1), "#1c1d26", 0.026, cap="butt"))
    d += [
        circle((0, 0), r - 0.045, P["rubber"], stroke="#1c1d26", width=0.012),
        circle((0, 0), 0.165, P["grey"], stroke=INK, width=DETAIL),
        circle((0, 0), 0.125, P["greyLight"], stroke=P["greyDark"], width=0.01),
        circle((0, 0), 0.045, P["greyDark"], stroke=INK, width=0.01),
    ]
    for k in range(5):
        a = 2 * math.pi * k / 5 + 0.3
        d.append(circle((math.cos(a) * 0.085, math.sin(a) * 0.085), 0.015, P["greyDark"]))
    d += [
        path("M-0.19 0.12 A 0.225 0.225 0 0 0 -0.06 0.215", stroke=P["rubberLight"], width=0.03, opacity=0.9),
        path("M-0.09 0.1 A 0.13 0.13 0 0 0 0.02 0.13", stroke=P["white"], width=0.02, opacity=0.7),
    ]
    return Piece("tyre", [Circle((0, 0), r, P["rubber"])], d, mass=1.2, gravity=1.2, shading=0.7)


def shoe():
    upper = P["blue"]
    sole = Box((0.0, -0.125), (0.63, 0.07), P["white"], round=0.03)
    rear = Poly([(-0.305, -0.1), (0.02, -0.1), (0.02, 0.07), (-0.1, 0.13), (-0.26, 0.14), (-0.305, 0.09)], upper,
                round=0.025)
    toe = Poly([(0.0, -0.1), (0.3, -0.1), (0.315, -0.06), (0.28, -0.01), (0.16, 0.035), (0.0, 0.075)], upper,
               round=0.03)
    d = [
        line((-0.33, -0.093), (0.33, -0.093), INK, DETAIL),
        rect(-0.33, -0.165, 0.33, -0.145, P["greyLight"]),
        line((-0.33, -0.145), (0.33, -0.145), P["grey"], 0.008),
        # toe cap
        path("M0.2 -0.095 Q 0.22 0.02 0.3 -0.03 L 0.34 -0.1 Z", fill=P["white"]),
        path("M0.2 -0.095 Q 0.22 0.02 0.3 -0.03", stroke=INK, width=0.009),
        # collar and heel tab
        path("M-0.27 0.14 Q -0.17 0.09 -0.1 0.13", stroke=P["blueDark"], width=0.03),
        rect(-0.33, -0.09, -0.275, 0.1, P["red"]),
        line((-0.275, -0.09), (-0.275, 0.1), INK, 0.008),
        # stripe
        path("M-0.21 -0.07 Q -0.1 0.05 0.06 -0.07", stroke=P["yellow"], width=0.03),
        path("M-0.21 -0.07 Q -0.1 0.05 0.06 -0.07", stroke=INK, width=0.006, opacity=0.5),
        # tongue and laces across the throat of the shoe
        path("M-0.1 0.13 Q 0.0 0.11 0.14 0.03 L 0.1 0.0 Q -0.02 0.06 -0.09 0.07 Z", fill=P["blueLight"]),
        path("M-0.1 0.13 Q 0.0 0.11 0.14 0.03", stroke=INK, width=0.008, opacity=0.6),
    ] + [item for k in range(4) for item in (
        line((-0.075 + 0.055 * k, 0.125 - 0.024 * k), (-0.045 + 0.055 * k, 0.07 - 0.02 * k), INK, 0.032),
        line((-0.075 + 0.055 * k, 0.125 - 0.024 * k), (-0.045 + 0.055 * k, 0.07 - 0.02 * k), P["white"], 0.016))] + [
        # sole tread dots
    ] + [circle((-0.27 + 0.06 * k, -0.125), 0.009, P["grey"]) for k in range(10)]
    return Piece("shoe", [sole, rear, toe], d, mass=0.5, gravity=1.0)


def jar():
    glass = "#d6ebf2"
    body = Poly([(-0.15, -0.125), (-0.125, -0.15), (0.125, -0.15), (0.15, -0.125), (0.15, 0.095), (0.12, 0.125),
                 (-0.12, 0.125), (-0.15, 0.095)], glass, round=0.02)
    neck = Box((0.0, 0.135), (0.23, 0.04), glass)
    lid = Box((0.0, 0.18), (0.27, 0.07), P["red"], round=0.015)
    jam = "#a3264a"
    d = [
        path("M-0.16 -0.16 L -0.16 0.035 Q -0.08 0.06 0.0 0.035 Q 0.08 0.01 0.16 0.04 L 0.16 -0.16 Z", fill=jam),
        path("M-0.16 0.035 Q -0.08 0.06 0.0 0.035 Q 0.08 0.01 0.16 0.04", stroke="#7a1734", width=0.01),
        # label
        rect(-0.1, -0.115, 0.1, 0.01, P["cream"], stroke=INK, width=0.009, rx=0.015),
        circle((-0.01, -0.06), 0.032, P["red"]),
        circle((0.03, -0.045), 0.026, P["red"]),
        line((-0.005, -0.03), (0.01, 0.0), P["greenDark"], 0.01),
        path("M0.01 -0.002 Q 0.03 0.005 0.04 -0.012", stroke=P["green"], width=0.012),
        # lid gingham
        line((-0.14, 0.165), (0.14, 0.165), P["white"], 0.012, 0.6),
        line((-0.14, 0.195), (0.14, 0.195), P["white"], 0.012, 0.6),
    ] + [line((-0.12 + 0.04 * k, 0.145), (-0.12 + 0.04 * k, 0.22), P["white"], 0.012, 0.45) for k in range(7)] + [
        line((-0.13, 0.145), (0.13, 0.145), INK, DETAIL),
        line((-0.12, 0.115), (0.12, 0.115), P["grey"], 0.008),
        path("M-0.12 -0.11 L -0.12 0.08", stroke=P["white"], width=0.024, opacity=0.7),
        path("M0.125 -0.1 L 0.125 -0.04", stroke=P["white"], width=0.012, opacity=0.6),
    ]
    return Piece("jar", [body, neck, lid], d, mass=0.6, gravity=1.1)


def milk_carton():
    body = Poly([(-0.13, -0.26), (0.13, -0.26), (0.13, 0.09), (0.0, 0.19), (-0.13, 0.09)], P["white"], round=0.01)
    fin = Box((0.0, 0.205), (0.12, 0.035), P["white"], round=0.008)
    d = [
        poly([(-0.14, 0.09), (0.14, 0.09), (0.0, 0.2)], P["blue"]),
        line((-0.14, 0.09), (0.14, 0.09), INK, DETAIL),
        rect(-0.14, 0.185, 0.14, 0.23, P["blueLight"]),
        line((-0.07, 0.19), (0.07, 0.19), SOFT, 0.007, 0.6),
        circle((0.05, 0.12), 0.025, P["orange"], stroke=INK, width=0.008),
        # label: a drop and the word, with a blue wave
        path("M-0.14 -0.2 Q -0.07 -0.15 0.0 -0.19 Q 0.07 -0.23 0.14 -0.18 L 0.14 -0.27 L -0.14 -0.27 Z", fill=P["blue"]),
        path("M-0.14 -0.2 Q -0.07 -0.15 0.0 -0.19 Q 0.07 -0.23 0.14 -0.18", stroke=P["blueDark"], width=0.008),
        path("M0.0 0.065 Q 0.036 0.02 0.036 0.0 A 0.036 0.036 0 0 0 -0.036 0.0 Q -0.036 0.02 0.0 0.065 Z",
             fill=P["blueLight"], stroke=P["blueDark"], width=0.008),
        text((0.0, -0.1), 0.062, "MILK", P["blueDark"]),
        rect(-0.11, -0.21, -0.085, 0.07, P["greyLight"], opacity=0.5),
    ]
    return Piece("milkCarton", [body, fin], d, mass=0.3, gravity=1.0)


def pizza():
    cheese = P["yellow"]
    slice_ = Poly([(0.0, -0.27), (0.2, 0.13), (-0.2, 0.13)], cheese, round=0.02)
    crust = Box((0.0, 0.155), (0.46, 0.08), P["brownLight"], round=0.038)
    d = [
        path("M-0.21 0.125 Q 0.0 0.1 0.21 0.125", stroke=P["red"], width=0.022),
        path("M-0.1 0.175 Q -0.05 0.185 0.0 0.175 M0.06 0.17 Q 0.12 0.18 0.17 0.165", stroke=P["brown"], width=0.012),
        circle((-0.06, 0.05), 0.04, P["red"], stroke=P["redDark"], width=0.009),
        circle((0.075, 0.03), 0.036, P["red"], stroke=P["redDark"], width=0.009),
        circle((-0.005, -0.09), 0.034, P["red"], stroke=P["redDark"], width=0.009),
        circle((-0.07, 0.055), 0.008, P["redDark"]), circle((0.08, 0.025), 0.008, P["redDark"]),
        ellipse((0.04, -0.04), 0.018, 0.01, P["green"], angle=30),
        ellipse((-0.04, -0.02), 0.016, 0.009, P["green"], angle=-20),
        ellipse((0.02, 0.085), 0.016, 0.009, P["green"], angle=10),
        path("M-0.13 0.1 Q -0.125 0.03 -0.1 0.0", stroke=P["white"], width=0.015, opacity=0.5),
        path("M0.12 0.08 Q 0.13 0.02 0.11 -0.02 Q 0.1 -0.05 0.08 -0.06", stroke=P["orangeLight"], width=0.014, opacity=0.8),
    ]
    return Piece("pizzaSlice", [slice_, crust], d, mass=0.2, gravity=0.9)


def coffee_cup():
    body = Poly([(-0.095, -0.22), (0.095, -0.22), (0.125, 0.13), (-0.125, 0.13)], P["white"], round=0.012)
    rim = Box((0.0, 0.15), (0.29, 0.045), P["brownDark"], round=0.015)
    lid = Poly([(-0.125, 0.165), (0.125, 0.165), (0.105, 0.21), (-0.105, 0.21)], P["brownDark"], round=0.012)
    d = [
        poly([(-0.115, 0.02), (0.115, 0.02), (0.108, -0.09), (-0.108, -0.09)], P["brown"]),
        line((-0.115, 0.02), (0.115, 0.02), INK, 0.008), line((-0.108, -0.09), (0.108, -0.09), INK, 0.008),
        path("M0.0 -0.065 C -0.05 -0.03 -0.035 0.0 0.0 -0.02 C 0.035 0.0 0.05 -0.03 0.0 -0.065 Z", fill=P["cream"]),
        line((-0.15, 0.128), (0.15, 0.128), INK, DETAIL),
        line((-0.1, 0.19), (0.1, 0.19), "#5e3b20", 0.008),
        rect(-0.045, 0.19, 0.045, 0.205, "#3a2414"),
        path("M-0.07 -0.2 L -0.09 0.11", stroke=P["greyLight"], width=0.02),
        path("M-0.065 -0.2 L -0.065 -0.12", stroke=P["white"], width=0.01, opacity=0.5),
    ]
    return Piece("coffeeCup", [body, rim, lid], d, mass=0.08, gravity=0.85)


def sock():
    wool = P["red"]
    leg = Box((-0.035, 0.09), (0.155, 0.3), wool, angle=-4, round=0.01)
    foot = Poly([(-0.11, -0.06), (-0.07, -0.16), (0.17, -0.16), (0.215, -0.135), (0.225, -0.085), (0.19, -0.045),
                 (0.05, -0.012), (-0.1, 0.0)], wool, round=0.02)
    heel = Circle((-0.05, -0.09), 0.075, wool)
    d = [
        # cuff
        poly([(-0.14, 0.18), (0.07, 0.195), (0.07, 0.27), (-0.14, 0.27)], P["cream"]),
        line((-0.14, 0.183), (0.07, 0.198), INK, DETAIL),
    ] + [line((-0.11 + 0.035 * k, 0.19), (-0.11 + 0.035 * k, 0.26), P["greyLight"], 0.01) for k in range(6)] + [
        # stripes
        path("M-0.15 0.11 L 0.08 0.125", stroke=P["cream"], width=0.035),
        path("M-0.15 0.03 L 0.08 0.045", stroke=P["cream"], width=0.035),
        # heel and toe patches
        ellipse((-0.1, -0.135), 0.075, 0.07, P["yellow"], stroke=INK, width=0.016),
        ellipse((0.235, -0.1), 0.08, 0.085, P["yellow"], stroke=INK, width=0.016),
        circle((0.0, -0.1), 0.012, P["redDark"], opacity=0.5),
    ]
    return Piece("sock", [leg, foot, heel], d, mass=0.06, gravity=0.8)


def all_pieces():
    return [can(), bottle(), banana(), paper(), cardboard_box(), apple_core(), fish_bone(), tyre(), shoe(), jar(),
            milk_carton(), pizza(), coffee_cup(), sock()]
