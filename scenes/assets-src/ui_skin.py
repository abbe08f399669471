"""The UI skin: buttons, panels, plates, toggles, icons and the title, in the game's palette.

All UI images are drawn at two image pixels per logical screen pixel (the game's
logical screen is 540 x 960), so they stay sharp on a 1080 x 1920 display. Stretchable
images are 9-slice: ui.json gives their borders in image pixels.
"""
import json
import math
import os

from svgkit import DATA, FONT_BOLD, Font, P, fmt, render, svg_document

UI = os.path.join(DATA, "art", "ui")
SCALE = 2          # image pixels per logical pixel
INK_W = 5          # outline width in image pixels
SKIN = {}


def save(name, w, h, body, defs="", border=None, note=None):
    render(svg_document(w, h, body, defs), "ui-" + name, os.path.join(UI, name + ".png"))
    entry = {"file": "art/ui/%s.png" % name, "size": [w, h]}
    if border:
        entry["border"] = dict(zip(("left", "top", "right", "bottom"), border))
    if note:
        entry["note"] = note
    SKIN[name] = entry


def rrect(x, y, w, h, r, fill, stroke=None, sw=0, opacity=1.0):
    s = '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" opacity="%s"' % (
        fmt(x), fmt(y), fmt(w), fmt(h), fmt(r), fill, fmt(opacity))
    if stroke:
        s += ' stroke="%s" stroke-width="%s"' % (stroke, fmt(sw))
    return s + "/>"


def button(name, face, lip, light, state, w=128, h=128, r=34):
    """A flat button with a lip under it: pressed sinks the face onto the lip, disabled goes flat."""
    pad = INK_W / 2 + 1
    lip_h = {"normal": 10, "pressed": 3, "disabled": 4}[state]
    top = pad + (10 - lip_h)
    body_h = h - pad - top
    g = [rrect(pad, top, w - 2 * pad, body_h, r, lip, P["ink"] if state != "disabled" else P["disabledDark"], INK_W)]
    face_h = body_h - lip_h
    g.append(rrect(pad + INK_W / 2, top + INK_W / 2, w - 2 * pad - INK_W, face_h - INK_W / 2, r - INK_W / 2, face))
    if state != "disabled":
        # soft shine on the upper part of the face
        g.append(rrect(pad + 12, top + 7, w - 2 * pad - 24, 16, 8, light, opacity=0.55 if state == "normal" else 0.35))
    else:
        g.append(rrect(pad + 12, top + 7, w - 2 * pad - 24, 16, 8, "#ffffff", opacity=0.25))
    border = (40, 40, 40, 44)
    save(name, w, h, "".join(g), border=border,
         note="9-slice; the label sits %d image px lower than the centre of the image" % ((10 - lip_h) // 2 - 2))
    SKIN[name]["contentOffsetY"] = (10 - lip_h) / 2 - 2


def round_button(name, face, lip, light, state, d=120):
    pad = INK_W / 2 + 1
    lip_h = {"normal": 9, "pressed": 3, "disabled": 4}[state]
    top = pad + (9 - lip_h)
    size = d - 2 * pad
    h = d + 9
    ink = P["ink"] if state != "disabled" else P["disabledDark"]
    cx = d / 2
    g = ['<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" stroke="%s" stroke-width="%d"/>' % (
        fmt(pad), fmt(top), fmt(size), fmt(size + lip_h), fmt(size / 2), lip, ink, INK_W)]
    g.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fmt(cx), fmt(top + size / 2), fmt(size / 2 - INK_W / 2), face))
    g.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" opacity="%s"/>' % (
        fmt(cx), fmt(top + size * 0.24), fmt(size * 0.28), fmt(size * 0.1), light if state != "disabled" else "#ffffff",
        "0.5" if state != "disabled" else "0.25"))
    save(name, d, h, "".join(g), note="round icon button; put a 96 px icon at its face centre")
    SKIN[name]["faceCenter"] = [cx, top + size / 2]


def panel():
    w = h = 160
    pad = INK_W / 2 + 1
    g = [rrect(pad, pad, w - 2 * pad, h - 2 * pad, 44, P["cream"], P["ink"], INK_W + 1)]
    g.append(rrect(pad + 12, pad + 12, w - 2 * pad - 24, h - 2 * pad - 24, 32, "none", P["yellow"], 4))
    g.append(rrect(pad + 6, h - pad - 20, w - 2 * pad - 12, 12, 6, "#000000", opacity=0.05))
    save("panel", w, h, "".join(g), border=(56, 56, 56, 56), note="9-slice panel for dialogs and screens")


