/*
 * Turns the newest kept replay into a clip and offers it for sharing, in two steps with a wait
 * between them. ShareTheFall checks that a clip can be made, locks the buttons and sends the
 * request; ClipMade takes the answer, unlocks them and opens the share request. making_ spans the
 * wait and turns further calls away.
 */
#include "presentation/FallShare.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Paths.h"
#include "engine/runner/Replay.h"
#include "engine/ui/Button.h"
#include "presentation/GameTexts.h"
#include "presentation/ReplayActions.h"
#include "services/ShareSheet.h"

namespace bq {

void FallShare::Awake() {
  RegisterOperation("ShareTheFall", [this] { ShareTheFall(); });
}

void FallShare::ShareTheFall() {
  if (making_) return;
  auto* actions = world().TryGet<ReplayActions>();
  const auto* paths = world().TryGet<PathSystem>();
  if (actions == nullptr || paths == nullptr || !actions->CanMakeFallClip()) {
    Log::Info("share the fall: this run makes no clips");
    return;
  }
  const std::vector<std::filesystem::path> replays = ReplayStore(paths->paths.userDataDir / "replays").Files();
  // The back() calls below need at least one file, and they take the last of Files() for the
  // newest.
  if (replays.empty()) {
    Log::Error("share the fall: no replay of the match was kept");
    return;
  }
  // Set before the request goes out, so that even an answer given at once would find it set and be
  // the one to clear it.
  making_ = true;
  SetButtonsInteractable(false);
  const std::filesystem::path clip = paths->TemporaryCachePath() / FILE_NAME;
  Log::InfoF("share the fall: making the clip of {}", replays.back().string());
  // The answer comes frames later: this component may be gone with its scene by then.
  Ref<FallShare> self(this);
  actions->MakeFallClip(replays.back(), clip, [self, clip](Status made) {
    if (FallShare* share = self.Get()) share->ClipMade(clip, made);
  });
}

void FallShare::ClipMade(const std::filesystem::path& clip, const Status& made) {
  // Cleared before the result is looked at, so that after a failed clip the player can try again.
  making_ = false;
  SetButtonsInteractable(true);
  if (!made) {
    Log::ErrorF("share the fall: the clip could not be made: {}", made.ErrorMessage());
    return;
  }
  ShareRequest(world())
      .AddFile(clip)
      .SetTitle(GameText(world(), TITLE_KEY))
      .SetText(GameText(world(), TEXT_KEY))
      .SetCallback([clip](ShareResult result, const std::string& target) {
        // Uses only its own copy of the path, so the callback does not depend on the component
        // still being there.
        Log::InfoF("share the fall: {} ({})", ShareResultName(result), target);
        // A shared file may still be read by the program it went to; one that was not shared
        // is of no use to anyone.
        if (result != ShareResult::Shared) {
          std::error_code ignored;
          std::filesystem::remove(clip, ignored);
        }
      })
      .Share();
}

void FallShare::SetButtonsInteractable(bool interactable) {
  for (const Ref<Button>& button : buttons) {
    if (Button* shown = button.Get()) shown->SetInteractable(interactable);
  }
}

}  // namespace bq
