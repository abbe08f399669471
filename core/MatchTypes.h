#pragma once
// The match's enumerations and the piece record shared by the match controller, the pieces,
// the computer opponent and the online match.
#include <cstdint>
#include <string>

#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace bq {

enum class GameState : std::int32_t { Prepare = 0, Playing = 1, Lost = 2, Revive = 3, GameOver = 4, FinishState = 5 };

// Doubles as the player identity: Player1 is the human (one-player), the first player
// (two-player) or the room's master client (online).
enum class PlayerState : std::int32_t { Idle = 0, Player1 = 1, Player2 = 2 };

enum class GameMode : std::int32_t { Idle = 0, OnePlayer = 1, TwoPlayer = 2, Online = 3 };

const char* ToString(GameState state);
const char* ToString(PlayerState state);
const char* ToString(GameMode mode);

// One catalogue entry, or one piece in play (then `item` is the piece itself). A value record:
// lists hold copies.
struct ItemStruct {
  std::string itemName;
  Ref<GameObject> item;
  float mass = 1;                // 0.001 to 1.5: the body's mass when the piece is created
  float GravityScale = 1;        // 0 to 4: the body's gravity scale when the piece is created
  float resignMass = 1;          // 0.001 to 1.5: copied to the piece as its release mass
  float resignGravityScale = 1;  // 0 to 4: copied to the piece as its release gravity scale
  Ref<GameObject> aiPlayer;      // never set by the catalogue
};

}  // namespace bq
