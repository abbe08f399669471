#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root (dpkg -x) and runs what it installed
# from another folder: both programs' --version, and the game headless through a short script,
# which must reach the home screen with its data found beside the installed program.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
package="$(bash "$top/tools/package.sh" | tail -n 1)"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg -x "$package" "$root"
version="$(dpkg-deb -f "$package" Version)"
fail() { echo "package test: $*" >&2; exit 1; }

dpkg-deb -f "$package" Depends | grep -q "libsdl2" || fail "Depends names no SDL library: $(dpkg-deb -f "$package" Depends)"
dpkg-deb -f "$package" Depends | grep -q "fonts-dejavu-core" || fail "Depends lacks the fonts"
for file in usr/bin/binquake usr/bin/binquake-roomd usr/share/binquake/pieces.json \
    usr/share/applications/org.binquake.Binquake.desktop usr/share/metainfo/org.binquake.Binquake.metainfo.xml \
    usr/share/icons/hicolor/256x256/apps/org.binquake.Binquake.png usr/share/man/man6/binquake.6.gz \
    usr/share/man/man1/binquake-roomd.1.gz usr/share/doc/binquake/copyright; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
for program in binquake binquake-roomd; do
  for folder in "$top/scenes" "$top/build"; do
    if grep -q -a -F "$folder" "$root/usr/bin/$program"; then fail "the installed $program names the build machine's $folder"; fi
  done
done

[ "$("$root/usr/bin/binquake" --version)" = "binquake $version" ] || fail "binquake --version"
[ "$("$root/usr/bin/binquake-roomd" --version)" = "binquake-roomd $version" ] || fail "binquake-roomd --version"

cat > "$root/script.json" <<'JSON'
[{"t": 0.5, "press": "PrepareGame2PlayerMode"}, {"t": 1.0, "dump": "installed"}, {"t": 1.1, "quit": true}]
JSON
output="$(cd / && env -u BINQUAKE_DATA_DIR SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$root/usr/bin/binquake" \
  --headless --seed 3 --script "$root/script.json" --settings-dir "$root/settings" --data-dir "$root/data" \
  --cache-dir "$root/cache" --log-file "$root/log.txt" 2>"$root/stderr.txt")" || fail "the installed game failed: $(tail -n 5 "$root/log.txt")"
echo "$output" | grep -q '"dump":"installed"' || fail "the installed game wrote no dump"
echo "$output" | grep -q '"gameMode":' || fail "the installed game did not start a match: $output"
echo "package test: $package installs and runs"
