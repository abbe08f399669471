"""Shape parts of a piece: one description gives both the drawing and the colliders.

A piece is a union of convex parts (polygons, boxes, circles) in world units, y up.
The parts are drawn as the piece's silhouette (one dark outline around the union, each
part filled with its colour) and the same parts become the physics colliders, so the
outline a player sees is the outline the physics engine uses. Details (labels, seams,
highlights) are drawn on top, clipped to the silhouette, and never change the shape.
"""
import math

from svgkit import P, fmt, pts, rounded_polygon_path, svg_document

PIXELS_PER_UNIT = 256
OUTLINE = 0.02          # outline width outside the shape, world units (about 2 px on a phone)
DETAIL = 0.011          # width of inner detail lines, world units


def signed_area(points):
    a = 0.0
    for i in range(len(points)):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % len(points)]
        a += x1 * y2 - x2 * y1
    return a / 2.0


def ccw(points):
    """The same polygon, counter-clockwise (positive area in a y-up frame)."""
    return list(points) if signed_area(points) > 0 else list(reversed(points))


class Poly:
    def __init__(self, points, fill, round=0.0):
        self.points = ccw(points)
        self.fill = fill
        self.round = round

    def shifted(self, dx, dy):
        return Poly([(x + dx, y + dy) for x, y in self.points], self.fill, self.round)

    def scaled(self, k):
        return Poly([(x * k, y * k) for x, y in self.points], self.fill, self.round * k)

    def extent(self):
        return self.points

    def svg(self, attrs):
        return '<path d="%s" %s/>' % (rounded_polygon_path(self.points, self.round), attrs)

    def collider(self):
        return {"type": "polygon", "points": [[round(x, 4), round(y, 4)] for x, y in self.points]}


class Box:
    def __init__(self, center, size, fill, angle=0.0, round=0.0):
        self.center = center
        self.size = size
        self.fill = fill
        self.angle = angle
        self.round = round

    def shifted(self, dx, dy):
        return Box((self.center[0] + dx, self.center[1] + dy), self.size, self.fill, self.angle, self.round)

    def scaled(self, k):
        return Box((self.center[0] * k, self.center[1] * k), (self.size[0] * k, self.size[1] * k), self.fill,
                   self.angle, self.round * k)

    def corners(self):
        cx, cy = self.center
        hw, hh = self.size[0] / 2, self.size[1] / 2
        a = math.radians(self.angle)
        c, s = math.cos(a), math.sin(a)
        return [(cx + x * c - y * s, cy + x * s + y * c) for x, y in ((-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh))]

    def extent(self):
        return self.corners()

    def svg(self, attrs):
        return '<path d="%s" %s/>' % (rounded_polygon_path(self.corners(), self.round), attrs)

    def collider(self):
        return {"type": "box", "center": [round(self.center[0], 4), round(self.center[1], 4)],
                "size": [round(self.size[0], 4), round(self.size[1], 4)], "angle": round(self.angle, 3)}


class Circle:
    def __init__(self, center, radius, fill):
        self.center = center
        self.radius = radius
        self.fill = fill

    def shifted(self, dx, dy):
        return Circle((self.center[0] + dx, self.center[1] + dy), self.radius, self.fill)

    def scaled(self, k):
        return Circle((self.center[0] * k, self.center[1] * k), self.radius * k, self.fill)

    def extent(self):
        cx, cy = self.center
        r = self.radius
        return [(cx - r, cy - r), (cx + r, cy + r)]

    def svg(self, attrs):
        return '<circle cx="%s" cy="%s" r="%s" %s/>' % (fmt(self.center[0]), fmt(self.center[1]), fmt(self.radius), attrs)

    def collider(self):
        return {"type": "circle", "center": [round(self.center[0], 4), round(self.center[1], 4)],
                "radius": round(self.radius, 4)}


