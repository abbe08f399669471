#include "presentation/Share.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Image.h"
#include "engine/platform/Paths.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiNavigation.h"
#include "presentation/GameTexts.h"
#include "services/ShareSheet.h"

namespace bq {

float Share::RoundHalfToEven(float value) {
  float lower = std::floor(value);
  float rest = value - lower;
  if (rest > 0.5f) return lower + 1;
  if (rest < 0.5f) return lower;
  return std::fmod(lower, 2.0f) == 0 ? lower : lower + 1;
}

void Share::OnShareResult(ShareResult result, const std::string& target) {
  Log::Info("result: 0 unknonw, 1 shared, 2 notshared:: " + std::string(ShareResultName(result)) +
            "\ntarget: " + target);
}

void Share::Awake() {
  RegisterOperation("ShareTo", [this] { ShareTo(); });
}

void Share::ShareTo() {
  RectTransform* frame = rectT.Get();
  GameObject* overlay = canvas.Get();
  if (frame == nullptr || overlay == nullptr) {
    Log::Error("share: the scene gave no share overlay or frame");
    return;
  }
  hiddenNow_.clear();
  for (const Ref<GameObject>& screen : hiddenWhileTaking) {
    if (GameObject* object = screen.Get(); object && object->activeSelf()) {
      object->SetActive(false);
      hiddenNow_.push_back(screen);
    }
  }
  overlay->SetActive(true);
  // The share button was pressed with the keyboard or a pad: its ring is no part of the picture.
  if (UiNavigation* navigation = world().TryGet<UiNavigation>()) navigation->SetRingHidden(true);
  auto* overlayRect = overlay->GetComponent<RectTransform>();
  Vec2 scale = overlayRect ? overlayRect->scale() : Vec2{1, 1};
  Rect size = frame->rect();
  width = RoundHalfToEven(size.width) * scale.x;
  height = RoundHalfToEven(size.height) * scale.y;
  StartCoroutine(TakeSSAndShare());
}

Routine Share::TakeSSAndShare() {
  // The overlay is in the picture: it has been drawn by the end of this frame.
  co_await WaitForEndOfFrame{};

  RectTransform* frame = rectT.Get();
  Graphics* graphics = world().TryGet<Graphics>();
  PathSystem* paths = world().TryGet<PathSystem>();
  if (frame == nullptr || graphics == nullptr || paths == nullptr) {
    Log::Error("share: no frame, screen or cache folder to take the picture with");
    HideOverlay();
    co_return;
  }
  Vec2 position = frame->ScreenPosition();
  Log::Info(fmt::format("pos of the rect is: ({:.2f}, {:.2f})", position.x, position.y));
  float startX = position.x - width * 0.5f;
  float startY = position.y - height * 0.5f;
  Log::Info(fmt::format("statx: {} starty: {}", startX, startY));

  // RGB, width and height truncated toward zero.
  std::unique_ptr<Image> picture = std::make_unique<Image>(graphics->ReadPixels({startX, startY, width, height}));
  std::filesystem::path path = paths->TemporaryCachePath() / FILE_NAME;
  Result<std::vector<std::uint8_t>> bytes = EncodePng(*picture);
  if (!bytes) {
    // An empty region or an encoder failure: there is no picture to share.
    Log::Error("share: the picture could not be encoded: " + bytes.ErrorMessage());
    HideOverlay();
    co_return;
  }
  const std::vector<std::uint8_t>& png = bytes.Value();
  Status written = WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  if (!written) {
    // Sharing would hand over the last picture (or none) as if this one had been saved.
    Log::Error("share: " + path.string() + " could not be written: " + written.ErrorMessage());
    HideOverlay();
    co_return;
  }

  // The preview reads the same bytes back (RGBA, the PNG's size).
  if (Result<Image> preview = DecodePng(png)) {
    if (UiImage* image = img.Get()) {
      image->sprite = std::make_shared<Texture>(std::move(preview.Value()), FILE_NAME);
      if (!image->gameObject().activeSelf()) image->gameObject().SetActive(true);
    }
  }
  picture.reset();

  // The sheet outlives nothing of this scene, but the preview may go first: it is held by a Ref.
  Ref<UiImage> thumbnail = img;
  auto answered = [thumbnail, path](ShareResult result, const std::string& target) {
    OnShareResult(result, target);
    if (UiImage* image = thumbnail.Get()) {
      image->sprite.reset();
      image->gameObject().SetActive(false);
    }
    // A shared file may still be read by the program it went to; one that was not shared is
    // of no use to anyone.
    if (result != ShareResult::Shared) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  };
  // The overlay goes before the sheet comes: the sheet's picture is what was taken.
  HideOverlay();
  ShareRequest(world())
      .AddFile(path)
      .SetTitle(GameText(world(), SHARE_TITLE_KEY))
      .SetText(GameText(world(), SHARE_TEXT_KEY))
      .SetCallback(answered)
      .Share();
}

void Share::HideOverlay() {
  if (GameObject* overlay = canvas.Get()) overlay->SetActive(false);
  if (UiNavigation* navigation = world().TryGet<UiNavigation>()) navigation->SetRingHidden(false);
  for (const Ref<GameObject>& screen : hiddenNow_) {
    if (GameObject* object = screen.Get()) object->SetActive(true);
  }
  hiddenNow_.clear();
}

void Share::Dump(nlohmann::json& out) const {
  nlohmann::json share;
  share["width"] = width;
  share["height"] = height;
  share["overlay"] = canvas ? canvas->activeSelf() : false;
  out["share"] = share;
}

void Share::RemapReferences(const CloneMap& map) {
  canvas = map.Map(canvas);
  img = map.Map(img);
  rectT = map.Map(rectT);
  for (Ref<GameObject>& screen : hiddenWhileTaking) screen = map.Map(screen);
}

}  // namespace bq
