#pragma once
// "Share the fall", on the game-over screens: the last seconds before the match's loss as an
// animated picture, handed to the share sheet (services/ShareSheet.h). The match just lost is
// the newest kept replay (ReplayStore); the program makes the clip from it (ReplayActions), away
// from the game's frames, into "fall.webp" of the temporary cache folder. The button is not
// interactable while the clip is made; a clip that could not be made is logged, and one that was
// not shared is removed.
//
// Operation: "ShareTheFall". Nothing of it is in the dump: a replay of the run plays without the
// program's part, and must end in the same state.
#include <filesystem>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/platform/Result.h"

namespace bq {

class Button;

class FallShare : public ComponentOf<FallShare> {
 public:
  static constexpr const char* FILE_NAME = "fall.webp";
  static constexpr const char* TITLE_KEY = "SHARE_FALL_TITLE";
  static constexpr const char* TEXT_KEY = "SHARE_FALL_TEXT";

  // Set by the scene: the buttons that start it (one per game-over screen).
  std::vector<Ref<Button>> buttons;

  void ShareTheFall();

  void Awake() override;
  void RemapReferences(const CloneMap& map) override {
    for (Ref<Button>& button : buttons) button = map.Map(button);
  }

 private:
  void ClipMade(const std::filesystem::path& clip, const Status& made);
  void SetButtonsInteractable(bool interactable);

  bool making_ = false;
};

}  // namespace bq
