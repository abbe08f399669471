#!/usr/bin/env bash
# Installs the Debian 12 packages the game, the room service and the tests build on.
# Works as root or through sudo; installs only what is missing.
#   --web  also what the browser build needs (tools/web.sh): emscripten, Debian's source package
#          tools, and headless Chromium with a DevTools client for the page's check; a plain
#          desktop build does not pull them.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build dpkg-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libbox2d-dev libenet-dev libmsgpack-cxx-dev nlohmann-json3-dev
  libspdlog-dev libfmt-dev libcli11-dev libfontconfig-dev fonts-dejavu-core
  zlib1g-dev libwebp-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libhiredis-dev redis-server libssl-dev libsystemd-dev libcpp-httplib-dev libboost-dev
  xvfb xauth espeak-ng sox xdg-utils librsvg2-bin
  clang-tidy clang-format
)
web_packages=(
  dpkg-dev emscripten python3
  chromium python3-websocket
)
if [ "${1:-}" = "--web" ]; then
  packages+=("${web_packages[@]}")
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
