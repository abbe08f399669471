/*
 * Keeps track of which pointers press and which hover over a control, derives one selection state
 * from them and shows it on the control's graphics. The pointer events change just the two id
 * lists; the look follows when UpdateVisual runs. Clicks are counted and passed to OnClicked while
 * the control is interactable. Disabling the component empties both lists and sets the resting
 * look at once.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"

namespace bq {
namespace {

// Does nothing for an id that is not in the list, so a release or exit without a matching start is
// harmless.
void Remove(std::vector<int>& ids, int id) { ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end()); }
// Keeps each id at most once, so a single Remove is enough even after both an enter and a down.
void Add(std::vector<int>& ids, int id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

const char* SelectionStateName(SelectionState state) {
  switch (state) {
    case SelectionState::Normal: return "Normal";
    case SelectionState::Highlighted: return "Highlighted";
    case SelectionState::Pressed: return "Pressed";
    case SelectionState::Disabled: return "Disabled";
  }
  return "Normal";
}

// Clones keep the configuration, not the pointers that were over the original.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      PointerHandler(other),
      targetGraphic(other.targetGraphic),
      contentGraphic(other.contentGraphic),
      transition(other.transition),
      colors(other.colors),
      sprites(other.sprites),
      focusFirst(other.focusFirst),
      backsOut(other.backsOut),
      navigable(other.navigable),
      interactable_(other.interactable_) {}

RectTransform* Selectable::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

UiSystem* Selectable::System() const { return world().TryGet<UiSystem>(); }

// Not being interactable outranks everything else, then a disabled component reads as Normal.
// Pressed needs the same pointer in both lists: one that went down here and slid off no longer
// counts, and counts again if it returns before release. With pointer 1 pressed but gone and
// pointer 2 hovering, the state is Highlighted.
SelectionState Selectable::CurrentState() const {
  if (!interactable_) return SelectionState::Disabled;
  if (!enabled()) return SelectionState::Normal;
  for (int id : pressedPointers_) {
    if (std::find(hoveringPointers_.begin(), hoveringPointers_.end(), id) != hoveringPointers_.end()) {
      return SelectionState::Pressed;
    }
  }
  return hoveringPointers_.empty() ? SelectionState::Normal : SelectionState::Highlighted;
}

// Falls back to the object's own image when no target is set or the one set is gone; may be
// nullptr.
Graphic* Selectable::TargetGraphic() const {
  if (Graphic* target = targetGraphic.Get()) return target;
  return gameObject().GetComponent<UiImage>();
}

void Selectable::UpdateVisual() { ApplyLook(CurrentState()); }

void Selectable::ApplyLook(SelectionState state) {
  Graphic* target = TargetGraphic();
  // Done before the check for a missing target, so the content still fades on a control without a
  // background graphic.
  if (Graphic* content = contentGraphic.Get()) {
    float alpha = state == SelectionState::Disabled ? colors.disabledContentAlpha : 1.0f;
    content->SetStateTint({1, 1, 1, alpha});
  }
  if (target == nullptr) return;
  target->SetSunk(state == SelectionState::Pressed);
  bool filled =
      state == SelectionState::Disabled && colors.disabledFill && transition == SelectableTransition::ColorTint;
  // Passing nullopt in the other cases takes away a fill left from an earlier disabled state.
  target->SetStateFill(filled ? colors.disabledFill : std::nullopt);
  switch (transition) {
    case SelectableTransition::None: target->SetStateTint(Color::White()); break;
    case SelectableTransition::ColorTint: {
      // Indexed by the state's value, so the order here must match the order of SelectionState.
      const Color tints[] = {colors.normal, colors.highlighted, colors.pressed, colors.disabled};
      target->SetStateTint(tints[static_cast<int>(state)]);
      break;
    }
    case SelectableTransition::SpriteSwap: {
      // Sets the tint back to white, so the sprites show in their own colours.
      target->SetStateTint(Color::White());
      auto* image = dynamic_cast<UiImage*>(target);
      if (image == nullptr) break;
      // The image's own sprite has to be remembered before the first swap overwrites it, or there
      // would be none to go back to. From then on sprites.normal decides, and a sprite set
      // directly on the image is replaced at the next look.
      if (!sprites.normal) sprites.normal = image->sprite;
      std::shared_ptr<Texture> chosen = sprites.normal;
      // A state without a sprite of its own keeps the normal one.
      if (state == SelectionState::Highlighted && sprites.highlighted) chosen = sprites.highlighted;
      if (state == SelectionState::Pressed && sprites.pressed) chosen = sprites.pressed;
      if (state == SelectionState::Disabled && sprites.disabled) chosen = sprites.disabled;
      image->sprite = chosen;
      break;
    }
  }
}

void Selectable::OnPointerDown(const PointerEventData& event) {
  if (!IsInteractable()) return;
  Add(pressedPointers_, event.pointerId);
  // A press also counts as hovering, so the control reads as Pressed even when no enter event came
  // before the down.
  Add(hoveringPointers_, event.pointerId);
}

// Not tied to IsInteractable, unlike the down: a control switched off during a press must still
// forget the pointer, or it would read as Pressed when switched on again.
void Selectable::OnPointerUp(const PointerEventData& event) { Remove(pressedPointers_, event.pointerId); }

void Selectable::OnPointerClick(const PointerEventData& /*event*/) {
  if (!IsInteractable()) return;
  // Counted before OnClicked runs, so code called from there already sees this click in the count.
  ++acceptedClicks_;
  OnClicked();
}

void Selectable::OnPointerEnter(const PointerEventData& event) { Add(hoveringPointers_, event.pointerId); }

void Selectable::OnPointerExit(const PointerEventData& event) { Remove(hoveringPointers_, event.pointerId); }

// Points a clone's graphics at the cloned ones; otherwise its state changes would tint the
// original's.
void Selectable::RemapReferences(const CloneMap& map) {
  targetGraphic = map.Map(targetGraphic);
  contentGraphic = map.Map(contentGraphic);
}

// Forgets the pointers, so a control enabled again does not start out hovered or pressed by events
// from before.
void Selectable::OnDisable() {
  pressedPointers_.clear();
  hoveringPointers_.clear();
  ApplyLook(interactable_ ? SelectionState::Normal : SelectionState::Disabled);
}

}  // namespace bq
