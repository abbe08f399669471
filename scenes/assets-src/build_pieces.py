"""Renders every piece to scenes/data/art/pieces/<name>.png and writes scenes/data/pieces.json."""
import json
import os

from piecekit import PIXELS_PER_UNIT
from pieces import all_pieces
from svgkit import DATA, render


def main():
    catalogue = []
    for piece in all_pieces():
        sprite = "art/pieces/%s.png" % piece.name
        render(piece.svg(), "piece-" + piece.name, os.path.join(DATA, sprite))
        catalogue.append({
            "name": piece.name,
            "sprite": sprite,
            "pixelsPerUnit": PIXELS_PER_UNIT,
            "size": [round(piece.world_size[0], 4), round(piece.world_size[1], 4)],
            "colliders": piece.colliders(),
            "mass": piece.mass,
            "gravityScale": piece.gravity,
            "resignMass": piece.resign_mass,
            "resignGravityScale": piece.resign_gravity,
        })
    with open(os.path.join(DATA, "pieces.json"), "w") as f:
        json.dump(catalogue, f, indent=1)
        f.write("\n")
    print("pieces: %d written" % len(catalogue))


if __name__ == "__main__":
    main()
