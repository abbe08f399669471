#include "core/PieceDraw.h"

namespace bq {
namespace {

// SplitMix64's finaliser: every bit of the input moves about half the output bits, so
// neighbouring counts give unrelated pieces.
std::uint64_t Mix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ull;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
  return value ^ (value >> 31);
}

}  // namespace

void PieceDraw::Reset(std::uint64_t seed, int catalogueSize) {
  seed_ = seed;
  catalogueSize_ = catalogueSize;
  taken_ = 0;
}

int PieceDraw::PieceAt(std::uint64_t n) const {
  if (catalogueSize_ <= 0) return 0;
  // Two rounds keyed by the seed; the remainder's bias for a catalogue of a few dozen pieces is
  // below 1e-17 and not worth a rejection loop (which a pure function of n could not have anyway).
  std::uint64_t draw = Mix(Mix(seed_) ^ Mix(n + 0x632be59bd9b4e019ull));
  return static_cast<int>(draw % static_cast<std::uint64_t>(catalogueSize_));
}

std::uint64_t PieceDrawSeedOf(const char* text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char* c = text; c && *c; ++c) {
    hash ^= static_cast<unsigned char>(*c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace bq
