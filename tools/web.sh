#!/usr/bin/env bash
# Builds the game for the browser with Debian's emscripten into build-web/ (index.html, index.js,
# index.wasm, index.data, index.worker.js) and, with --serve, serves it on http://127.0.0.1:8080/.
#
#   bash tools/web.sh [--serve] [--port N] [--jobs N]
#
# Debian's emscripten keeps its library cache frozen and fetches no ports, so the script copies
# the cache to build-web/emcache (writable, for the library variants the game links) and builds
# the libraries the game needs from Debian's source packages (packaging/web/sources.list, read
# with an apt state of its own under build-web/apt) into build-web/prefix. Each library is built
# once: a stamp in build-web/prefix/stamps says it is there; delete the stamp to build it again.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
serve=0
port=8080
jobs=4
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --port) port="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

bash "$root/tools/install-deps.sh" --web

prefix="$out/prefix"
sources="$out/src"
stamps="$prefix/stamps"
mkdir -p "$prefix" "$sources" "$stamps"

# A writable copy of emscripten's cache: the frozen one cannot take the variants built on demand.
export EM_CACHE="$out/emcache"
export EM_FROZEN_CACHE=""
if [ ! -f "$EM_CACHE/.copied" ]; then
  rm -rf "$EM_CACHE"
  cp -a /usr/share/emscripten/cache "$EM_CACHE"
  rm -f "$EM_CACHE/cache.lock"
  touch "$EM_CACHE/.copied"
fi
# Debian's emscripten runs its JavaScript tools with node and finds their modules (acorn) among
# Debian's node packages.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# emcmake hands this to pkg-config, which then finds the libraries built here.
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"

# Everything that goes into one program with threads must be compiled for shared memory.
web_flags="-pthread -O2"
web_cxx_flags="$web_flags -fexceptions"

apt_state="$out/apt"
apt_web=(apt-get -q
  -o "Dir::Etc::SourceList=$root/packaging/web/sources.list"
  -o "Dir::Etc::SourceParts=$apt_state/sources.list.d"
  -o "Dir::State::Lists=$apt_state/lists"
  -o "Dir::Cache=$apt_state/cache"
  -o "APT::Sandbox::User=root")

# The package lists of packaging/web/sources.list, read once.
apt_ready() {
  [ -f "$apt_state/updated" ] && return 0
  mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/sources.list.d"
  "${apt_web[@]}" update >&2
  touch "$apt_state/updated"
}

# The source package's unpacked folder (fetched on first use): fetch_source NAME[=VERSION].
fetch_source() {
  local package="$1" name="${1%%=*}"
  local folder
  folder="$(find "$sources" -maxdepth 1 -type d -name "${name}-[0-9]*" | head -n 1)"
  if [ -z "$folder" ]; then
    apt_ready
    (cd "$sources" && "${apt_web[@]}" source --only-source "$package" >&2)
    folder="$(find "$sources" -maxdepth 1 -type d -name "${name}-[0-9]*" | head -n 1)"
  fi
  echo "$folder"
}

# cmake_library STAMP PACKAGE[=VERSION] [CMAKE OPTIONS...]: configure, build, install into the prefix.
cmake_library() {
  local stamp="$1" package="$2"
  shift 2
  [ -f "$stamps/$stamp" ] && return 0
  local folder
  folder="$(fetch_source "$package")"
  echo "web.sh: building $stamp from $(basename "$folder")"
  local build="$out/lib-build/$stamp"
  rm -rf "$build" && mkdir -p "$out/lib-build"
  emcmake cmake -S "$folder" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$web_flags" \
    -DCMAKE_CXX_FLAGS="$web_cxx_flags" \
    -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF \
    "$@" >"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; exit 1; }
  cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; exit 1; }
  touch "$stamps/$stamp"
}

# The versions in the main suite: the security suite's pool lacks some of its own files.
# zlib's CMake file wants a Windows resource Debian's source leaves out: its own configure script
# builds the static library alone.
if [ ! -f "$stamps/zlib" ]; then
  folder="$(fetch_source "zlib=1:1.2.13.dfsg-1")"
  echo "web.sh: building zlib from $(basename "$folder")"
  build="$out/lib-build/zlib"
  rm -rf "$build" && mkdir -p "$build"
  (cd "$build" && CFLAGS="$web_flags" emconfigure "$folder/configure" --static --prefix="$prefix" &&
    emmake make -j "$jobs" install) >"$build.log" 2>&1 || { tail -n 40 "$build.log" >&2; exit 1; }
  touch "$stamps/zlib"
fi
cmake_library png "libpng1.6=1.6.39-2+deb12u5" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
cmake_library freetype freetype -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
cmake_library harfbuzz harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_HAVE_GLIB=OFF \
  -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
cmake_library sdl2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON
cmake_library sdl2-ttf libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
cmake_library sdl2-image libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SHARED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
  -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
# The game's sounds are Ogg Vorbis: SDL_mixer's own stb_vorbis decodes them.
cmake_library sdl2-mixer libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF
cmake_library box2d box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
cmake_library fmt fmtlib -DFMT_TEST=OFF -DFMT_DOC=OFF
# The engine's log; compiled against the fmt above, as Debian builds it.
cmake_library spdlog spdlog -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
  -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_INSTALL=ON -Dfmt_DIR="$prefix/lib/cmake/fmt"
cmake_library nlohmann-json nlohmann-json3 -DJSON_BuildTests=OFF
cmake_library cli11 cli11 -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF
# msgpack-cxx is headers only; its source tarball is missing from the archive's pool, so its
# Debian package (the same headers and CMake files, nothing compiled) is unpacked into the prefix.
if [ ! -f "$stamps/msgpack-cxx" ]; then
  apt_ready
  unpacked="$out/lib-build/msgpack-cxx"
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  (cd "$unpacked" && "${apt_web[@]}" download libmsgpack-cxx-dev >&2)
  dpkg-deb -x "$unpacked"/libmsgpack-cxx-dev_*.deb "$unpacked/root"
  cp -a "$unpacked/root/usr/include/." "$prefix/include/"
  # Its CMake files find the headers four folders up, as installed.
  cp -a "$unpacked/root/usr/lib" "$prefix/"
  touch "$stamps/msgpack-cxx"
fi

# The game itself, with the same CMake files as the desktop; the page goes to build-web/.
emcmake cmake -S "$root" -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBINQUAKE_WEB_PREFIX="$prefix" -DBINQUAKE_WEB_OUTPUT_DIR="$out" >"$out/game-configure.log" 2>&1 ||
  { tail -n 40 "$out/game-configure.log" >&2; exit 1; }
cmake --build "$out/game" -j "$jobs"
echo "web.sh: the page is in $out (index.html, index.js, index.wasm, index.data)"

if [ "$serve" -eq 1 ]; then
  echo "web.sh: serving http://127.0.0.1:$port/ (Ctrl-C ends it)"
  exec python3 "$root/tools/web-serve.py" --port "$port" --folder "$out"
fi
