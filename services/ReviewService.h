#pragma once
// The store's in-app review service, as the game uses it for the rating request on the third start.
// A stand-in of our own: an in-game rating dialog.
//
//   [x] ReviewManager::RequestReviewFlow: asynchronous; completes 250 ms later with a ReviewInfo,
//       or with an error code ("review.failRequest" = a code name, or "true" for ServiceUnavailable)
//   [x] ReviewManager::LaunchReviewFlow(info): shows a dialog over the game ("Enjoying Binquake?",
//       five stars and "Not now"; operations "ReviewRate1".."ReviewRate5" and "ReviewNotNow") and
//       completes when the player has chosen, or when the dialog goes with its scene. As with a
//       store, the game learns nothing of the choice: the flow ends with NoError either way. A
//       ReviewInfo is good for one launch; launching it again ends at once with InvalidRequest;
//       "review.failLaunch" (a code name, or "true" for InternalError) fails every launch at once
//   [ ] nothing is sent anywhere: the rating is written to the engine log only
//   [ ] no quota: a real store may show nothing; this dialog always shows
//
// Main thread only. Operations complete on the main thread between frames; a waiting routine
// polls IsDone once per frame.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/Ref.h"

namespace bq {

class World;
class GameObject;

enum class ReviewErrorCode {
  NoError,
  ServiceUnavailable,
  InvalidRequest,
  InternalError,
};
const char* ToString(ReviewErrorCode code);
// The code named `name` (as ToString writes it); false for an unknown name.
bool ParseReviewErrorCode(const std::string& name, ReviewErrorCode& code);

// What a successful request returns; good for one launch.
struct ReviewInfo {
  std::uint64_t id = 0;
};

// The state of one asynchronous review operation.
template <class T>
class ReviewOperation {
 public:
  bool IsDone() const { return done_; }
  ReviewErrorCode Error() const { return error_; }
  // The result, once done without error.
  const T& GetResult() const { return result_; }

  void Complete(ReviewErrorCode error, T result = {}) {
    if (done_) return;
    error_ = error;
    result_ = std::move(result);
    done_ = true;
  }

 private:
  bool done_ = false;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  T result_{};
};

// A launch has no result beyond its error code.
struct ReviewFlowResult {
  int stars = 0;  // 0: "Not now" (for the log; the game is not told)
};

class ReviewManager {
 public:
  static constexpr int DIALOG_SORTING_ORDER = 900;
  // A request is answered this long after it was made (unscaled milliseconds).
  static constexpr int REQUEST_ANSWER_MS = 250;

  explicit ReviewManager(World& world);

  std::shared_ptr<ReviewOperation<ReviewInfo>> RequestReviewFlow();
  std::shared_ptr<ReviewOperation<ReviewFlowResult>> LaunchReviewFlow(const ReviewInfo& info);

  // The dialog of the running launch, if one shows.
  GameObject* Dialog() const { return dialog_.Get(); }

 private:
  World& world_;
  std::uint64_t nextInfoId_ = 1;
  std::set<std::uint64_t> unusedInfos_;  // issued and not launched yet
  Ref<GameObject> dialog_;
};

}  // namespace bq
