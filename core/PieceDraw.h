#pragma once
// PieceDraw: the order in which the catalogue's pieces come, a stream of its own.
//
// The n-th piece of a match is a pure function of the draw's seed and n, so the piece after the
// one in play is known before it is created (the HUD shows it), nothing else that draws random
// numbers (reward texts, the computer's easy level, jokes) shifts the order, and two devices that
// share a seed and the count of turns begun show and create the same pieces. Main thread only.
#include <cstdint>

namespace bq {

class PieceDraw {
 public:
  PieceDraw() = default;
  PieceDraw(std::uint64_t seed, int catalogueSize) { Reset(seed, catalogueSize); }

  // Starts the order again from its first piece.
  void Reset(std::uint64_t seed, int catalogueSize);

  // The catalogue index of the n-th piece (counted from 0); 0 for an empty catalogue.
  int PieceAt(std::uint64_t n) const;
  // The piece that comes next, without taking it.
  int Peek() const { return PieceAt(taken_); }
  // Takes the next piece.
  int Take() { return PieceAt(taken_++); }

  // How many pieces have been taken; set when the count comes from elsewhere (the other device).
  std::uint64_t Taken() const { return taken_; }
  void SetTaken(std::uint64_t taken) { taken_ = taken; }
  std::uint64_t Seed() const { return seed_; }
  int CatalogueSize() const { return catalogueSize_; }

 private:
  std::uint64_t seed_ = 0;
  int catalogueSize_ = 0;
  std::uint64_t taken_ = 0;
};

// A seed from a text both devices of a room know (the room's name): FNV-1a, the same everywhere.
std::uint64_t PieceDrawSeedOf(const char* text);

}  // namespace bq
