#!/usr/bin/env python3
"""The include-direction check on small trees: what it catches, what the baseline lets pass,
and the baseline lines it reports as stale."""

import contextlib
import importlib.util
import io
import pathlib
import tempfile
import unittest

# The script's file name has dashes, so it is loaded by path rather than imported by name.
_spec = importlib.util.spec_from_file_location(
    "check_include_direction",
    pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-include-direction.py")
check = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check)


def run_check(files, baseline_lines):
    """Writes files ({path: text}) and a baseline into a fresh tree; returns (status, output)."""
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        baseline = root / "tools" / "include-direction-baseline.txt"
        baseline.parent.mkdir(parents=True, exist_ok=True)
        baseline.write_text("# listed upward includes\n" + "".join(f"{line}\n" for line in baseline_lines),
                            encoding="utf-8")
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            status = check.main([str(root)])
        return status, output.getvalue()


class IncludeDirectionTest(unittest.TestCase):
    def test_direction_of_single_includes(self):
        # (file, include line, caught as upward)
        cases = [
            ("core/Match.cpp", '#include "presentation/Ui.h"', True),
            ("core/Match.cpp", '#include "pieces/Piece.h"', True),
            ("engine/World.cpp", '#include "core/Match.h"', True),
            ("pieces/Piece.cpp", '#  include <services/Sound.h>', True),
            ("presentation/Ui.cpp", '#include "scenes/Home.h"', True),
            ("scenes/Home.cpp", '#include "apps/binquake/Main.h"', True),
            ("services/Ads.h", '#include "roomservice/server/Room.h"', True),
            ("roomservice/client/Client.cpp", '#include "engine/Log.h"', True),
            ("pieces/Piece.cpp", '#include "core/Match.h"', False),
            ("pieces/Piece.cpp", '#include "opponent/Search.h"', False),
            ("presentation/Ui.cpp", '#include "services/Sound.h"', False),
            ("online/Room.cpp", '#include "roomservice/client/Client.h"', False),
            ("online/Room.cpp", '#include "core/Match.h"', False),
            ("apps/binquake-roomd/main.cpp", '#include "roomservice/server/Room.h"', False),
            ("core/Match.cpp", "#include <vector>", False),
            ("core/Match.cpp", '// #include "presentation/Ui.h" was here', False),
        ]
        for name, line, caught in cases:
            with self.subTest(file=name, line=line):
                status, output = run_check({name: f"{line}\nint x;\n"}, [])
                self.assertEqual(status, 1 if caught else 0, output)
                header = line.split('"')[1] if '"' in line else line.split("<")[1].rstrip(">")
                self.assertEqual(f"{name} -> {header}" in output, caught, output)

    def test_baseline_honoured_new_and_stale_entries_reported(self):
        files = {
            "core/Match.cpp": '#include "core/Match.h"\n#include "presentation/Ui.h"\n',
            "core/Turn.cpp": '#include "services/Ads.h"\n',
            "pieces/Piece.cpp": '#include "core/Match.h"\n',
        }
        listed = "core/Match.cpp -> presentation/Ui.h"
        gone = "core/Turn.cpp -> presentation/Sound.h"

        status, output = run_check(files, [listed])
        self.assertEqual(status, 1)
        self.assertIn("core/Turn.cpp -> services/Ads.h", output)
        self.assertNotIn(listed, output)

        status, output = run_check(files, [listed, "core/Turn.cpp -> services/Ads.h", gone])
        self.assertEqual(status, 1)
        self.assertIn("remove their lines", output)
        self.assertIn(gone, output)
        self.assertNotIn(listed, output)

        status, output = run_check(files, ["core/Match.cpp  ->  presentation/Ui.h",
                                           "core/Turn.cpp -> services/Ads.h"])
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
