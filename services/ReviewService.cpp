/*
 * Answers a rating request with an in-game dialog. RequestReviewFlow issues a numbered ReviewInfo
 * through a delayed operation; LaunchReviewFlow redeems that number and builds a canvas whose
 * buttons reach the ReviewDialog component by operation name. The operation made at launch is
 * shared by the caller and the dialog: a choice or the dialog's destruction completes it, and the
 * first completion wins. Build settings can make either step fail.
 */
#include "services/ReviewService.h"

#include <fmt/format.h>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "presentation/GameTexts.h"
#include "services/BuildSettings.h"

namespace bq {
namespace {

// An injected failure from a build setting: a code name, or "true" for `whenTrue`.
ReviewErrorCode InjectedFailure(const BuildSettings& build, const char* key, ReviewErrorCode whenTrue) {
  if (!build.Has(key)) return ReviewErrorCode::NoError;
  std::string value = build.Get(key);
  ReviewErrorCode code = ReviewErrorCode::NoError;
  // A code name is tried before the yes/no reading: "InvalidRequest" gives that code, "true" gives
  // `whenTrue`, and "NoError" injects nothing.
  if (ParseReviewErrorCode(value, code)) return code;
  if (build.GetBool(key, false)) return whenTrue;
  return ReviewErrorCode::NoError;
}

// The dialog's controls: one operation per choice, and the end of the flow when it goes.
class ReviewDialog : public ComponentOf<ReviewDialog> {
 public:
  std::shared_ptr<ReviewOperation<ReviewFlowResult>> operation;

  void Awake() override {
    for (int stars = 1; stars <= 5; ++stars) {
      // Each lambda copies `stars`, so the five operations keep their own numbers 1 to 5 after the
      // loop has ended.
      RegisterOperation(fmt::format("ReviewRate{}", stars), [this, stars] { Choose(stars); });
    }
    RegisterOperation("ReviewNotNow", [this] { Choose(0); });
  }
  void OnDestroy() override {
    // The dialog went with its scene: the flow is over.
    if (operation) operation->Complete(ReviewErrorCode::NoError, ReviewFlowResult{0});
  }

 private:
  void Choose(int stars) {
    if (!operation || operation->IsDone()) return;
    if (stars > 0) {
      Log::InfoF("review: the player rated the game {} of 5", stars);
    } else {
      Log::Info("review: the player chose not now");
    }
    // Completed before the dialog is destroyed: after a choice of 4 the operation holds 4, and the
    // completion with 0 in OnDestroy is ignored because the operation is already done.
    operation->Complete(ReviewErrorCode::NoError, ReviewFlowResult{stars});
    world().Destroy(gameObject());
  }
};

GameObject& UiChild(World& world, Transform& parent, const std::string& name) {
  GameObject& child = world.CreateObject(name, &parent);
  // Added here because callers place or stretch the child straight away through its RectTransform.
  child.AddComponent<RectTransform>();
  return child;
}

Text& Label(World& world, Transform& parent, const std::string& name, std::string text, float size, Color color) {
  GameObject& object = UiChild(world, parent, name);
  // The text fills its parent, so its box is set by sizing the parent: the title's text gets 430
  // by 110.
  object.GetComponent<RectTransform>()->Stretch();
  Text& label = object.AddComponent<Text>(std::move(text));
  label.look.fontSize = size;
  label.look.bold = true;
  label.color = color;
  return label;
}

GameObject& BuildDialog(World& world, const std::shared_ptr<ReviewOperation<ReviewFlowResult>>& operation) {
  constexpr Color INK = Color::Rgb(38, 38, 58);
  GameObject& root = world.CreateObject("ReviewDialog");
  root.AddComponent<RectTransform>().Stretch();
  root.AddComponent<Canvas>().sortingOrder = ReviewManager::DIALOG_SORTING_ORDER;
  ReviewDialog& controls = root.AddComponent<ReviewDialog>();
  // This shared pointer keeps the operation alive for the dialog even when the launching routine
  // has ended and dropped its own.
  controls.operation = operation;

  GameObject& backdrop = UiChild(world, root.transform(), "ReviewBackdrop");
  backdrop.GetComponent<RectTransform>()->Stretch();
  backdrop.AddComponent<UiImage>().color = Color::Rgb(38, 38, 58, 179);

  GameObject& panel = UiChild(world, root.transform(), "ReviewPanel");
  panel.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {470, 330});
  UiImage& face = panel.AddComponent<UiImage>();
  face.color = Color::Rgb(255, 246, 227);
  face.cornerRadius = 24;
  face.outlineWidth = 3;
  face.outlineColor = INK;
  face.lipHeight = 8;

  GameObject& title = UiChild(world, panel.transform(), "ReviewTitle");
  title.GetComponent<RectTransform>()->Place({0.5f, 1}, {430, 110}, {0, -20});
  Label(world, title.transform(), "ReviewTitleText", GameText(world, "REVIEW_TITLE"), 28, INK).look.autoSize = true;

