#pragma once
// The home screen's choice of how well the computer plays (ComputerLevel): a dropdown of the
// three levels. The choice is stored in the settings (COMPUTER_LEVEL_KEY) and set on the computer
// opponent's template, whose clones take the computer's turns; at start the stored level is
// shown and set. The state dump shows it as "computerLevel".
#include "engine/Component.h"
#include "engine/Ref.h"
#include "opponent/ComputerLevel.h"

namespace bq {

class Dropdown;

class ComputerLevelChoice : public ComponentOf<ComputerLevelChoice> {
 public:
  static constexpr const char* TEXT_KEYS[] = {"LEVEL_EASY", "LEVEL_NORMAL", "LEVEL_HARD"};

  Ref<Dropdown> dropdown;
  Ref<GameObject> opponentTemplate;  // carries AIPlayer2

  ComputerLevel level() const { return level_; }
  // Stores the level and hands it to the opponent; the dropdown follows.
  void Choose(ComputerLevel level);

  // The scene sets the references after adding the component: set up at Start.
  void Start() override;
  void Update() override;
  void Dump(nlohmann::json& out) const override;
  void RemapReferences(const CloneMap& map) override {
    dropdown = map.Map(dropdown);
    opponentTemplate = map.Map(opponentTemplate);
  }

 private:
  void ApplyToOpponent() const;

  ComputerLevel level_ = ComputerLevel::Normal;
  std::string shownLocale_;
};

}  // namespace bq
