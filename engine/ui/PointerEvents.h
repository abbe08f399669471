#pragma once
// PointerEvents: pointer-down and pointer-up entries on an object.
//   - On a UI object (one with a RectTransform) it takes the pointer events that land on its
//     element (or on a child element without a handler of its own).
//   - On a world object with a SpriteRenderer it takes the pointer events over the sprite's
//     bounds, as seen through the main camera, when no UI element is hit first; the top-most
//     such sprite (sorting layer, order, creation) wins. Draggable scene objects use this.
// The pointer-up entries run for the pointer that went down on this object, wherever it is
// released. Entries run in the order added. A clone copies the entries as they are: callbacks
// still call whatever they captured, so a component that clones should add its own entries.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/PointerHandler.h"

namespace bq {

enum class PointerEntryType { PointerDown, PointerUp };

class PointerEvents : public ComponentOf<PointerEvents>, public PointerHandler {
 public:
  struct Entry {
    PointerEntryType type;
    std::function<void()> callback;
  };

  void AddPointerDown(std::function<void()> callback);
  void AddPointerUp(std::function<void()> callback);
  const std::vector<Entry>& entries() const { return entries_; }

  void OnPointerDown(const PointerEventData& event) override;
  void OnPointerUp(const PointerEventData& event) override;

 private:
  void Run(PointerEntryType type);
  std::vector<Entry> entries_;
};

}  // namespace bq
