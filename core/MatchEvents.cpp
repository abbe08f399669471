#include "core/MatchEvents.h"

#include <algorithm>

#include "engine/World.h"

namespace bq {

MatchEvents& MatchEvents::Of(World& world) {
  if (MatchEvents* events = world.TryGet<MatchEvents>()) return *events;
  return world.AddSystem(std::make_unique<MatchEvents>());
}

void MatchEvents::Subscribe(Ref<MatchListener> listener) {
  std::erase_if(listeners_, [](const Ref<MatchListener>& held) { return held.Get() == nullptr; });
  if (listener.Get() == nullptr) return;
  if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(std::move(listener));
}

template <class Hook>
void MatchEvents::Report(World& world, Hook hook) {
  MatchEvents* events = world.TryGet<MatchEvents>();
  if (events == nullptr) return;
  // A listener may subscribe another while it hears a report: walk a copy of the list.
  const std::vector<Ref<MatchListener>> listeners = events->listeners_;
  for (const Ref<MatchListener>& listener : listeners) {
    if (MatchListener* target = listener.Get()) hook(*target);
  }
}

void MatchEvents::PieceAppeared(World& world, GameObject& piece) {
  Report(world, [&piece](MatchListener& listener) { listener.OnPieceAppeared(piece); });
}

void MatchEvents::ComputerThinking(World& world, ComputerThought thought, std::int32_t scansLeft) {
  Report(world, [=](MatchListener& listener) { listener.OnComputerThinking(thought, scansLeft); });
}

void MatchEvents::MatchPaused(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnMatchPaused(); });
}

void MatchEvents::MatchResumed(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnMatchResumed(); });
}

void MatchEvents::PausedMatchLeft(World& world) {
  Report(world, [](MatchListener& listener) { listener.OnPausedMatchLeft(); });
}

}  // namespace bq
