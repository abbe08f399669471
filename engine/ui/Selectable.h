#pragma once
// Selectable: the shared behaviour of interactive controls (Button, Toggle, Dropdown,
// InputField): the interactable flag, the pointer bookkeeping behind the normal / highlighted /
// pressed / disabled looks, and how a look is shown on the target graphic.
//
// Two flags decide whether a control reacts:
//   - the component's enabled flag: a disabled control is passed over by pointer events (they go
//     to a control further up the hierarchy, if any) and shows its normal look;
//   - `interactable`: a control that is not interactable still takes the pointer events that land
//     on it (nothing behind it gets them) but does nothing, and shows the disabled look.
//
// The look goes to `targetGraphic` (the UiImage on the control's own object when unset): a colour
// tint (ColorBlock) multiplied over the graphic's colour, or a sprite per state (SpriteSwap); the
// pressed look also sinks a flat image's face onto its lip. `contentGraphic` (the label) fades
// with the disabled look.
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"

namespace bq {

class UiImage;
class RectTransform;
class UiSystem;

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };
const char* SelectionStateName(SelectionState state);

enum class SelectableTransition { None, ColorTint, SpriteSwap };

struct ColorBlock {
  Color normal{1, 1, 1, 1};
  Color highlighted{0.94f, 0.94f, 0.94f, 1};
  Color pressed{0.78f, 0.78f, 0.78f, 1};
  Color disabled{0.62f, 0.62f, 0.62f, 0.55f};
  // When set, the disabled look paints the target in this colour instead of tinting it: a flat
  // grey face reads as "off" better than a darker shade of the live colour.
  std::optional<Color> disabledFill;
  float disabledContentAlpha = 0.6f;
};

struct SpriteStates {
  std::shared_ptr<Texture> normal;  // taken from the target image when first swapped, if unset
  std::shared_ptr<Texture> highlighted;
  std::shared_ptr<Texture> pressed;
  std::shared_ptr<Texture> disabled;
};

class Selectable : public Component, public PointerHandler {
 public:
  Ref<Graphic> targetGraphic;
  Ref<Graphic> contentGraphic;
  SelectableTransition transition = SelectableTransition::ColorTint;
  ColorBlock colors;
  SpriteStates sprites;

  RectTransform* rectTransform() const;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // Interactable, enabled and active in the hierarchy.
  bool IsInteractable() const;

  // Keyboard and pad navigation (UiNavigation): the control the focus starts on when its screen
  // comes up, and a control that backs out of its screen (Esc, a pad's B press it).
  bool focusFirst = false;
  bool backsOut = false;
  // False: pointers only. For a control that stays on screen during play, where the keys and pad
  // steer the game and a focus ring on it would make confirm press it by surprise.
  bool navigable = true;

  SelectionState CurrentState() const;
  // The graphic that shows the look (targetGraphic, else the UiImage on this object).
  Graphic* TargetGraphic() const;
  // Shows the current look on the target graphic; the UI system calls it before each draw.
  // Controls extend it to refresh what they show (checkmark, caption, field text).
  virtual void UpdateVisual();

  // Clicks this control acted on (pointer down and up on it while interactable).
  int AcceptedClicks() const { return acceptedClicks_; }

  void OnPointerDown(const PointerEventData& event) override;
  void OnPointerUp(const PointerEventData& event) override;
  void OnPointerClick(const PointerEventData& event) override;
  void OnPointerEnter(const PointerEventData& event) override;
  void OnPointerExit(const PointerEventData& event) override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;

 protected:
  Selectable() = default;
  Selectable(const Selectable& other);
  // A click while interactable; the control's action.
  virtual void OnClicked() {}
  UiSystem* System() const;

 private:
  void ApplyLook(SelectionState state);
  bool interactable_ = true;
  std::vector<int> pressedPointers_;
  std::vector<int> hoveringPointers_;
  int acceptedClicks_ = 0;
};

template <class Self>
class SelectableOf : public Selectable {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Self>(static_cast<const Self&>(*this)); }
};

}  // namespace bq
