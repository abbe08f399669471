#pragma once
// MatchPiece: what the match controller asks of a piece it has created. The piece component
// (pieces/) implements it, and the controller finds it on the piece's object with
// GetComponent<MatchPiece>() without including the pieces.

namespace bq {

class MatchPiece {
 public:
  // The gravity scale and mass the piece takes once it is let go.
  virtual void SetReleaseValues(float gravityScale, float mass) = 0;
  // The piece has fallen out of the bin: it entered the loss zone, or it left the screen (a
  // fling past every zone). During play the player on turn loses; a networked piece lets its
  // owner's device decide.
  virtual void FellOutOfBin() = 0;
  // The piece has been let go (by its player, by the computer or by the turn clock): physics
  // moves it from now on.
  virtual bool IsLetGo() const = 0;
  // The turn clock ran out: the piece is let go where it is, as it hangs or as a finger holds it,
  // without the throw of a moving finger. A piece let go already stays as it is.
  virtual void DropWhereItIs() = 0;

 protected:
  ~MatchPiece() = default;
};

}  // namespace bq