def field():
    w = h = 96
    pad = INK_W / 2 + 1
    g = [rrect(pad, pad, w - 2 * pad, h - 2 * pad, 20, P["white"], P["ink"], INK_W - 1),
         rrect(pad + 6, pad + 5, w - 2 * pad - 12, 8, 4, P["greyLight"], opacity=0.8)]
    save("field", w, h, "".join(g), border=(28, 28, 28, 28), note="9-slice box for dropdowns and input fields")


def nameplate(name, fill, ring, ink, star_fill):
    w, h = 200, 88
    pad = INK_W / 2 + 1
    r = (h - 2 * pad) / 2
    g = [rrect(pad, pad, w - 2 * pad, h - 2 * pad, r, fill, ink, INK_W)]
    g.append(rrect(pad + 7, pad + 7, w - 2 * pad - 14, h - 2 * pad - 14, r - 7, "none", ring, 4))
    # a small badge at the left end marks the plate as a player's
    cx, cy = pad + r, h / 2
    g.append('<circle cx="%s" cy="%s" r="20" fill="%s" stroke="%s" stroke-width="4"/>' % (fmt(cx), fmt(cy), star_fill, ink))
    g.append('<polygon points="%s" fill="%s"/>' % (star_points(cx, cy, 12, 5.2, 5), P["white"]))
    save(name, w, h, "".join(g), border=(80, 40, 44, 40),
         note="9-slice name plate; the left border holds the badge, put the name right of it")


def star_points(cx, cy, ro, ri, n, rot=-90):
    out = []
    for k in range(2 * n):
        r = ro if k % 2 == 0 else ri
        a = math.radians(rot) + math.pi * k / n
        out.append("%s,%s" % (fmt(cx + r * math.cos(a)), fmt(cy + r * math.sin(a))))
    return " ".join(out)


def toggle(name, on):
    w, h = 128, 72
    pad = INK_W / 2 + 1
    r = (h - 2 * pad) / 2
    track = P["green"] if on else P["disabled"]
    g = [rrect(pad, pad, w - 2 * pad, h - 2 * pad, r, track, P["ink"], INK_W)]
    g.append(rrect(pad + 10, pad + 8, w - 2 * pad - 20, 10, 5, "#000000", opacity=0.12))
    kx = w - pad - r if on else pad + r
    g.append('<circle cx="%s" cy="%s" r="%s" fill="%s" stroke="%s" stroke-width="%d"/>' % (
        fmt(kx), fmt(h / 2), fmt(r - 7), P["white"], P["ink"], INK_W - 1))
    if on:
        g.append('<path d="M%s %s l 8 8 l 14 -16" fill="none" stroke="%s" stroke-width="6" stroke-linecap="round" '
                 'stroke-linejoin="round"/>' % (fmt(kx - 11), fmt(h / 2), P["green"]))
    else:
        g.append('<path d="M%s %s l 14 14 M%s %s l -14 14" stroke="%s" stroke-width="6" stroke-linecap="round"/>' % (
            fmt(kx - 7), fmt(h / 2 - 7), fmt(kx + 7), fmt(h / 2 - 7), P["disabledDark"]))
    save(name, w, h, "".join(g), note="switch; knob right means on")


def dropdown_arrow():
    w = h = 48
    d = "M12 18 L24 31 L36 18"
    g = ['<path d="%s" fill="none" stroke="%s" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>' % (
        d, P["ink"])]
    save("dropdown-arrow", w, h, "".join(g), note="chevron at the right of a dropdown field")


def share_frame():
    w = h = 192
    band = 22
    pad = INK_W / 2 + 1
    g = [rrect(pad, pad, w - 2 * pad, h - 2 * pad, 46, "none", P["ink"], INK_W),
         rrect(pad + band / 2 + INK_W / 2, pad + band / 2 + INK_W / 2, w - 2 * pad - band - INK_W,
               h - 2 * pad - band - INK_W, 46 - band / 2, "none", P["white"], band),
         rrect(pad + band + INK_W, pad + band + INK_W, w - 2 * pad - 2 * band - 2 * INK_W,
               h - 2 * pad - 2 * band - 2 * INK_W, 46 - band, "none", P["ink"], INK_W - 1)]
    # corner stars, kept whole by the 9-slice corners
    for cx, cy in ((28, 28), (w - 28, 28), (28, h - 28), (w - 28, h - 28)):
        g.append('<polygon points="%s" fill="%s" stroke="%s" stroke-width="3" stroke-linejoin="round"/>' % (
            star_points(cx, cy, 19, 8, 5), P["yellow"], P["ink"]))
    save("share-frame", w, h, "".join(g), border=(64, 64, 64, 64),
         note="9-slice frame of the screenshot overlay; its middle is transparent")


