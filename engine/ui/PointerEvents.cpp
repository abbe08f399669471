#include "engine/ui/PointerEvents.h"

namespace bq {

void PointerEvents::AddPointerDown(std::function<void()> callback) {
  entries_.push_back({PointerEntryType::PointerDown, std::move(callback)});
}

void PointerEvents::AddPointerUp(std::function<void()> callback) {
  entries_.push_back({PointerEntryType::PointerUp, std::move(callback)});
}

void PointerEvents::Run(PointerEntryType type) {
  // A copy: an entry may add entries or destroy the object.
  auto entries = entries_;
  for (const auto& entry : entries) {
    if (entry.type == type && entry.callback) entry.callback();
  }
}

void PointerEvents::OnPointerDown(const PointerEventData& /*event*/) { Run(PointerEntryType::PointerDown); }

void PointerEvents::OnPointerUp(const PointerEventData& /*event*/) { Run(PointerEntryType::PointerUp); }

}  // namespace bq
