/*
 * Runs the two-step rating request as a coroutine: it asks for a review info, polls once a frame
 * for the answer, then launches with it. Awake subscribes to the match events, which start the
 * coroutine or stop it.
 */
#include "services/RatingRequest.h"

#include <string>

#include "engine/Log.h"
#include "engine/World.h"
#include "services/ReviewService.h"

namespace bq {

void RatingRequest::Awake() { MatchEvents::Of(world()).Subscribe(Ref<MatchListener>(this)); }

void RatingRequest::OnRatingDue() { StartCoroutine(RequestRatingOnAndroid()); }

void RatingRequest::OnScoresReset(GameMode /*mode*/, std::int32_t /*player1Score*/, std::int32_t /*player2Score*/) {
  StopAllCoroutines();
}

Routine RatingRequest::RequestRatingOnAndroid() {
  Log::Info("Request Review--");
  reviewManager = std::make_shared<ReviewManager>(world());
  auto requestFlowOperation = reviewManager->RequestReviewFlow();
  // The coroutine's frame keeps the operation alive while it waits, so the lambda may refer to it.
  co_await WaitUntil{[&requestFlowOperation] { return requestFlowOperation->IsDone(); }};
  if (requestFlowOperation->Error() != ReviewErrorCode::NoError) {
    Log::Info(std::string("Error ") + ToString(requestFlowOperation->Error()));
    co_return;
  }
  playReviewInfo = std::make_shared<ReviewInfo>(requestFlowOperation->GetResult());
  auto launchFlowOperation = reviewManager->LaunchReviewFlow(*playReviewInfo);
  // The launch is not awaited to its end.
  co_await NextFrame{};
  // The launch read the info's id inside the call, so the info can go. The check below sees errors
  // set at once, such as InvalidRequest.
  playReviewInfo.reset();
  if (launchFlowOperation->Error() != ReviewErrorCode::NoError) {
    Log::Info(std::string("Error ") + ToString(launchFlowOperation->Error()));
  }
}

}  // namespace bq