# Icons: white glyphs with the ink outline, 96 x 96, shapes in a 0..96 box.
def icon(name, shapes):
    """shapes: ("fill", d[, colour]) areas and ("line", d, width[, colour]) strokes."""
    o = 5
    under, over = [], []
    for s in shapes:
        colour = s[3] if s[0] == "line" and len(s) > 3 else (s[2] if s[0] == "fill" and len(s) > 2 else P["white"])
        if s[0] == "fill":
            under.append('<path d="%s" fill="%s" stroke="%s" stroke-width="%d" stroke-linejoin="round"/>' % (
                s[1], P["ink"], P["ink"], 2 * o))
            over.append('<path d="%s" fill="%s"/>' % (s[1], colour))
        else:
            under.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
                         'stroke-linejoin="round"/>' % (s[1], P["ink"], fmt(s[2] + 2 * o)))
            over.append('<path d="%s" fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round" '
                        'stroke-linejoin="round"/>' % (s[1], colour, fmt(s[2])))
    save("icon-" + name, 96, 96, "".join(under) + "".join(over), note="icon, white with outline")


def gear_path(cx, cy, ro, ri, teeth):
    pts_ = []
    for k in range(teeth * 4):
        a = 2 * math.pi * k / (teeth * 4) - math.pi / (teeth * 4)
        r = ro if (k % 4) in (1, 2) else ri
        pts_.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return "M" + " L".join("%s %s" % (fmt(x), fmt(y)) for x, y in pts_) + " Z"


def circle_path(cx, cy, r, reverse=False):
    sweep = 0 if reverse else 1
    return "M%s %s a %s %s 0 1 %d %s 0 a %s %s 0 1 %d %s 0 Z" % (
        fmt(cx - r), fmt(cy), fmt(r), fmt(r), sweep, fmt(2 * r), fmt(r), fmt(r), sweep, fmt(-2 * r))


def icons():
    icon("settings", [("fill", gear_path(48, 48, 36, 27, 8) + " " + circle_path(48, 48, 11, reverse=True))])
    icon("share", [("line", "M30 48 L66 27 M30 48 L66 69", 8),
                   ("fill", circle_path(28, 48, 13)), ("fill", circle_path(68, 26, 13)), ("fill", circle_path(68, 70, 13))])
    icon("help", [("line", "M33 35 Q 33 18 48 18 Q 64 18 64 33 Q 64 43 54 48 Q 48 51 48 60", 13),
                  ("fill", circle_path(48, 78, 8))])
    icon("credits", [("fill", "M" + " L".join(star_points(48, 50, 40, 17, 5).split(" ")) + " Z", P["yellow"])])
    icon("home", [("fill", "M48 12 L86 46 L76 46 L76 82 L58 82 L58 60 L38 60 L38 82 L20 82 L20 46 L10 46 Z")])
    speaker = "M14 38 L30 38 L50 20 L50 76 L30 58 L14 58 Z"
    icon("sound-on", [("fill", speaker), ("line", "M62 36 Q 70 48 62 60", 7), ("line", "M72 26 Q 86 48 72 70", 7)])
    icon("sound-off", [("fill", speaker), ("line", "M62 36 L84 60 M84 36 L62 60", 8, P["red"])])
    note = "M34 70 L34 22 L76 14 L76 62"
    icon("music-on", [("line", note, 8), ("line", "M34 30 L76 22", 10),
                      ("fill", "M18 72 a 14 11 -20 1 0 28 -6 a 14 11 -20 1 0 -28 6 Z"),
                      ("fill", "M60 64 a 14 11 -20 1 0 28 -6 a 14 11 -20 1 0 -28 6 Z")])
    icon("music-off", [("line", note, 8), ("line", "M34 30 L76 22", 10),
                       ("fill", "M18 72 a 14 11 -20 1 0 28 -6 a 14 11 -20 1 0 -28 6 Z"),
                       ("fill", "M60 64 a 14 11 -20 1 0 28 -6 a 14 11 -20 1 0 -28 6 Z"),
                       ("line", "M14 14 L84 84", 9, P["red"])])
    icon("close", [("line", "M26 26 L70 70 M70 26 L26 70", 14)])
    icon("play", [("fill", "M30 16 L78 48 L30 80 Z")])
    icon("retry", [("line", "M72 52 A 25 25 0 1 1 62 27", 11), ("fill", "M52 12 L76 24 L56 42 Z")])
    icon("pause", [("fill", "M26 18 L42 18 L42 78 L26 78 Z"), ("fill", "M54 18 L70 18 L70 78 L54 78 Z")])


