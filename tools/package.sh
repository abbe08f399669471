#!/usr/bin/env bash
# Builds the two programs and the Debian package of an installation (CPack, from the same rules
# as `cmake --install`): build/binquake_<version>_<arch>.deb. Prints the package's path.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${BINQUAKE_BUILD_DIR:-$top/build}"
jobs="${BINQUAKE_JOBS:-4}"

# The package also installs the service's config under /etc; a plain `cmake --install` of this
# build folder afterwards (to any prefix) must not, so the switch is turned off again.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBINQUAKE_SYSTEM_CONFIG=ON >/dev/null
trap 'cmake -S "$top" -B "$build" -DBINQUAKE_SYSTEM_CONFIG=OFF >/dev/null' EXIT
cmake --build "$build" -j "$jobs" --target binquake binquake-roomd man_pages
(cd "$build" && cpack -G DEB >/dev/null)
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
ls "$build"/binquake_"$version"_*.deb
