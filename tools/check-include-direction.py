#!/usr/bin/env python3
"""Fails when a game folder includes a header of a folder above it.

The game's folders stand in layers; a file may include headers of its own layer and of the
layers below it, never of one above:

    engine <- core <- pieces, opponent <- presentation, services, online <- scenes <- apps

core is the match model: it decides and reports outcomes. pieces and the opponent act within
a match and report to core. presentation and services show and record what core reports.
online sits with them: its controller is a kind of match (it derives from core's GameManager)
that also drives the pieces and speaks to the room service, and it shows and records like the
other two. scenes put all of these together, and apps start the scenes.

The room service is a library of its own. Its client and protocol headers are what the game
speaks to it through; they sit with pieces and the opponent, below online, so that online,
scenes and apps may include them. Its server and process headers are for apps only (the room
service's own program). Nothing in roomservice/ includes a game folder, so the server builds
and runs without the game.

Includes that run upward today are listed in a baseline file, one "file -> included header" a
line. The check fails on an upward include that is not listed, and on a listed one that is
gone, so the baseline only shrinks: the commit that removes an upward include removes its
line too.

Usage: check-include-direction.py [ROOT] [--baseline FILE]
"""

import argparse
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import shrinking_baseline  # noqa: E402

# Rank of each layer; a file may include headers whose rank is at most its own.
LAYERS = {
    "engine": 0,
    "core": 1,
    "pieces": 2,
    "opponent": 2,
    "presentation": 3,
    "services": 3,
    "online": 3,
    "scenes": 4,
    "apps": 5,
}
# The room service's headers as the game sees them; other room service folders are for apps.
ROOM_SERVICE_FOR_GAME = {"client": 2, "protocol": 2}
ROOM_SERVICE_OTHERWISE = LAYERS["apps"]

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
DEFAULT_BASELINE = "tools/include-direction-baseline.txt"


def header_rank(header):
    """The layer of an included header, or None for headers outside the game's folders."""
    parts = header.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "roomservice":
        return ROOM_SERVICE_FOR_GAME.get(parts[1], ROOM_SERVICE_OTHERWISE)
    return LAYERS.get(parts[0])


def includes_of(path):
    try:
        text = path.read_text(encoding="utf-8", errors="replace")
    except OSError as error:
        raise SystemExit(f"include direction: cannot read {path}: {error}")
    for line in text.splitlines():
        match = INCLUDE.match(line)
        if match:
            yield match.group(1)


def source_files(root, folder):
    base = root / folder
    if not base.is_dir():
        return []
    return sorted(p for p in base.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def wrong_way_includes(root):
    """Every include that runs against the direction, as "file -> included header"."""
    found = set()
    for folder, rank in LAYERS.items():
        for path in source_files(root, folder):
            name = path.relative_to(root).as_posix()
            for header in includes_of(path):
                included = header_rank(header)
                if included is not None and included > rank:
                    found.add(f"{name} -> {header}")
    for path in source_files(root, "roomservice"):
        name = path.relative_to(root).as_posix()
        for header in includes_of(path):
            if header.split("/")[0] in LAYERS:
                found.add(f"{name} -> {header}")
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--baseline", help=f"listed upward includes (default ROOT/{DEFAULT_BASELINE})")
    args = parser.parse_args(argv)
    root = pathlib.Path(args.root)
    baseline_path = pathlib.Path(args.baseline) if args.baseline else root / DEFAULT_BASELINE

    return shrinking_baseline.compare(
        wrong_way_includes(root), baseline_path, " -> ",
        "These includes run up a layer (engine <- core <- pieces, opponent <- presentation, "
        "services, online <- scenes <- apps). Hand the lower file an interface it owns "
        "instead of including the higher one:",
        "upward includes", "include direction kept: {left} upward includes left in the baseline, no new one")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
