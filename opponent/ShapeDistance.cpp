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

float SegmentDistance(b2Vec2 point, b2Vec2 from, b2Vec2 to) {
  b2Vec2 edge = to - from;
  float lengthSquared = b2Dot(edge, edge);
  float t = lengthSquared > 0 ? std::clamp(b2Dot(point - from, edge) / lengthSquared, 0.0f, 1.0f) : 0.0f;
  b2Vec2 closest = from + t * edge;
  return b2Distance(point, closest);
}

// Distance to a convex polygon's core in its own frame; 0 inside.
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
    best = std::min(best, SegmentDistance(local, polygon.m_vertices[index], polygon.m_vertices[next]));
  }
  return best;
}

}  // namespace

float DistanceToShapeCore(b2Vec2 point, const b2Shape& shape, int childIndex, const b2Transform& transform) {
  b2Vec2 local = b2MulT(transform, point);
  float core = 0;
  switch (shape.GetType()) {
    case b2Shape::e_circle: {
      const auto& circle = static_cast<const b2CircleShape&>(shape);
      core = b2Distance(local, circle.m_p);
      break;
    }
    case b2Shape::e_polygon:
      core = PolygonCoreDistance(local, static_cast<const b2PolygonShape&>(shape));
      break;
    case b2Shape::e_edge: {
      const auto& edge = static_cast<const b2EdgeShape&>(shape);
      core = SegmentDistance(local, edge.m_vertex1, edge.m_vertex2);
      break;
    }
    case b2Shape::e_chain: {
      b2EdgeShape edge;
      static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, childIndex);
      core = SegmentDistance(local, edge.m_vertex1, edge.m_vertex2);
      break;
    }
    default:
      return 0;
  }
  return core;
}

}  // namespace bq
