/*
 * Shows and hides the quit screen and turns a back press into the question. The screen's active
 * flag is the only record of the question: AskToQuit and KeepPlaying set it, and IsAsking reads it
 * for the back handler and the dump. Awake installs that handler and OnDestroy replaces it with an
 * empty one.
 */
#include "presentation/QuitPrompt.h"

#include <nlohmann/json.hpp>

#include "core/MatchPause.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/ui/UiNavigation.h"

namespace bq {

void QuitPrompt::Awake() {
  RegisterOperation("AskToQuit", [this] { AskToQuit(); });
  RegisterOperation("QuitGame", [this] { QuitGame(); });
  RegisterOperation("KeepPlaying", [this] { KeepPlaying(); });
  if (UiNavigation* navigation = world().TryGet<UiNavigation>()) {
    Ref<QuitPrompt> self(this);
    navigation->SetBackHandler([self] {
      QuitPrompt* prompt = self.Get();
      // The handler holds a Ref, so it can find the prompt gone. It returns false then, and also
      // while the question already shows.
      if (prompt == nullptr || prompt->IsAsking()) return false;
      prompt->AskToQuit();
      return true;
    });
  }
}

void QuitPrompt::OnDestroy() {
  if (UiNavigation* navigation = world().TryGet<UiNavigation>()) navigation->SetBackHandler({});
}

bool QuitPrompt::IsAsking() const {
  GameObject* screen = quitScreen.Get();
  return screen && screen->activeSelf();
}

void QuitPrompt::AskToQuit() {
  // The question is shown even when there is no match to pause or it cannot be paused now.
  if (MatchPause* pause = world().TryGet<MatchPause>(); pause && pause->CanPause()) pause->PauseGame();
  if (GameObject* screen = quitScreen.Get()) screen->SetActive(true);
}

void QuitPrompt::QuitGame() {
  Log::Info("binquake: the player quits");
  if (Graphics* graphics = world().TryGet<Graphics>()) graphics->RequestQuit();
}

void QuitPrompt::KeepPlaying() {
  if (GameObject* screen = quitScreen.Get()) screen->SetActive(false);
}

void QuitPrompt::Dump(nlohmann::json& out) const {
  out["quitAsked"] = IsAsking();
  if (Graphics* graphics = world().TryGet<Graphics>()) out["quitRequested"] = graphics->QuitRequested();
}

}  // namespace bq
