#!/usr/bin/env python3
"""The conventions check (tools/check-conventions.sh) on small git trees: a changed file with a
real fault fails it, the same fault in a file nobody changed does not; every file of the tree is
laid out as .clang-format says, changed or not; the base is where the branch left main (or the
last commit on main itself), and a missing tool is skipped with a line that says so."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

TOP = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = TOP / "tools" / "check-conventions.sh"

# A moved-from string read again: bugprone-use-after-move.
FAULT = """#include <string>
#include <utility>

std::string Take(std::string text) { return text; }

int Fault() {
  std::string name = "piece";
  std::string taken = Take(std::move(name));
  return static_cast<int>(name.size() + taken.size());
}
"""

CLEAN = """#include <string>
#include <utility>

std::string Keep(std::string text) { return text; }

int Clean() {
  std::string name = "piece";
  std::string taken = Keep(name);
  return static_cast<int>(name.size() + taken.size());
}
"""

# A second fault, for a file that already holds the first.
SECOND_FAULT = """
int SecondFault() {
  std::string word = "bin";
  std::string taken = Take(std::move(word));
  return static_cast<int>(word.size() + taken.size());
}
"""

# Laid out against .clang-format (2-space indents): four spaces and a brace on its own line.
BADLY_LAID_OUT = """int Sum(int first, int second)
{
    return first + second;
}
"""


class Tree:
    """A git tree with the project's .clang-tidy and .clang-format and a compile database."""

    def __init__(self, folder):
        self.root = pathlib.Path(folder)
        self.git("init", "-q", "-b", "main")
        self.git("config", "user.email", "check@example.invalid")
        self.git("config", "user.name", "check")
        for name in (".clang-tidy", ".clang-format"):
            shutil.copy(TOP / name, self.root / name)
        (self.root / ".gitignore").write_text("build/\n")
        self.commit("tools' settings")

    def git(self, *arguments):
        subprocess.run(["git", *arguments], cwd=self.root, check=True, capture_output=True)

    def write(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        sources = sorted(str(p.relative_to(self.root)) for p in self.root.rglob("*.cpp") if "build" not in p.parts)
        database = [{"directory": str(self.root), "file": source,
                     "command": f"c++ -std=c++20 -c {source} -o /dev/null"} for source in sources]
        (self.root / "build").mkdir(exist_ok=True)
        (self.root / "build" / "compile_commands.json").write_text(json.dumps(database))

    def commit(self, message):
        self.git("add", "-A")
        self.git("commit", "-q", "--allow-empty", "-m", message)

    def check(self, environment=None):
        run = subprocess.run(["bash", str(SCRIPT), "--top", str(self.root)], capture_output=True, text=True,
                             env={**os.environ, "BINQUAKE_CHECK_JOBS": "2", **(environment or {})})
        return run.returncode, run.stdout + run.stderr


@unittest.skipUnless(shutil.which("clang-tidy") and shutil.which("clang-format"),
                     "clang-tidy or clang-format is not installed")
class ConventionsCheckTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = Tree(self.folder.name)
        # A fault that was there before the change: never reported, as nobody changed it.
        self.tree.write("old/fault.cpp", FAULT)
        self.tree.commit("the old files")

    def tearDown(self):
        self.folder.cleanup()

    def test_the_changed_files_of_the_last_commit_on_main(self):
        # (what the last commit adds, caught, what the report names)
        cases = [
            ("fault", FAULT, True, "bugprone-use-after-move"),
            ("clean", CLEAN, False, ""),
            ("layout", BADLY_LAID_OUT, True, "not laid out"),
        ]
        for name, text, caught, named in cases:
            with self.subTest(name):
                self.tree.write(f"new/{name}.cpp", text)
                self.tree.commit(f"add {name}")
                status, output = self.tree.check()
                self.assertEqual(status, 1 if caught else 0, output)
                self.assertIn(named, output)
                self.assertIn(f"new/{name}.cpp" if caught else "1 changed C++ file", output)
                self.assertNotIn("old/", output, "a file nobody changed is not checked")

    def test_a_branch_is_checked_from_where_it_left_main(self):
        self.tree.git("checkout", "-q", "-b", "feature")
        self.tree.write("new/fault.cpp", FAULT)
        self.tree.commit("a fault")
        self.tree.write("new/clean.cpp", CLEAN)
        self.tree.commit("a clean file after it")
        status, output = self.tree.check()
        self.assertEqual(status, 1, output)
        self.assertIn("2 changed C++ file(s)", output)
        self.assertIn("new/fault.cpp", output)

    def test_every_file_of_the_tree_is_laid_out_changed_or_not(self):
        self.tree.write("old/layout.cpp", BADLY_LAID_OUT)
        self.tree.commit("a badly laid-out file")
        self.tree.write("new/clean.cpp", CLEAN)
        self.tree.commit("a later change elsewhere")
        status, output = self.tree.check()
        self.assertEqual(status, 1, output)
        self.assertIn("old/layout.cpp is not laid out", output)
        self.assertIn("1 not laid out", output)
        subprocess.run(["clang-format", "-i", "old/layout.cpp"], cwd=self.tree.root, check=True)
        self.tree.commit("laid out")
        status, output = self.tree.check()
        self.assertEqual(status, 0, output)
        self.assertIn("0 not laid out", output)

    def test_a_moved_file_counts_only_for_the_lines_its_move_changed(self):
        self.tree.git("mv", "old", "moved")
        self.tree.commit("a folder renamed")
        status, output = self.tree.check()
        self.assertEqual(status, 0, output)
        self.assertIn("0 changed C++ file", output)
        self.tree.git("mv", "moved/fault.cpp", "moved/take.cpp")
        self.tree.write("moved/take.cpp", FAULT + SECOND_FAULT)
        self.tree.commit("a file moved and changed")
        status, output = self.tree.check()
        self.assertEqual(status, 1, output)
        self.assertIn("moved/take.cpp", output)

    def test_uncommitted_changes_are_checked_too(self):
        self.tree.commit("nothing new")
        self.tree.write("new/fault.cpp", FAULT)
        status, output = self.tree.check()
        self.assertEqual(status, 1, output)
        self.assertIn("new/fault.cpp", output)

    def test_missing_tools_are_skipped_and_said(self):
        self.tree.write("new/fault.cpp", FAULT.replace("    ", "  "))
        self.tree.write("new/layout.cpp", BADLY_LAID_OUT)
        self.tree.commit("faults")
        status, output = self.tree.check({"BINQUAKE_CLANG_TIDY": "no-such-clang-tidy",
                                          "BINQUAKE_CLANG_FORMAT": "no-such-clang-format"})
        self.assertEqual(status, 0, output)
        self.assertIn("clang-tidy check skipped", output)
        self.assertIn("layout check skipped", output)


if __name__ == "__main__":
    unittest.main()
