#pragma once
// The computer's candidate grid over the bin, walked in its order of preference: lowest row
// first, then from left to right. The walk is done in single precision on purpose: each row then
// holds 18 points (x = -0.85, -0.75, ..., +0.75, +0.85; the 17th step of 0.1 lands a hair above
// +0.85, so +0.85 is tested and the row ends), rows lie 0.1 apart from y = -1.24, and the
// 5000 points make 277 full rows and 14 points of row 278 (y about 26.46).
namespace bq {

class PlacementGrid {
 public:
  static constexpr float X_RANGE = 0.85f;      // the grid spans x from -X_RANGE to +X_RANGE
  static constexpr float Y_RANGE = 1.24f;      // the lowest row lies at y = -Y_RANGE
  static constexpr float STEP = 0.1f;          // between points of a row and between rows
  static constexpr int MAX_CANDIDATES = 5000;  // points tested at most

  PlacementGrid() = default;
  PlacementGrid(float xRange, float yRange) : xRange_(xRange), x_(-xRange), y_(-yRange) {}

  float x() const { return x_; }
  float y() const { return y_; }
  // To the next point: along the row while x < +xRange, else to the start of the next row.
  void Advance() {
    if (x_ < xRange_) {
      x_ = x_ + STEP;
    } else {
      x_ = -xRange_;
      y_ = y_ + STEP;
    }
  }

 private:
  float xRange_ = X_RANGE;
  float x_ = -X_RANGE;
  float y_ = -Y_RANGE;
};

}  // namespace bq
