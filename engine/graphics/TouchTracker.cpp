#include "engine/graphics/TouchTracker.h"

#include <algorithm>
#include <unordered_set>

namespace bq {

TouchTracker::Tracked* TouchTracker::Find(int fingerId) {
  for (Tracked& tracked : tracked_) {
    if (tracked.fingerId == fingerId) return &tracked;
  }
  return nullptr;
}

bool TouchTracker::Mentions(int fingerId) const {
  for (const Tracked& tracked : tracked_) {
    if (tracked.fingerId == fingerId) return true;
  }
  for (const FingerEvent& event : queue_) {
    if (event.fingerId == fingerId) return true;
  }
  return false;
}

void TouchTracker::Advance() {
  // Touches lifted last frame are gone now.
  std::erase_if(tracked_, [](const Tracked& tracked) {
    return tracked.phase == TouchPhase::Ended || tracked.phase == TouchPhase::Canceled;
  });
  for (Tracked& tracked : tracked_) {
    tracked.framePosition = tracked.position;
    tracked.transitioned = false;
  }

  std::vector<FingerEvent> waiting;
  std::unordered_set<int> blocked;  // fingers whose events wait for the next frame
  for (const FingerEvent& event : queue_) {
    if (blocked.contains(event.fingerId)) {
      waiting.push_back(event);
      continue;
    }
    Tracked* tracked = Find(event.fingerId);
    switch (event.action) {
      case FingerAction::Down:
        if (tracked) {
          // Down for a finger that is already down: only its position is news.
          tracked->position = event.position;
        } else {
          tracked_.push_back({event.fingerId, event.position, event.position, TouchPhase::Began, true});
          blocked.insert(event.fingerId);
        }
        break;
      case FingerAction::Move:
        if (tracked) tracked->position = event.position;
        break;
      case FingerAction::Up:
      case FingerAction::Cancel:
        // (A finger that went down this frame is blocked above: it lifts next frame.)
        if (!tracked) break;
        tracked->position = event.position;
        tracked->phase = event.action == FingerAction::Up ? TouchPhase::Ended : TouchPhase::Canceled;
        tracked->transitioned = true;
        blocked.insert(event.fingerId);
        break;
    }
  }
  queue_ = std::move(waiting);

  touches_.clear();
  for (Tracked& tracked : tracked_) {
    if (!tracked.transitioned) {
      tracked.phase = tracked.position == tracked.framePosition ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    Vec2 delta = tracked.phase == TouchPhase::Began ? Vec2{} : tracked.position - tracked.framePosition;
    touches_.push_back({tracked.fingerId, tracked.phase, tracked.position, delta});
  }
}

}  // namespace bq
