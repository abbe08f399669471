#pragma once
// MatchOpponent: the computer as the match controller sees it. The opponent (opponent/)
// implements it; the controller finds it on the opponent's object with
// GetComponent<MatchOpponent>(), and the pause finds every one in the scene, without including
// the opponent.
#include <vector>

#include "core/MatchTypes.h"

namespace bq {

class MatchOpponent {
 public:
  // Takes one turn: the pieces of the current game, the last entry the piece to place.
  virtual void Play(const std::vector<ItemStruct>& itemsInScene) = 0;

 protected:
  ~MatchOpponent() = default;
};

}  // namespace bq
