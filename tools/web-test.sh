#!/usr/bin/env bash
# The browser build's check (part of the test command): builds the page with tools/web.sh and
# opens it in headless Chromium at a phone's viewport (390 x 844 CSS pixels, device pixel ratio
# 3), three times in one browser profile, as a player coming back: twice served, then once with
# the server stopped, as a phone without a network. It fails when
# - the page throws, or the game has not drawn its frames in time (offline: the service worker's
#   cache did not start it);
# - a visit does not find what the visits before it saved (the start count the game keeps in its
#   settings: 1, 2, 3);
# - a finger's taps (the rating dialog away, then the home screen's "Two players" button) do not
#   start a two-player game (the analytics event the game writes into its data folder), or do
#   not start the sound (the browser allows it only after a gesture, as a phone's does);
# - the first piece does not follow a finger's drag, turn with a second finger's twist and, let
#   go, fall into the bin (tests/web/drag-twist-drop.json, checked on the game's state dumps),
#   or turns by another angle than the desktop gives the same twist;
# - a two-player match played by touch on a fresh page (tests/web/two-player-match.json: drag,
#   twist, let go, a tap to hand the turn over) does not reach its game over with the scores of
#   the piece that spilled;
# - the page (WebSocket) and a desktop game (ENet) do not meet in one room of a real
#   binquake-roomd with its WebSocket door and play to a game over with the same scores on both.
# The touch scripts are written by tests/web/make-touch-scripts.py. The screenshots (the piece in
# the bin; the match's game-over screen) are left in build-web/phone.png and match.png, the
# page's console in build-web/browser.log and browser-match.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"

# Options (--jobs N) go to tools/web.sh.
bash "$root/tools/web.sh" "$@"

# In CSS pixels of the 390 x 844 viewport (the 540 x 960 screen letterboxed into it): the rating
# dialog's "Not now" (the game asks for a rating at its third start), then "Two players" on the
# home screen. And the folder of the game's own data in the page.
not_now="195,495"
two_players="195,338"
data_folder="/home/web_user/.local/share/binquake"
echo "web: opening the page in headless Chromium (390x844 at 3x), the last time offline"
/usr/bin/python3 "$root/tools/web-browser.py" --serve "$out" --visits 2 --offline-visit \
  --screenshot "$out/phone.png" --wait-frames 120 --timeout 150 --tap "$not_now" --tap "$two_players" --print-folder "$data_folder" \
  --touch-script "$root/tests/web/drag-twist-drop.json" \
  >"$out/browser.log" 2>&1 || { tail -n 40 "$out/browser.log"; exit 1; }
grep '^web-browser: visit' "$out/browser.log"
python3 - "$out/browser.log" <<'CHECK'
import json, math, sys
lines = open(sys.argv[1]).read().splitlines()
saved = [json.loads(line[len("settings: "):]) for line in lines if line.startswith("settings: ")]
counts = [(entry or {}).get("app_open_counts") for entry in saved]
if counts != [1, 2, 3]:
    sys.exit(f"web: the start counts the visits found are {counts}, not [1, 2, 3]: the settings were not kept")
print("web: each visit found the settings of the ones before it")
events = [json.loads(line.split(": ", 2)[2]) for line in lines if line.startswith("file: ") and "/analytics/" in line]
if not any('"name":"start_twoplayer_game"' in content for content in events):
    sys.exit("web: the tap on Two players started no two-player game")
print("web: a tap on Two players started a two-player game")

audio = [line.split()[1] for line in lines if line.startswith("audio: ")]
if audio != ["suspended", "running"]:
    sys.exit(f"web: the sound was {audio} before and after the taps, not suspended and then running")
print("web: the sound started with the first taps")

dumps = {}
for line in lines:
    if line.startswith("dump: "):
        state = json.loads(line[len("dump: "):])
        dumps[state["dump"]] = state
def piece(label):
    items = [item for item in dumps[label]["itemsInScene"] if item["alive"]]
    if len(items) != 1:
        sys.exit(f"web: at '{label}' the pile holds {len(items)} pieces, not the one being placed")
    return items[0]
if sorted(dumps) != ["dragged", "dropped", "start", "twisted"]:
    sys.exit(f"web: the touch script's dumps are {sorted(dumps)}")
