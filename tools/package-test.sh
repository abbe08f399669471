#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root (dpkg -x) and runs what it installed
# from another folder: both programs' --version, the game headless through a short script,
# which must reach the home screen with its data found beside the installed program, and the
# room service with its installed config; its systemd unit goes through `systemd-analyze verify`
# where that is available.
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
dpkg-deb -f "$package" Depends | grep -q "libcpp-httplib" || fail "Depends lacks cpp-httplib"
dpkg-deb -f "$package" Depends | grep -q "libsystemd0" || fail "Depends lacks libsystemd0"
dpkg-deb -I "$package" conffiles | grep -qx "/etc/binquake/binquake-roomd.conf" || fail "the service config is no conffile"
for file in usr/bin/binquake usr/bin/binquake-roomd usr/share/binquake/pieces.json \
    usr/share/applications/org.binquake.Binquake.desktop usr/share/metainfo/org.binquake.Binquake.metainfo.xml \
    usr/share/icons/hicolor/256x256/apps/org.binquake.Binquake.png usr/share/man/man6/binquake.6.gz \
    usr/share/man/man1/binquake-roomd.1.gz usr/share/doc/binquake/copyright \
    usr/lib/systemd/system/binquake-roomd.service etc/binquake/binquake-roomd.conf \
    usr/share/doc/binquake/examples/binquake-roomd.conf; do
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
# The room service: the unit runs the installed program with the installed config.
unit="$root/usr/lib/systemd/system/binquake-roomd.service"
grep -qx "ExecStart=/usr/bin/binquake-roomd --config /etc/binquake/binquake-roomd.conf" "$unit" \
  || fail "the unit's ExecStart: $(grep ExecStart= "$unit")"
if command -v systemd-analyze >/dev/null; then
  # verify checks that ExecStart names a program: the unpacked one stands in for /usr/bin's.
  mkdir -p "$root/verify"
  sed "s|/usr/bin/binquake-roomd|$root/usr/bin/binquake-roomd|" "$unit" > "$root/verify/binquake-roomd.service"
  (cd "$root/verify" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no ./binquake-roomd.service) \
    > "$root/verify.txt" 2>&1 || fail "systemd-analyze verify: $(cat "$root/verify.txt")"
  if grep -v "^$" "$root/verify.txt" | grep -q .; then fail "systemd-analyze verify warns: $(cat "$root/verify.txt")"; fi
  # The hardening holds: systemd rates the unit's exposure at most 2.0 of 10 (it is 1.4).
  (cd "$root/verify" && systemd-analyze security --offline=yes --threshold=20 ./binquake-roomd.service) \
    > "$root/security.txt" 2>&1 || fail "the unit's exposure: $(tail -n 1 "$root/security.txt")"
fi
# The installed config as it is, with the ports made free for this run.
"$root/usr/bin/binquake-roomd" --config "$root/etc/binquake/binquake-roomd.conf" --bind 127.0.0.1 --port 0 \
  --internal-port-base 0 --listeners 1 --metrics-port 0 --port-file "$root/roomd.port" --drain-timeout-s 0 \
  2>"$root/roomd.txt" &
roomd=$!
for _ in $(seq 100); do [ -s "$root/roomd.port" ] && break; sleep 0.05; done
[ -s "$root/roomd.port" ] || fail "the installed room service did not start: $(cat "$root/roomd.txt")"
kill -TERM "$roomd"
wait "$roomd" || fail "the installed room service ended with status $?"
grep -q "binquake-roomd stopped: SIGTERM" "$root/roomd.txt" || fail "the room service's log: $(cat "$root/roomd.txt")"
status=0
"$root/usr/bin/binquake-roomd" --log-level loud 2>"$root/usage.txt" || status=$?
[ "$status" = 2 ] || fail "a bad log level ended with status $status"
# The service's operator tests (config file, usage errors, SIGHUP, the SIGTERM drain, systemd's
# notices, /metrics under a small load) against the installed program.
build="${BINQUAKE_BUILD_DIR:-$top/build}"
cmake --build "$build" -j "${BINQUAKE_JOBS:-4}" --target roomservice_operator_test >/dev/null
BINQUAKE_TEST_ROOMD="$root/usr/bin/binquake-roomd" "$build/tests/roomservice/roomservice_operator_test" \
  > "$root/operator-tests.txt" 2>&1 || fail "the operator tests against the installed service: $(tail -n 30 "$root/operator-tests.txt")"
echo "package test: $package installs and runs"
