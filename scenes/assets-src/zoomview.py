"""Shows a few pieces enlarged side by side (a check picture): python3 zoomview.py name... """
import os
import subprocess
import sys

from svgkit import HERE, data_uri, png_size, svg_document, render

names = sys.argv[1:]
zoom = 2.5
x = 10
parts = []
for n in names:
    svg = os.path.join(HERE, ".build", "svg", "piece-%s.svg" % n)
    png = os.path.join(HERE, ".build", "z-%s.png" % n)
    subprocess.run(["rsvg-convert", "-z", str(zoom), svg, "-o", png], check=True)
    w, h = png_size(png)
    parts.append('<image x="%d" y="10" width="%d" height="%d" xlink:href="%s"/>' % (x, w, h, data_uri(png)))
    x += w + 20
render(svg_document(x, 440, '<rect width="100%" height="100%" fill="#e8eef2"/>' + "".join(parts)), "zoomview",
       os.path.join(HERE, ".build", "zoomview.png"))
