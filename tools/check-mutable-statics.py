#!/usr/bin/env python3
"""Fails on a new mutable static in the game's folders.

The game's state lives in the world: a single-instance component registers itself among the
world's services (engine/ServiceRegistry.h) and is found with world.Get<T>() or
world.TryGet<T>(), so a second world (a second test) starts from nothing. A static that can
change (a `static inline Ref<X> Instance`, a static data member, a function-local static that
holds state) is shared by every world of the program and outlives them all; it is what tests had
to reset by hand. Constants (`static constexpr`, `static const`) are fine.

The statics that remain today are listed in a baseline file, one "file: name" a line. The check
fails on a mutable static that is not listed, and on a listed one that is gone, so the baseline
only shrinks: the commit that removes a static removes its line too.

Usage: check-mutable-statics.py [ROOT] [--baseline FILE]
"""

import argparse
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import shrinking_baseline  # noqa: E402

GAME_FOLDERS = ["core", "pieces", "opponent", "presentation", "services", "online", "scenes"]
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
DEFAULT_BASELINE = "tools/mutable-statics-baseline.txt"

# A declaration that starts with `static` (or `inline static`, `static inline`, `static
# thread_local`) and declares a variable: its name is followed by `=`, `;` or `{`, with no `(`
# before it (that would be a function). `const` and `constexpr` right after `static` mark
# constants.
STATIC_VARIABLE = re.compile(
    r"^\s*(?:inline\s+)?static\s+"
    r"(?!(?:inline\s+|thread_local\s+)*(?:constexpr|const)\b)(?:inline\s+|thread_local\s+)*"
    r"[^;{}=()]*?\b(?P<name>[A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?(?:=|;|\{)")


def declaration_text(line):
    """The line without its comment, and with template arguments emptied (a type such as
    std::function<void(int)> has parentheses that are not a function's)."""
    text = line.split("//", 1)[0]
    while True:
        shorter = re.sub(r"<[^<>;]*>", "<>", text)
        if shorter == text:
            return text
        text = shorter


def mutable_statics(root):
    """Every mutable static of the game's folders, as "file: name"."""
    found = set()
    for folder in GAME_FOLDERS:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(p for p in base.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file()):
            name = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            for line in text.splitlines():
                match = STATIC_VARIABLE.match(declaration_text(line))
                if match:
                    found.add(f"{name}: {match.group('name')}")
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--baseline", help=f"listed statics (default ROOT/{DEFAULT_BASELINE})")
    args = parser.parse_args(argv)
    root = pathlib.Path(args.root)
    baseline_path = pathlib.Path(args.baseline) if args.baseline else root / DEFAULT_BASELINE

    return shrinking_baseline.compare(
        mutable_statics(root), baseline_path, ": ",
        "These statics can change and are shared by every world of the program. Keep the state "
        "in a component and register it among the world's services (world.Get<T>()), or make "
        "it a constant:",
        "statics", "no new mutable static: {left} left in the baseline")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
