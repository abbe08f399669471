#!/usr/bin/env python3
"""The C++ files changed between a base commit and the working tree, with the lines the change
wrote: one line per file, "PATH<TAB>RANGES", RANGES being "first:last" pairs apart by spaces,
"all" for a file git does not track yet, empty for a file whose change only removed lines.
Deleted files are left out, and so is a file only renamed or moved (its content unchanged).

    tools/changed-lines.py BASE        (run inside the git tree)
"""

import re
import subprocess
import sys

SUFFIXES = (".cpp", ".h", ".hpp", ".cc")


def git(*arguments):
    return subprocess.run(["git", *arguments], capture_output=True, text=True, check=True).stdout


def changed_lines(base):
    ranges = {}
    current = None
    # Renames detected (-M), so a moved file's old lines do not count as written anew.
    for line in git("diff", "-U0", "-M", "--no-color", "--no-ext-diff", "--diff-filter=d", base, "--").splitlines():
        if line.startswith("diff --git "):
            current = None
        elif line.startswith("+++ "):
            path = line[4:]
            current = path[2:] if path.startswith("b/") and path.endswith(SUFFIXES) else None
            if current:
                ranges.setdefault(current, [])
        elif line.startswith("@@") and current:
            added = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
            first, count = int(added.group(1)), int(added.group(2) or "1")
            if count > 0:
                ranges[current].append(f"{first}:{first + count - 1}")
    for path in git("ls-files", "--others", "--exclude-standard", "--").splitlines():
        if path.endswith(SUFFIXES):
            ranges[path] = ["all"]
    return ranges


def main(arguments):
    if len(arguments) != 1:
        print("usage: changed-lines.py BASE", file=sys.stderr)
        return 2
    for path, lines in sorted(changed_lines(arguments[0]).items()):
        print(path + "\t" + " ".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
