#!/usr/bin/env python3
"""The mutable-statics check on small trees: the declarations it catches, those it lets pass
(constants, functions, other folders), and how the baseline is honoured and kept shrinking."""

import contextlib
import importlib.util
import io
import pathlib
import tempfile
import unittest

# The script's file name has dashes, so it is loaded by path rather than imported by name.
_spec = importlib.util.spec_from_file_location(
    "check_mutable_statics",
    pathlib.Path(__file__).resolve().parents[2] / "tools" / "check-mutable-statics.py")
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
        baseline = root / "tools" / "mutable-statics-baseline.txt"
        baseline.parent.mkdir(parents=True, exist_ok=True)
        baseline.write_text("# listed statics\n" + "".join(f"{line}\n" for line in baseline_lines), encoding="utf-8")
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            status = check.main([str(root)])
        return status, output.getvalue()


class MutableStaticsTest(unittest.TestCase):
    def test_declarations(self):
        # (file, line, the name it is caught by, or None)
        cases = [
            ("core/Match.h", "  static inline Ref<Match> Instance;", "Instance"),
            ("presentation/Ui.h", "  inline static Ref<Ui> Instance{};", "Instance"),
            ("services/Ads.h", "  static inline bool withAds = true;  // switch", "withAds"),
            ("pieces/Piece.h", "  static inline std::function<void(GameObject&)> onDestroy;", "onDestroy"),
            ("online/Room.cpp", "  static std::map<std::string, int> seen;", "seen"),
            ("scenes/Bank.cpp", "  static bool loaded = false;", "loaded"),
            ("opponent/Search.cpp", "static thread_local int depth = 0;", "depth"),
            ("core/Match.cpp", "static int buffer[16];", "buffer"),
            ("core/Match.h", "  static constexpr int MAX = 7;", None),
            ("core/Match.h", "  static const std::vector<int> none;", None),
            ("core/Match.h", "  static inline constexpr const char* KEY = \"k\";", None),
            ("core/Match.h", "  static std::string UnitId();", None),
            ("core/Match.h", "  static bool Set(std::string_view name, std::string value);", None),
            ("core/Match.cpp", "static void Report(World& world) {", None),
            ("core/Match.cpp", "  static_assert(sizeof(int) == 4);", None),
            ("core/Match.cpp", "  // static inline Ref<Match> Instance; was here", None),
            ("engine/World.h", "  static inline Ref<World> current;", None),
            ("apps/binquake/Main.cpp", "static int exitCode = 0;", None),
        ]
        for name, line, caught in cases:
            with self.subTest(file=name, line=line):
                status, output = run_check({name: f"{line}\n"}, [])
                self.assertEqual(status, 1 if caught else 0, output)
                if caught:
                    self.assertIn(f"{name}: {caught}", output)

    def test_baseline_honoured_new_and_stale_entries_reported(self):
        files = {
            "core/Match.h": "class Match {\n  static inline Ref<Match> Instance;\n};\n",
            "services/Ads.h": "struct Ads {\n  static inline bool on = true;\n};\n",
        }
        listed = "core/Match.h: Instance"
        gone = "presentation/Ui.h: Instance"

        status, output = run_check(files, [listed])
        self.assertEqual(status, 1)
        self.assertIn("services/Ads.h: on", output)
        self.assertNotIn(listed, output)

        status, output = run_check(files, [listed, "services/Ads.h: on", gone])
        self.assertEqual(status, 1)
        self.assertIn("remove their lines", output)
        self.assertIn(gone, output)

        status, output = run_check(files, ["core/Match.h:Instance", "services/Ads.h :  on"])
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
