/*
 * Binds three operations to the target's own active flag; each looks the target up when it runs
 * and does nothing without one.
 */
#include "presentation/ScreenToggle.h"

#include "engine/GameObject.h"

namespace bq {

void ScreenToggle::Awake() {
  RegisterOperation("OpenClose", [this] {
    if (GameObject* screen = target.Get()) screen->SetActive(!screen->activeSelf());
  });
  RegisterOperation("Open", [this] {
    if (GameObject* screen = target.Get()) screen->SetActive(true);
  });
  RegisterOperation("Close", [this] {
    if (GameObject* screen = target.Get()) screen->SetActive(false);
  });
}

}  // namespace bq