  for (int stars = 1; stars <= 5; ++stars) {
    GameObject& star = UiChild(world, panel.transform(), fmt::format("ReviewStar{}", stars));
    // Centres are 82 apart around the third star: star 1 sits at -164, star 3 at 0, star 5 at 164.
    // With a width of 72 that leaves gaps of 10.
    star.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {72, 72}, {(stars - 3) * 82.0f, 0});
    UiImage& back = star.AddComponent<UiImage>();
    back.color = Color::Rgb(255, 209, 102);
    back.cornerRadius = 36;
    back.lipHeight = 5;
    back.lipColor = Color::Rgb(242, 140, 56);
    // The name must match one registered in ReviewDialog::Awake, which formats it the same way.
    star.AddComponent<Button>().BindClick(Ref<Component>(&controls), fmt::format("ReviewRate{}", stars));
    Label(world, star.transform(), "ReviewStarGlyph", "\u2605", 40, Color::Rgb(242, 140, 56));
  }

  GameObject& later = UiChild(world, panel.transform(), "ReviewNotNow");
  later.GetComponent<RectTransform>()->Place({0.5f, 0}, {220, 64}, {0, 30});
  UiImage& laterFace = later.AddComponent<UiImage>();
  laterFace.color = Color::Rgb(47, 156, 138);
  laterFace.cornerRadius = 18;
  laterFace.lipHeight = 6;
  Button& notNow = later.AddComponent<Button>();
  notNow.BindClick(Ref<Component>(&controls), "ReviewNotNow");
  notNow.backsOut = true;
  Label(world, later.transform(), "ReviewNotNowText", GameText(world, "REVIEW_NOT_NOW"), 26, Color::White());
  return root;
}

}  // namespace

const char* ToString(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError: return "NoError";
    case ReviewErrorCode::ServiceUnavailable: return "ServiceUnavailable";
    case ReviewErrorCode::InvalidRequest: return "InvalidRequest";
    case ReviewErrorCode::InternalError: return "InternalError";
  }
  // Reached only by a value that is none of the enumerators.
  return "InternalError";
}

bool ParseReviewErrorCode(const std::string& name, ReviewErrorCode& code) {
  // Compares with ToString's own spelling, case included. A new enumerator must be added to this
  // list to be parsed. Without a match `code` keeps its old value.
  for (ReviewErrorCode candidate : {ReviewErrorCode::NoError, ReviewErrorCode::ServiceUnavailable,
                                    ReviewErrorCode::InvalidRequest, ReviewErrorCode::InternalError}) {
    if (name == ToString(candidate)) {
      code = candidate;
      return true;
    }
  }
  return false;
}

ReviewManager::ReviewManager(World& world) : world_(world) {}

// The delayed answer captures the operation, the failure and the info by value and not the
// manager, so it can still complete after the manager is gone. Whether it fails is settled now,
// not when the answer comes.
std::shared_ptr<ReviewOperation<ReviewInfo>> ReviewManager::RequestReviewFlow() {
  auto operation = std::make_shared<ReviewOperation<ReviewInfo>>();
  ReviewErrorCode failure =
      InjectedFailure(BuildSettings::Of(world_), "review.failRequest", ReviewErrorCode::ServiceUnavailable);
  // Ids start at 1, so a default ReviewInfo with id 0 matches no issued one. A failing request
  // uses up a number too, but that number never enters the set.
  ReviewInfo info{nextInfoId_++};
  if (failure == ReviewErrorCode::NoError) unusedInfos_.insert(info.id);
  // Like a store's service, the answer comes a little later, never inside the call.
  world_.RunAfter(REQUEST_ANSWER_MS, [operation, failure, info] {
    if (failure != ReviewErrorCode::NoError) {
      operation->Complete(failure);
    } else {
      operation->Complete(ReviewErrorCode::NoError, info);
    }
  });
  return operation;
}

std::shared_ptr<ReviewOperation<ReviewFlowResult>> ReviewManager::LaunchReviewFlow(const ReviewInfo& info) {
  auto operation = std::make_shared<ReviewOperation<ReviewFlowResult>>();
  // erase returns 1 for an id's first launch and 0 for an unknown or already launched one. It
  // comes before the injected failure, so a launch failed by the setting spends its info as well.
  if (unusedInfos_.erase(info.id) == 0) {
    operation->Complete(ReviewErrorCode::InvalidRequest);
    return operation;
  }
  if (ReviewErrorCode failure =
          InjectedFailure(BuildSettings::Of(world_), "review.failLaunch", ReviewErrorCode::InternalError);
      failure != ReviewErrorCode::NoError) {
    operation->Complete(failure);
    return operation;
  }
  // Destroying this manager's earlier dialog ends that launch with NoError, so its operation is
  // not left pending when `dialog_` moves on to the new one.
  if (GameObject* open = dialog_.Get(); open && !open->IsDestroyed()) world_.Destroy(*open);
  dialog_ = BuildDialog(world_, operation).ref();
  return operation;
}

}  // namespace bq
