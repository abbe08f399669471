#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) and runs every test:
# the conventions on the changed files, the whole suite on the normal build, the Debian
# package's installed game, the web build in headless Chromium, then the thread-sanitizer build
# of the suites that cross threads.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
bash "$top/tools/install-deps.sh"

cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j "$jobs"
# clang-tidy's fault checks and the layout on the C++ files changed since this branch left main
# (on main itself, or in a fresh clone: the last commit's files); tools/check-conventions.sh says how.
bash "$top/tools/check-conventions.sh" --top "$top" --build "$top/build"
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure --timeout 300

# The Debian package, unpacked into a scratch root, runs the installed game from another folder.
bash "$top/tools/package-test.sh"

# The browser build: the same game built to WebAssembly, opened in headless Chromium as a phone.
# A clean build (the libraries from Debian's sources included) takes 11 to 12 minutes with 4
# jobs; build-web/ keeps the libraries, so a rerun only builds the game.
bash "$top/tools/web-test.sh" --jobs "$jobs"

# Suites whose code runs on more than one thread, again under the thread sanitizer.
# tools/thread-suites.txt lists them by their path in the build tree, one a line.
mapfile -t tsan_suites < <(grep -v '^#' "$top/tools/thread-suites.txt" | grep -v '^$')
if [ ${#tsan_suites[@]} -gt 0 ]; then
  cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBINQUAKE_SANITIZE=thread -DBINQUAKE_BUILD_BENCH=OFF >/dev/null
  targets=()
  for suite in "${tsan_suites[@]}"; do targets+=("$(basename "$suite")"); done
  cmake --build "$top/build-tsan" -j "$jobs" --target "${targets[@]}"
  for suite in "${tsan_suites[@]}"; do
    echo "thread sanitizer: $suite"
    (cd "$top/build-tsan" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TSAN_OPTIONS="halt_on_error=1" "./$suite")
  done
fi

# The room service's message decoder under libFuzzer for a short, bounded time, where clang
# is installed (Debian's clang is too large to install for this alone); a crash, a leak or a
# decode that does not encode back fails the run.
if command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DROOMSERVICE_BUILD_FUZZ=ON -DBINQUAKE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$top/build-fuzz" -j "$jobs" --target roomservice_decoder_fuzz
  mkdir -p "$top/build-fuzz/decoder-corpus"
  echo "fuzzing the message decoder for 20 s"
  "$top/build-fuzz/tests/roomservice/roomservice_decoder_fuzz" -max_total_time=20 -timeout=5 -rss_limit_mb=2048 \
    -print_final_stats=1 "$top/build-fuzz/decoder-corpus" 2>"$top/build-fuzz/decoder-fuzz.log" ||
    { tail -n 40 "$top/build-fuzz/decoder-fuzz.log"; exit 1; }
  grep '^stat::number_of_executed_units' "$top/build-fuzz/decoder-fuzz.log" || true
else
  echo "fuzz target skipped: clang++ is not installed"
fi
