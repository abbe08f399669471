#pragma once
// The pointer side of interactive UI components (buttons, toggles, dropdowns, input fields,
// pointer-event entries). The UI system hit-tests a pointer, then walks from the hit element's
// object up through its ancestors to the first active, enabled component implementing this; that
// component receives the event (a disabled one is passed over, so the event goes to its parent's).
//   down   the pointer went down over the handler's element
//   up     the pointer that went down on this handler was released, wherever it is now
//   click  down and up both on this handler
//   enter/exit  a pointer moved onto / off the handler (hover and the pressed look)
//   drag   the pointer that went down on this handler moved, wherever it is now
#include "engine/Math.h"

namespace bq {

struct PointerEventData {
  int pointerId = 0;
  Vec2 position;  // screen pixels, origin bottom-left
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEventData& /*event*/) {}
  virtual void OnPointerUp(const PointerEventData& /*event*/) {}
  virtual void OnPointerClick(const PointerEventData& /*event*/) {}
  virtual void OnPointerEnter(const PointerEventData& /*event*/) {}
  virtual void OnPointerExit(const PointerEventData& /*event*/) {}
  virtual void OnPointerDrag(const PointerEventData& /*event*/) {}
};

}  // namespace bq
