/*
 * Measures how far a world point lies from a Box2D shape's core and sorts that distance against an
 * inner and an outer limit. Both entry points first carry the point into the shape's own frame,
 * then branch on the shape type. Circles, edges and chain children get their exact distance
 * classified, while polygons go through a cheaper edge-line test that falls back to the exact
 * distance near corners. Nothing is kept between calls.
 */
#include "opponent/ShapeDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

namespace bq {
namespace {

// `along` is the projection scaled by the squared length, so the end checks need no division. From
// (0,0) to (4,0) with point (1,3), along is 4 of 16, cross is -12, and 144 / 16 gives 9. A
// zero-length segment has along 0 and returns before the division.
float SegmentDistanceSquared(b2Vec2 point, b2Vec2 from, b2Vec2 to) {
  b2Vec2 edge = to - from;
  b2Vec2 offset = point - from;
  float along = b2Dot(offset, edge);
  if (along <= 0) return b2Dot(offset, offset);
  float lengthSquared = b2Dot(edge, edge);
  if (along >= lengthSquared) return b2DistanceSquared(point, to);
  float cross = b2Cross(offset, edge);
  return cross * cross / lengthSquared;
}

// A point on an edge line counts as inside. Outside, squared distances are compared so that one
// root is enough.
float PolygonCoreDistance(b2Vec2 local, const b2PolygonShape& polygon) {
  bool inside = true;
  for (int index = 0; index < polygon.m_count; ++index) {
    if (b2Dot(polygon.m_normals[index], local - polygon.m_vertices[index]) > 0) {
      inside = false;
      break;
    }
  }
  if (inside) return 0;
  float best = std::numeric_limits<float>::max();
  for (int index = 0; index < polygon.m_count; ++index) {
    int next = index + 1 < polygon.m_count ? index + 1 : 0;
    best = std::min(best, SegmentDistanceSquared(local, polygon.m_vertices[index], polygon.m_vertices[next]));
  }
  return std::sqrt(best);
}

// A distance equal to either limit is Between.
ShapeReach Classify(float distance, float inner, float outer) {
  if (distance < inner) return ShapeReach::Within;
  if (distance > outer) return ShapeReach::Beyond;
  return ShapeReach::Between;
}

// The largest signed distance of the point from the polygon's edge lines is a lower bound of its
// distance to a convex polygon (and not above 0 inside it): most shapes are settled by it alone.
ShapeReach ClassifyPolygon(b2Vec2 local, const b2PolygonShape& polygon, float inner, float outer) {
  float largest = -std::numeric_limits<float>::max();
  int largestEdge = 0;
  for (int index = 0; index < polygon.m_count; ++index) {
    float separation = b2Dot(polygon.m_normals[index], local - polygon.m_vertices[index]);
    if (separation > outer) return ShapeReach::Beyond;
    if (separation > largest) {
      largest = separation;
      largestEdge = index;
    }
  }
  if (largest <= 0) return inner > 0 ? ShapeReach::Within : ShapeReach::Between;
  // The true distance is at least `largest`, so Within is ruled out. Off a corner it may even
  // exceed `outer`, yet the answer stays Between.
  if (largest >= inner) return ShapeReach::Between;
  // Outside, with the point in front of that edge's segment: the edge holds the nearest point.
  b2Vec2 from = polygon.m_vertices[largestEdge];
  b2Vec2 to = polygon.m_vertices[largestEdge + 1 < polygon.m_count ? largestEdge + 1 : 0];
  float along = b2Dot(local - from, to - from);
  if (along >= 0 && along <= b2Dot(to - from, to - from)) return ShapeReach::Within;
  // Past the edge's end a corner is nearer. For a square of half-size 1 and point (1.3, 1.4),
  // `largest` is 0.4 but the distance is 0.5, so an `inner` of 0.45 must not give Within.
  return Classify(PolygonCoreDistance(local, polygon), inner, outer);
}

float SegmentDistance(b2Vec2 point, b2Vec2 from, b2Vec2 to) { return std::sqrt(SegmentDistanceSquared(point, from, to)); }

}  // namespace

ShapeReach ClassifyShapeCore(b2Vec2 point, const b2Shape& shape, int childIndex, const b2Transform& transform,
                             float inner, float outer) {
  b2Vec2 local = b2MulT(transform, point);
  switch (shape.GetType()) {
    case b2Shape::e_circle:
      return Classify(b2Distance(local, static_cast<const b2CircleShape&>(shape).m_p), inner, outer);
    case b2Shape::e_polygon:
      return ClassifyPolygon(local, static_cast<const b2PolygonShape&>(shape), inner, outer);
    case b2Shape::e_edge:
    case b2Shape::e_chain:
      // Pass the world point here, since the callee applies the inverse transform itself.
      return Classify(DistanceToShapeCore(point, shape, childIndex, transform), inner, outer);
    default:
      return ShapeReach::Between;
  }
}

float DistanceToShapeCore(b2Vec2 point, const b2Shape& shape, int childIndex, const b2Transform& transform) {
  b2Vec2 local = b2MulT(transform, point);
  switch (shape.GetType()) {
    case b2Shape::e_circle:
      return b2Distance(local, static_cast<const b2CircleShape&>(shape).m_p);
    case b2Shape::e_polygon:
      return PolygonCoreDistance(local, static_cast<const b2PolygonShape&>(shape));
    case b2Shape::e_edge: {
      const auto& edge = static_cast<const b2EdgeShape&>(shape);
      return SegmentDistance(local, edge.m_vertex1, edge.m_vertex2);
    }
    case b2Shape::e_chain: {
      b2EdgeShape edge;
      static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, childIndex);
      return SegmentDistance(local, edge.m_vertex1, edge.m_vertex2);
    }
    default:
      return 0;
  }
}

}  // namespace bq
