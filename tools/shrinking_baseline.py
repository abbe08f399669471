"""A check's baseline that only shrinks: the findings it still tolerates, one a line.

A check fails on a finding that is not listed (a new one) and on a listed line whose finding
is gone (so whoever mends one also removes its line). Lines are "left SEPARATOR right";
blank lines and lines starting with # are comments.
"""


def read_baseline(path, separator):
    entries = set()
    if not path.exists():
        return entries
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            glue = separator.strip()
            entries.add(separator.join(part.strip() for part in line.split(glue, 1)))
    return entries


def compare(found, baseline_path, separator, new_advice, gone_what, kept_message):
    """Prints what is new and what is stale; returns the process status (0: kept)."""
    listed = read_baseline(baseline_path, separator)
    new = sorted(found - listed)
    stale = sorted(listed - found)
    if new:
        print(new_advice)
        for entry in new:
            print(f"  {entry}")
    if stale:
        print(f"These {gone_what} are gone; remove their lines from {baseline_path}:")
        for entry in stale:
            print(f"  {entry}")
    if new or stale:
        return 1
    print(kept_message.format(left=len(listed)))
    return 0
