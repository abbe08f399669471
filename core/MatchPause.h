#pragma once
// MatchPause: the pause of a local match (one player against the computer, or two players on one
// device). While paused the match stands still: no physics step runs (the time scale is 0), the
// match controller's and the computer's routines and delayed tasks are held with the time they
// had left and touch control is off; the screens and the sound hear it through MatchEvents (the
// pause screen opens, the music pauses). From the pause screen the players resume, restart the
// game (scores kept) or go home. Lives beside the GameManager; found as the world's MatchPause. Main
// thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class GameManager;

class MatchPause : public ComponentOf<MatchPause> {
 public:
  bool IsPaused() const { return paused_; }
  // A local match is on and not paused already.
  bool CanPause() const;

  void PauseGame();
  void ResumeGame();
  // Leaves the paused game for a new one in the same mode: the bin is cleared, the scores stay.
  void RestartFromPause();
  // Leaves the paused match for the home screen: scores back to 0.
  void HomeFromPause();

  void Awake() override;
  void OnDestroy() override;
  // A player who turns away from a local match (window minimised or out of focus) finds it
  // paused on return, with the pause screen up: they resume on purpose.
  void OnApplicationFocus(bool focused) override;
  void Dump(nlohmann::json& out) const override;

 private:
  // Lets the world run again as it ran before the pause.
  void LetGo();
  // The match's next steps were scheduled for a game that is left: they must not run.
  void DropScheduledSteps(GameManager& match);
  // Ends the pause for a restart or the way home: the match, with its scheduled steps dropped;
  // nothing when the game is not paused or there is no match.
  GameManager* LeavePausedGame();

  bool paused_ = false;
  float timeScaleBefore_ = 1;
  float fixedDeltaTimeBefore_ = 0.02f;
  bool touchControlBefore_ = false;
  std::vector<Ref<Component>> held_;
};

}  // namespace bq
