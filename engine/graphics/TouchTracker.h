#pragma once
// The touch list's bookkeeping, shared by every input source: finger events go into a queue,
// and Advance (once per frame) turns them into this frame's touches with exactly one phase
// each (see Input.h for the rules). Free of SDL so it can be tested on its own.
#include <vector>

#include "engine/Math.h"
#include "engine/graphics/Input.h"

namespace bq {

enum class FingerAction { Down, Move, Up, Cancel };

struct FingerEvent {
  int fingerId = 0;
  FingerAction action = FingerAction::Move;
  Vec2 position;
};

class TouchTracker {
 public:
  void Queue(FingerEvent event) { queue_.push_back(event); }
  // Applies the queued events, at most one transition (down or up) per finger; a finger's
  // later events wait for the next frame, in their order.
  void Advance();
  const std::vector<Touch>& touches() const { return touches_; }
  // The id is listed this frame or named by a queued event.
  bool Mentions(int fingerId) const;

 private:
  struct Tracked {
    int fingerId;
    Vec2 position;
    Vec2 framePosition;  // position at the end of the previous frame
    TouchPhase phase;
    bool transitioned;  // went down or up this frame
  };
  Tracked* Find(int fingerId);

  std::vector<Tracked> tracked_;
  std::vector<FingerEvent> queue_;
  std::vector<Touch> touches_;
};

}  // namespace bq