if dumps["start"]["gameState"] != "Playing" or dumps["start"]["gameMode"] != "TwoPlayer":
    sys.exit(f"web: no two-player match under the fingers: {dumps['start']['gameState']} {dumps['start']['gameMode']}")
start, dragged, twisted, dropped = (piece(label) for label in ("start", "dragged", "twisted", "dropped"))
moved = ((dragged["x"] - start["x"]) ** 2 + (dragged["y"] - start["y"]) ** 2) ** 0.5
if moved < 0.2:
    sys.exit(f"web: the dragged piece moved {moved:.2f} m, it did not follow the finger")
# A finger twist of t degrees turns the piece by t * pi / 2 on every device, whatever its frame
# rate (a slow page runs several physics steps a frame): the script's 60 degrees are 94.
turned = abs(twisted["angle"] - dragged["angle"])
if abs(turned - 60 * math.pi / 2) > 12:
    sys.exit(f"web: the 60 degree two-finger twist turned the piece by {turned:.0f} degrees, not 94")
if not dropped["y"] < twisted["y"] - 1:
    sys.exit(f"web: let go at y {twisted['y']:.2f}, the piece is at y {dropped['y']:.2f}: it did not fall")
print(f"web: the piece followed the drag ({moved:.2f} m), turned {turned:.0f} degrees with two fingers and fell")
CHECK

# A whole two-player match by touch on a fresh page: three turns, each handed over by a tap,
# the third piece let go beside the bin, and the game over with Player2 one point up.
echo "web: a two-player match by touch to its game over"
/usr/bin/python3 "$root/tools/web-browser.py" --serve "$out" --screenshot "$out/match.png" --wait-frames 60 \
  --timeout 240 --tap "$two_players" --touch-script "$root/tests/web/two-player-match.json" \
  >"$out/browser-match.log" 2>&1 || { tail -n 40 "$out/browser-match.log"; exit 1; }
python3 - "$out/browser-match.log" <<'CHECK'
import json, sys
dumps = {}
for line in open(sys.argv[1]).read().splitlines():
    if line.startswith("dump: "):
        state = json.loads(line[len("dump: "):])
        dumps[state["dump"]] = state
def alive(label):
    return [item for item in dumps[label]["itemsInScene"] if item["alive"]]
for label, player in (("turn1-rests", "Player1"), ("turn2-rests", "Player2")):
    state = dumps[label]
    if state["gameState"] != "Playing" or state["currentPlayer"] != player:
        sys.exit(f"web: at {label} the game is {state['gameState']} with {state['currentPlayer']} on turn")
    if not all(item["y"] < 0 for item in alive(label)):
        sys.exit(f"web: at {label} not every piece lies in the bin: {alive(label)}")
if [len(alive(label)) for label in ("turn1-rests", "turn2-rests")] != [1, 2]:
    sys.exit("web: the first two turns did not leave one and then two pieces in the bin")
over = dumps["final"]
if over["gameState"] != "GameOver" or (over["player1Score"], over["player2Score"]) != (0, 1):
    sys.exit(f"web: the match ended {over['gameState']} {over['player1Score']}:{over['player2Score']}, not 0:1")
if not over["screens"].get("twoPlayerGameOverScreen"):
    sys.exit("web: the two-player game-over screen is not shown")
print(f"web: two turns into the bin, the third spilled: game over, {over['player1Score']}:{over['player2Score']}")
CHECK

# Online from the browser, end to end: the native build's binquake-roomd with its WebSocket door,
# the page (WebSocket) and a desktop headless game (ENet) in one room, played to a game over with
# the same scores on both (tools/web-online-test.py; its logs in build-web/online/).
for program in "$root/build/apps/binquake-roomd/binquake-roomd" "$root/build/apps/binquake/binquake"; do
  [ -x "$program" ] || { echo "web: no $program: build the native tree first (tools/test.sh does)"; exit 1; }
done
echo "web: the browser and a desktop game meet online through binquake-roomd's WebSocket door"
rm -rf "$out/online"
/usr/bin/python3 "$root/tools/web-online-test.py" --page "$out" --work "$out/online" \
  --roomd "$root/build/apps/binquake-roomd/binquake-roomd" --game "$root/build/apps/binquake/binquake"
