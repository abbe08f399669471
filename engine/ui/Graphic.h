#pragma once
// Graphic: the base of the UI components that draw something in their object's rectangle (UiImage,
// Text). A graphic is what pointer hit tests find: while `raycastTarget` is set, the component
// enabled and its object active, a pointer over its rectangle hits it and is not seen by
// anything below it.
//
// `color` is the colour the game sets. Interactive controls add a state tint on top of it (the
// hover, pressed and disabled looks) without touching `color`.
#include <memory>
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace bq {

class Painter;
class RectTransform;
class UiSystem;

struct UiDrawContext {
  Painter& painter;
  UiSystem* system = nullptr;
  float unitScale = 1;    // screen pixels per canvas unit at this element (canvas factor and scales)
  float textDensity = 1;  // texture pixels per screen pixel for rendered text
};

inline Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  // The object's rectangle in screen pixels (an empty rectangle without a RectTransform).
  Rect ScreenRect() const;

  // Set by the control that targets this graphic.
  void SetStateTint(Color tint) { stateTint_ = tint; }
  Color StateTint() const { return stateTint_; }
  // Pressed controls draw their face lowered (see UiImage's lip).
  void SetSunk(bool sunk) { sunk_ = sunk; }
  bool IsSunk() const { return sunk_; }
  // A control's look may replace the colour outright (the flat disabled grey).
  void SetStateFill(std::optional<Color> fill) { stateFill_ = fill; }
  const std::optional<Color>& StateFill() const { return stateFill_; }
  // `color` with the state tint applied (or the state's fill).
  Color DrawColor() const { return stateFill_ ? *stateFill_ : Multiply(color, stateTint_); }

  virtual void Draw(const UiDrawContext& context) = 0;
  // Whether a pointer at `screenPoint` lands on this graphic (the rectangle by default).
  virtual bool Raycast(Vec2 screenPoint) const;

 private:
  Color stateTint_ = Color::White();
  std::optional<Color> stateFill_;
  bool sunk_ = false;
};

template <class Self>
class GraphicOf : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Self>(static_cast<const Self&>(*this)); }
};

}  // namespace bq
