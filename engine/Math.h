/*
 * Value types for vectors, colours and boxes, plus the rotation helper that works on them.
 * Arithmetic is done per component, and equality compares floats exactly, so results that differ
 * only by rounding are unequal. Angles are passed in degrees and become radians only inside
 * Rotate.
 */
#pragma once
// Small value types for positions, sizes and colours. World units for the scene, pixels for
// the screen (origin at the bottom-left corner, y up, as the camera converts them).
#include <algorithm>
#include <cmath>

namespace bq {

struct Vec2 {
  float x = 0;
  float y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  // Saves the square root when only comparing: to test for a distance under 5, compare this with
  // 25.
  float SqrMagnitude() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  // (3, 4) gives (0.6, 0.8). A vector of length 1e-5 or less gives zero rather than a division by
  // almost nothing, so callers cannot count on a unit result.
  Vec2 Normalized() const {
    float length = Magnitude();
    return length > 1e-5f ? Vec2{x / length, y / length} : Vec2{};
  }
  static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
};

struct Vec3 {
  float x = 0;
  float y = 0;
  float z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float xValue, float yValue, float zValue = 0) : x(xValue), y(yValue), z(zValue) {}
  // Implicit, so a Vec2 can be passed wherever a Vec3 is expected, and z then becomes 0. Code that
  // must keep an existing depth has to pass z itself.
  constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
};

struct Color {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  // Maps 0..255 to 0..1, so 51 becomes 0.2. Values outside that range are not clamped.
  static constexpr Color Rgb(int red, int green, int blue, int alpha = 255) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
  }
};

// An axis-aligned rectangle: x, y is the bottom-left corner.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  constexpr bool operator==(const Rect&) const = default;
  // All four edges count as inside, so a point on the border shared by two adjacent rectangles is
  // in both.
  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// World-space axis-aligned bounds given by centre and half-extents.
struct Bounds {
  Vec3 center;
  Vec3 extents;
  // Extents reach from the centre to a face, so an extent of 1.5 is a size of 3.
  Vec3 Size() const { return extents * 2.0f; }
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
};

constexpr float PI = 3.14159265358979323846f;
constexpr float DEG_TO_RAD = PI / 180.0f;
constexpr float RAD_TO_DEG = 180.0f / PI;

// Positive angles turn counter-clockwise with y up: (1, 0) by 90 degrees gives (0, 1), up to float
// rounding.
inline Vec2 Rotate(Vec2 v, float degrees) {
  float radians = degrees * DEG_TO_RAD;
  float c = std::cos(radians);
  float s = std::sin(radians);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace bq