def logo():
    """The title: chunky letters that wobble as if the ground shook, one piece of rubbish as the i's dot."""
    font = Font(FONT_BOLD)
    size = 190
    word = "Binquake"
    glyphs = ["B", "\u0131", "n", "q", "u", "a", "k", "e"]   # dotless i: the dot is drawn as a ball of paper
    advances = [font.advance(ch, size) - 6 for ch in glyphs]
    total = sum(advances)
    w, h = int(total + 170), 330
    x = (w - total) / 2
    base = 232
    tilt = [-8, 5, -4, 7, -5, 4, -7, 6]
    lift = [0, -10, 6, -6, 8, -8, 4, -4]
    fills = [P["orange"], P["yellow"], P["orange"], P["yellow"], P["orange"], P["yellow"], P["orange"], P["yellow"]]
    defs = ('<linearGradient id="lg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffe08a"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>'
            '<linearGradient id="lo" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>' % (P["yellowDark"], P["orangeLight"], P["orangeDark"]))
    shadow, outline, face = [], [], []
    dot = None
    for i, (ch, adv) in enumerate(zip(glyphs, advances)):
        cx = x + adv / 2
        t = 'transform="translate(%s %s) rotate(%d)"' % (fmt(cx), fmt(base + lift[i]), tilt[i])
        tx = ('<text %s font-family="DejaVu Sans" font-weight="bold" font-size="%d" text-anchor="middle" %%s>%s</text>'
              % (t, size, ch))
        shadow.append(tx % ('fill="%s" stroke="%s" stroke-width="30" stroke-linejoin="round" '
                            'dx="6" dy="12"' % (P["ink"], P["ink"])))
        outline.append(tx % ('fill="%s" stroke="%s" stroke-width="22" stroke-linejoin="round"' % (P["ink"], P["ink"])))
        face.append(tx % ('fill="url(#%s)"' % ("lo" if fills[i] == P["orange"] else "lg")))
        if ch == "\u0131":
            dot = (cx + 3, base + lift[i] - 138)
        x += adv
    # shake lines either side of the word
    lines = []
    for sx, d in ((28, 1), (w - 28, -1)):
        for k, (dy, ln) in enumerate(((-40, 34), (0, 46), (40, 34))):
            lines.append('<path d="M%s %s l %s 0" stroke="%s" stroke-width="10" stroke-linecap="round"/>' % (
                fmt(sx), fmt(base - 70 + dy), fmt(d * ln), P["ink"]))
    ball = ('<g transform="translate(%s %s) rotate(15)"><circle r="30" fill="%s" stroke="%s" stroke-width="9"/>'
            '<path d="M-24 -8 L 26 -14 M-22 8 L 25 3" stroke="%s" stroke-width="3.5" opacity="0.9"/>'
            '<path d="M-12 -22 L -2 0 L 16 -10 M-2 0 L 6 22" fill="none" stroke="%s" stroke-width="4" '
            'stroke-linecap="round" stroke-linejoin="round" opacity="0.8"/></g>' % (
                fmt(dot[0]), fmt(dot[1]), P["paper"], P["ink"], P["blueLight"], P["inkSoft"]))
    body = "".join(lines) + "".join(shadow) + "".join(outline) + "".join(face) + ball
    save("logo", w, h, body, defs, note="title image \"%s\"" % word)


def main():
    button("button-normal", P["orange"], P["orangeDark"], P["orangeLight"], "normal")
    button("button-pressed", "#e57e2c", P["orangeDark"], P["orangeLight"], "pressed")
    button("button-disabled", P["disabled"], P["disabledDark"], "#ffffff", "disabled")
    button("button-alt-normal", P["teal"], P["tealDark"], P["tealLight"], "normal")
    button("button-alt-pressed", "#2a8e7d", P["tealDark"], P["tealLight"], "pressed")
    button("button-alt-disabled", P["disabled"], P["disabledDark"], "#ffffff", "disabled")
    round_button("icon-button-normal", P["teal"], P["tealDark"], P["tealLight"], "normal")
    round_button("icon-button-pressed", "#2a8e7d", P["tealDark"], P["tealLight"], "pressed")
    round_button("icon-button-disabled", P["disabled"], P["disabledDark"], "#ffffff", "disabled")
    panel()
    field()
    nameplate("nameplate-active", P["cream"], P["yellow"], P["ink"], P["orange"])
    nameplate("nameplate-dim", P["greyLight"], P["greyLight"], P["greyDark"], P["grey"])
    toggle("toggle-on", True)
    toggle("toggle-off", False)
    dropdown_arrow()
    share_frame()
    icons()
    logo()
    skin = {
        "pixelsPerLogicalPixel": SCALE,
        "font": {"family": "DejaVu Sans", "titleWeight": "bold", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                 "regularFile": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        "colors": {"text": P["ink"], "textOnButton": P["white"], "textDisabled": P["disabledDark"],
                   "panel": P["cream"], "accent": P["orange"], "accentAlt": P["teal"], "highlight": P["yellow"],
                   "overlay": "#26263ab3"},
        "images": SKIN,
    }
    with open(os.path.join(DATA, "ui.json"), "w") as f:
        json.dump(skin, f, indent=1)
        f.write("\n")
    print("ui skin: %d images" % len(SKIN))


if __name__ == "__main__":
    main()
