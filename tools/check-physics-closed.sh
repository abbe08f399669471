#!/usr/bin/env bash
# Fails when code outside the physics module reaches behind it: a Box2D header, or a header of
# engine/physics/internal/, included from the game's folders or from the engine's public headers.
# The physics module answers the game's questions through its own types (engine/physics/*.h).
set -uo pipefail
top="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$top" || exit 2

game_folders=(core pieces opponent online presentation services scenes apps/binquake)
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](box2d/|engine/physics/internal/)'

found=$(grep -rnE "$pattern" --include='*.h' --include='*.cpp' "${game_folders[@]}" 2>/dev/null)
# The engine's own sources may use Box2D; its public headers may not (game code includes them).
public=$(grep -rnE "$pattern" --include='*.h' engine 2>/dev/null | grep -v '^engine/physics/internal/')
if [ -n "$found$public" ]; then
  echo "Box2D and engine/physics/internal/ are the physics module's own; use engine/physics/*.h:"
  printf '%s\n' "$found" "$public" | grep -v '^$'
  exit 1
fi
echo "physics closed: no game folder and no public engine header includes Box2D"