def strip(centerline, widths, fill, round=0.0):
    """Convex quads along a bent centre line: a curved strip such as a peel flap or a rib."""
    sections = []
    n = len(centerline)
    for i, ((x, y), w) in enumerate(zip(centerline, widths)):
        if i == 0:
            dx, dy = centerline[1][0] - x, centerline[1][1] - y
        elif i == n - 1:
            dx, dy = x - centerline[i - 1][0], y - centerline[i - 1][1]
        else:
            dx, dy = centerline[i + 1][0] - centerline[i - 1][0], centerline[i + 1][1] - centerline[i - 1][1]
        d = math.hypot(dx, dy)
        nx, ny = -dy / d, dx / d
        sections.append(((x + nx * w / 2, y + ny * w / 2), (x - nx * w / 2, y - ny * w / 2)))
    quads = []
    for (a1, b1), (a2, b2) in zip(sections, sections[1:]):
        quads.append(Poly([a1, b1, b2, a2], fill, round))
    return quads


# Small drawing helpers for details, in world units (y up).
def line(p1, p2, color=None, width=DETAIL, opacity=1.0, cap="round"):
    return '<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" stroke-linecap="%s" opacity="%s"/>' % (
        fmt(p1[0]), fmt(p1[1]), fmt(p2[0]), fmt(p2[1]), color or P["ink"], fmt(width), cap, fmt(opacity))


