#pragma once
// RatingRequest: asks the store's review service (services/ReviewService.h) for a rating when the
// match reports it due (the third start). It sits beside the home scene's match controller and
// goes with it; a reset of the match (a new game, the way home) ends a request still running.
#include <memory>

#include "core/MatchEvents.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace bq {

class ReviewManager;
struct ReviewInfo;

class RatingRequest : public ComponentOf<RatingRequest>, public MatchListener {
 public:
  std::shared_ptr<ReviewManager> reviewManager;
  std::shared_ptr<ReviewInfo> playReviewInfo;

  Routine RequestRatingOnAndroid();

  void OnRatingDue() override;
  void OnScoresReset(GameMode mode, std::int32_t player1Score, std::int32_t player2Score) override;
  void Awake() override;
};

}  // namespace bq
