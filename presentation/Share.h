#pragma once
// Share: lets the player share a picture of the game. ShareTo (bound to the home screen's share
// button) shows the frame overlay, waits until that frame has been drawn, reads the screen pixels
// inside the frame, writes them as "shared_img.png" into the temporary cache folder (replacing the
// last one), shows the picture in the preview image and hands the file to the share sheet
// (services/ShareSheet.h) with a fixed title and text. The sheet's answer is only logged.
//
// The title and the text are in the player's language (SHARE_TITLE_KEY and SHARE_TEXT_KEY of the
// UI table). Screens listed in hiddenWhileTaking (the pause
// screen) are out of the picture: hidden for the capture and shown again after it; so is the
// keyboard's focus ring (UiNavigation), which stands on the share button itself when the player
// pressed it with a key or a pad. When the sheet
// closes the preview is cleared, and a picture that was not shared is removed from the cache.
//
// The frame's size is its rectangle's size in canvas units, rounded to whole units (halves to the
// even number), times the overlay canvas's scale; its pivot marks its centre. Main thread.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace bq {

class RectTransform;
class UiImage;
enum class ShareResult;

class Share : public ComponentOf<Share> {
 public:
  static constexpr const char* FILE_NAME = "shared_img.png";
  // The share request's title and text, in the player's language.
  static constexpr const char* SHARE_TITLE_KEY = "SHARE_TITLE";
  static constexpr const char* SHARE_TEXT_KEY = "SHARE_TEXT";

  // Set by the scene.
  Ref<GameObject> canvas;    // the share overlay, shown only while a picture is taken
  Ref<UiImage> img;          // the preview; its object is shown once it has a picture
  Ref<RectTransform> rectT;  // the frame that marks the region to capture
  std::vector<Ref<GameObject>> hiddenWhileTaking;

  // The region's size in screen pixels, computed by ShareTo.
  float width = 0;
  float height = 0;

  void ShareTo();

  // Nearest whole number, halves to the even one (300.5 gives 300, 301.5 gives 302).
  static float RoundHalfToEven(float value);
  // The share sheet's answer, written to the log.
  static void OnShareResult(ShareResult result, const std::string& target);

  void Awake() override;
  void Dump(nlohmann::json& out) const override;
  void RemapReferences(const CloneMap& map) override;

 private:
  Routine TakeSSAndShare();
  // Hides the overlay and shows again the screens hidden for the capture.
  void HideOverlay();

  std::vector<Ref<GameObject>> hiddenNow_;
};

}  // namespace bq
