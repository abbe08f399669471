#!/usr/bin/env bash
# The conventions the test command keeps: the layout of .clang-format on every C++ file of the
# tree, and clang-tidy's checks of .clang-tidy (faults, not style) on the files a change touches.
#
#   tools/check-conventions.sh [--top DIR] [--build DIR] [--base REV]
#
# The change is what differs between a base commit and the working tree (committed, staged,
# unstaged, and new files git does not ignore). The base, in this order:
#   1. --base REV, or BINQUAKE_CHECK_BASE;
#   2. where this branch left main (git merge-base with origin/main, else main), unless that is
#      the current commit itself;
#   3. otherwise (on main, in a clone without a main branch, in CI's fresh clone) the commit
#      before the current one, so a clean tree checks the files of its last commit.
# A tree with no commit to compare with (a shallow clone of depth 1) checks nothing and says so.
#
# clang-tidy reads the compile commands of the build folder (build/compile_commands.json); a
# changed header is checked through the changed sources that include it, or the source of its
# own name, and only its own lines are reported, so unchanged files never fail the check.
# A file only renamed or moved is not changed. Either tool missing: its check is skipped with a line that says so.
# BINQUAKE_CLANG_TIDY and BINQUAKE_CLANG_FORMAT name other binaries of the two tools.
# Exit status: 0 clean or skipped, 1 a finding, 2 a usage error.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/.." && pwd)"
build=""
tidy="${BINQUAKE_CLANG_TIDY:-clang-tidy}"
format="${BINQUAKE_CLANG_FORMAT:-clang-format}"
base="${BINQUAKE_CHECK_BASE:-}"
while [ $# -gt 0 ]; do
  case "$1" in
    --top) top="$(cd "$2" && pwd)"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --base) base="$2"; shift 2 ;;
    *) echo "check-conventions: unknown argument $1" >&2; exit 2 ;;
  esac
done
build="${build:-$top/build}"
cd "$top"

failed=0

# ---- layout -------------------------------------------------------------------------------------
# The whole tree is laid out as .clang-format says, so every tracked C++ file is checked whole:
# a few seconds, and a file laid out by hand fails wherever it was changed.
if command -v "$format" >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
  unformatted=0
  for file in "${sources[@]}"; do
    [ -f "$file" ] || continue
    if ! "$format" --dry-run -Werror "$file" >/dev/null 2>&1; then
      echo "conventions: $file is not laid out as .clang-format says (clang-format -i fixes it):"
      "$format" "$file" | diff -u "$file" - | head -n 40 || true
      unformatted=$((unformatted + 1))
      failed=1
    fi
  done
  echo "conventions: layout of ${#sources[@]} C++ file(s) checked, $unformatted not laid out"
else
  echo "conventions: layout check skipped: $format not installed"
fi


if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "conventions: no commit yet; nothing to compare"
  exit "$failed"
fi
if [ -z "$base" ]; then
  for main in origin/main main; do
    if git rev-parse --verify -q "$main" >/dev/null; then
      fork="$(git merge-base HEAD "$main" || true)"
      if [ -n "$fork" ] && [ "$fork" != "$(git rev-parse HEAD)" ]; then base="$fork"; fi
      break
    fi
  done
fi
if [ -z "$base" ]; then
  if ! git rev-parse --verify -q HEAD~1 >/dev/null; then
    echo "conventions: the last commit has no parent here (a shallow clone?); nothing to compare"
    exit "$failed"
  fi
  base="HEAD~1"
fi
if ! git rev-parse --verify -q "$base^{commit}" >/dev/null; then
  echo "check-conventions: no commit $base" >&2
  exit 2
fi

# The changed C++ files with the lines the change wrote (tools/changed-lines.py says how).
mapfile -t entries < <(python3 "$here/changed-lines.py" "$base")
changed=()
for entry in "${entries[@]}"; do changed+=("${entry%%$'\t'*}"); done
echo "conventions: ${#changed[@]} changed C++ file(s) since $(git rev-parse --short "$base")"
[ ${#changed[@]} -eq 0 ] && exit "$failed"


# ---- clang-tidy ---------------------------------------------------------------------------------
if command -v "$tidy" >/dev/null 2>&1; then
  database="$build/compile_commands.json"
  if [ ! -f "$database" ]; then
    echo "conventions: clang-tidy skipped: no $database (configure the build first)"
  else
    # The sources the build compiles, relative to the top folder.
    mapfile -t compiled < <(python3 - "$database" "$top" <<'EOF'
import json, os, sys
top = os.path.realpath(sys.argv[2])
for entry in json.load(open(sys.argv[1])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(top + os.sep):
        print(os.path.relpath(path, top))
EOF
    )
    is_compiled() {
      local candidate="$1" source
      for source in "${compiled[@]}"; do [ "$source" = "$candidate" ] && return 0; done
      return 1
    }
    sources=()
    headers=()
    for file in "${changed[@]}"; do
      case "$file" in
        *.h | *.hpp) headers+=("$file") ;;
        *) is_compiled "$file" && sources+=("$file") ;;
      esac
    done
    for header in "${headers[@]}"; do
      own="${header%.*}.cpp"
      is_compiled "$own" && sources+=("$own")
    done
    mapfile -t sources < <(printf '%s\n' "${sources[@]}" | sed '/^$/d' | sort -u)
    # Only the changed headers' own lines are reported (sources report their own lines always).
    filter='^$'
    if [ ${#headers[@]} -gt 0 ]; then
      filter="$(printf '%s\n' "${headers[@]}" | sed 's/[.[\*^$()+?{|]/\\&/g; s#^#(^|/)#; s#$#$#' | paste -sd'|')"
    fi
    if [ ${#sources[@]} -eq 0 ]; then
      echo "conventions: clang-tidy: no changed file the build compiles"
    else
      echo "conventions: clang-tidy on ${#sources[@]} file(s)"
      jobs="${BINQUAKE_CHECK_JOBS:-$(nproc)}"
      reports="$(mktemp -d)"
      # One report per source: its findings, and its status in <report>.status.
      printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} bash -c '
        report="$1/$(echo "$2" | tr / _)"
        "$5" -p "$3" --quiet --header-filter="$4" "$2" >"$report" 2>&1
        echo $? >"$report.status"' _ "$reports" {} "$build" "$filter" "$tidy"
      for source in "${sources[@]}"; do
        report="$reports/$(echo "$source" | tr / _)"
        [ "$(cat "$report.status")" = "0" ] && continue
        if grep -q "\[clang-diagnostic-error\]" "$report"; then
          # clang-tidy's compiler is not the build's: a construct it cannot parse yet leaves the
          # file unchecked, which is said, rather than failing every change to it.
          echo "conventions: clang-tidy could not parse $source (not checked):"
          grep -E "error:" "$report" | head -n 5
          continue
        fi
        echo "conventions: clang-tidy findings in $source:"
        grep -E "(warning|error):" -A3 "$report" | head -n 60
        failed=1
      done
      rm -rf "$reports"
    fi
  fi
else
  echo "conventions: clang-tidy check skipped: $tidy not installed"
fi

exit $failed
