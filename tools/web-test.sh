#!/usr/bin/env bash
# The browser build's check (part of the test command): builds the page with tools/web.sh, serves
# it on a free port and opens it twice in headless Chromium at a phone's viewport (390 x 844 CSS
# pixels, device pixel ratio 3), as a player coming back. Fails when the page throws, when the
# game has not drawn its frames in time, or when the second visit does not find what the first
# one saved (the start count the game keeps in its settings: 1, then 2), or when a finger's tap
# on the home screen's "Two players" button does not start a two-player game (the analytics
# event the game writes into its data folder). The screenshot (the match just started) is left
# in build-web/phone.png, the page's console in build-web/browser.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"

# Options (--jobs N) go to tools/web.sh.
bash "$root/tools/web.sh" "$@"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 "$root/tools/web-serve.py" --port "$port" --folder "$out" 2>"$out/serve.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -fsS -o /dev/null "http://127.0.0.1:$port/index.html" 2>/dev/null && break
  sleep 0.1
done

# "Two players" on the home screen, in CSS pixels of the 390 x 844 viewport (the 540 x 960 screen
# letterboxed into it), and the folder of the game's own data in the page.
two_players="195,287"
data_folder="/home/web_user/.local/share/binquake"
echo "web: opening the page in headless Chromium (390x844 at 3x)"
/usr/bin/python3 "$root/tools/web-browser.py" "http://127.0.0.1:$port/" --screenshot "$out/phone.png" \
  --wait-frames 120 --timeout 120 --visits 2 --tap "$two_players" --print-folder "$data_folder" \
  >"$out/browser.log" 2>&1 || { tail -n 40 "$out/browser.log"; exit 1; }
grep '^web-browser: visit' "$out/browser.log"
python3 - "$out/browser.log" <<'CHECK'
import json, sys
saved = [json.loads(line[len("settings: "):]) for line in open(sys.argv[1]) if line.startswith("settings: ")]
counts = [(entry or {}).get("app_open_counts") for entry in saved]
if counts != [1, 2]:
    sys.exit(f"web: the start counts the visits found are {counts}, not [1, 2]: the settings were not kept")
print("web: the second visit found the first one's settings")
events = [json.loads(line.rstrip("\n").split(": ", 2)[2]) for line in open(sys.argv[1])
          if line.startswith("file: ") and "/analytics/" in line]
if not any('"name":"start_twoplayer_game"' in content for content in events):
    sys.exit("web: the tap on Two players started no two-player game")
print("web: a tap on Two players started a two-player game")
CHECK
