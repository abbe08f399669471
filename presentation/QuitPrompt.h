#pragma once
// QuitPrompt: the question before the desktop game closes ("Quit the game?": quit or keep
// playing), asked by the home screen's Quit button and by a back press (Esc, a pad's B) that no
// screen took. In a local match the match is paused first, so that it waits under the question
// (and under the pause screen once the player keeps playing). Quitting asks the window to close;
// the program ends at the end of that frame as when the window is closed.
//
// Takes the UI navigation's back handler while it lives. Not kept across scene loads.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class QuitPrompt : public ComponentOf<QuitPrompt> {
 public:
  Ref<GameObject> quitScreen;  // set by the scene

  bool IsAsking() const;
  void AskToQuit();
  void QuitGame();
  void KeepPlaying();

  void Awake() override;
  void OnDestroy() override;
  void Dump(nlohmann::json& out) const override;
};

}  // namespace bq
