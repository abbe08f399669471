#pragma once
// PieceReports: what a piece tells the match and asks of it. The match controller implements it
// and registers under it at Awake; a piece takes it at its own Awake (Product, SelfDestroyer) and
// holds it by Ref, so pieces/ never includes the controller. A piece made before its match (a
// small test world) takes it at its first report instead.
#include "core/MatchTypes.h"

namespace bq {

class GameObject;

class PieceReports {
 public:
  // The kind of match the piece is played in.
  virtual GameMode PieceGameMode() const = 0;
  // Whether pieces' reports count: false in the computer's trial runs, whose pieces decide nothing.
  virtual bool HearsPieces() const = 0;
  // A game is under way (a fall-out loses it; a piece at rest is praised).
  virtual bool IsGamePlaying() const = 0;
  // The piece's first contact: it is placed.
  virtual void PiecePlaced(GameObject& piece) = 0;
  // A piece fell out of the bin during play: the player on turn loses the game.
  virtual void PieceFellOut() = 0;
  // The player's finger moves the piece not yet released (the match's touch control is on).
  virtual bool IsTochControlActive() const = 0;

 protected:
  ~PieceReports() = default;
};

}  // namespace bq