def path(d, fill="none", stroke=None, width=DETAIL, opacity=1.0, extra=""):
    s = '<path d="%s" fill="%s"' % (d, fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s" stroke-linecap="round" stroke-linejoin="round"' % (stroke, fmt(width))
    return s + ' opacity="%s" %s/>' % (fmt(opacity), extra)


def poly(points, fill, stroke=None, width=DETAIL, opacity=1.0):
    s = '<polygon points="%s" fill="%s"' % (pts(points), fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (stroke, fmt(width))
    return s + ' opacity="%s"/>' % fmt(opacity)


def circle(c, r, fill, stroke=None, width=DETAIL, opacity=1.0):
    s = '<circle cx="%s" cy="%s" r="%s" fill="%s"' % (fmt(c[0]), fmt(c[1]), fmt(r), fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s"' % (stroke, fmt(width))
    return s + ' opacity="%s"/>' % fmt(opacity)


def ellipse(c, rx, ry, fill, stroke=None, width=DETAIL, opacity=1.0, angle=0.0):
    s = '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" transform="rotate(%s %s %s)"' % (
        fmt(c[0]), fmt(c[1]), fmt(rx), fmt(ry), fill, fmt(angle), fmt(c[0]), fmt(c[1]))
    if stroke:
        s += ' stroke="%s" stroke-width="%s"' % (stroke, fmt(width))
    return s + ' opacity="%s"/>' % fmt(opacity)


def rect(x0, y0, x1, y1, fill, opacity=1.0, rx=0.0, stroke=None, width=DETAIL):
    s = '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"' % (
        fmt(min(x0, x1)), fmt(min(y0, y1)), fmt(abs(x1 - x0)), fmt(abs(y1 - y0)), fmt(rx), fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%s"' % (stroke, fmt(width))
    return s + ' opacity="%s"/>' % fmt(opacity)


def text(c, size, content, fill, weight="bold", angle=0.0, opacity=1.0, spacing=0.0):
    """Text upright in the y-up frame (the frame flips y, so the text flips back).

    The glyphs are laid out at 100 times the size and scaled down: font back-ends
    mangle glyphs at the tiny sizes that world units would give."""
    k = 100.0
    return ('<text transform="translate(%s %s) rotate(%s) scale(%s %s)" font-family="DejaVu Sans" font-weight="%s" '
            'font-size="%s" letter-spacing="%s" text-anchor="middle" fill="%s" opacity="%s">%s</text>') % (
        fmt(c[0]), fmt(c[1] - size * 0.36), fmt(angle), fmt(1 / k), fmt(-1 / k), weight, fmt(size * k),
        fmt(spacing * k), fill, fmt(opacity), content)


class Piece:
    def __init__(self, name, parts, details, mass, gravity, resign_mass=None, resign_gravity=None, shading=1.0,
                 scale=1.0):
        self.name = name
        # scale resizes a whole design (shape and details) without redrawing it
        self.scale = scale
        parts = [p.scaled(scale) for p in parts]
        self.parts = parts
        self.details = details
        self.mass = mass
        self.gravity = gravity
        self.resign_mass = mass if resign_mass is None else resign_mass
        self.resign_gravity = gravity if resign_gravity is None else resign_gravity
        self.shading = shading
        xs, ys = [], []
        for part in parts:
            for x, y in part.extent():
                xs.append(x)
                ys.append(y)
        # The sprite's centre is the piece's origin: shift the design so its bounds are centred.
        self.shift = (-(min(xs) + max(xs)) / 2, -(min(ys) + max(ys)) / 2)
        self.shape_size = (max(xs) - min(xs), max(ys) - min(ys))
        margin = OUTLINE + 1.5 / PIXELS_PER_UNIT
        self.px = (int(math.ceil((self.shape_size[0] + 2 * margin) * PIXELS_PER_UNIT)),
                   int(math.ceil((self.shape_size[1] + 2 * margin) * PIXELS_PER_UNIT)))
        self.world_size = (self.px[0] / PIXELS_PER_UNIT, self.px[1] / PIXELS_PER_UNIT)
        self.local_parts = [p.shifted(*self.shift) for p in parts]

    def colliders(self):
        return [p.collider() for p in self.local_parts]

    def svg(self):
        w, h = self.px
        uid = self.name
        hw, hh = self.shape_size[0] / 2, self.shape_size[1] / 2
        shapes_plain = "".join(p.svg("") for p in self.local_parts)
        defs = (
            '<clipPath id="clip-%s" clipPathUnits="userSpaceOnUse">%s</clipPath>' % (uid, shapes_plain) +
            '<linearGradient id="shade-%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">'
            '<stop offset="0" stop-color="#ffffff" stop-opacity="%s"/>'
            '<stop offset="0.42" stop-color="#ffffff" stop-opacity="0"/>'
            '<stop offset="0.58" stop-color="#000000" stop-opacity="0"/>'
            '<stop offset="1" stop-color="#000000" stop-opacity="%s"/></linearGradient>' % (
                uid, fmt(-hw), fmt(hh), fmt(hw), fmt(-hh), fmt(0.22 * self.shading), fmt(0.18 * self.shading))
        )
        outline = "".join(p.svg('fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round"' % (
            P["ink"], P["ink"], fmt(2 * OUTLINE))) for p in self.local_parts)
        # Each fill gets a hairline of its own colour so neighbouring parts meet without a seam.
        fills = "".join(p.svg('fill="%s" stroke="%s" stroke-width="0.006" stroke-linejoin="round"' % (
            p.fill, p.fill)) for p in self.local_parts)
        details = "".join(self.details) if isinstance(self.details, (list, tuple)) else self.details
        body = (
            '<g transform="translate(%s %s) scale(%d %d)">' % (fmt(w / 2), fmt(h / 2), PIXELS_PER_UNIT, -PIXELS_PER_UNIT) +
            '<g>%s</g><g>%s</g>' % (outline, fills) +
            '<g clip-path="url(#clip-%s)"><g transform="translate(%s %s) scale(%s)">%s</g>'
            '<rect x="%s" y="%s" width="%s" height="%s" fill="url(#shade-%s)"/></g>' % (
                uid, fmt(self.shift[0]), fmt(self.shift[1]), fmt(self.scale), details,
                fmt(-hw - 0.05), fmt(-hh - 0.05), fmt(2 * hw + 0.1), fmt(2 * hh + 0.1), uid) +
            '</g>'
        )
        return svg_document(w, h, body, defs)
