/*
 * Keeps the computer's level the same in three places: the saved settings, the dropdown and the
 * AIPlayer2 on the opponent's template. Start reads the stored level, falls back to Normal, hands
 * it on and fills the list; after that a pick in the list goes through Choose, which saves and
 * applies it. Update redraws the caption after a change of locale. An unset reference just skips
 * its part.
 */
#include "presentation/ComputerLevelChoice.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Dropdown.h"
#include "opponent/AIPlayer2.h"

namespace bq {
namespace {

constexpr const char* TEXT_TABLE = "UI";

// The level's number is also its row in the dropdown and its place in TEXT_KEYS, so the enum,
// ALL_COMPUTER_LEVELS and TEXT_KEYS must keep one order: LEVEL_NORMAL sits at 1, so Normal must be
// 1.
int IndexOf(ComputerLevel level) { return static_cast<int>(level); }

}  // namespace

void ComputerLevelChoice::Start() {
  if (const auto* settings = world().TryGet<Settings>()) {
    level_ = ComputerLevelFromString(settings->GetString(COMPUTER_LEVEL_KEY, ToString(ComputerLevel::Normal)))
                 .value_or(ComputerLevel::Normal);
  }
  ApplyToOpponent();
  if (Dropdown* list = dropdown.Get()) {
    std::vector<std::string> options;
    for (ComputerLevel each : ALL_COMPUTER_LEVELS) options.emplace_back(ToString(each));
    World* owner = &world();
    // The options stay plain level names and this function turns them into text, so a redraw is
    // enough after a change of language.
    list->optionText = [owner](const std::string& option) {
      auto level = ComputerLevelFromString(option);
      const auto* localization = owner->TryGet<Localization>();
      if (!level || localization == nullptr) return option;
      return localization->GetLocalizedString(TEXT_TABLE, TEXT_KEYS[IndexOf(*level)]);
    };
    list->SetOptions(options);
    list->SetValueWithoutNotify(IndexOf(level_));
    list->RefreshShownValue();
    list->AddValueChangedListener([this](int index) {
      if (index >= 0 && index < static_cast<int>(std::size(ALL_COMPUTER_LEVELS))) {
        Choose(ALL_COMPUTER_LEVELS[static_cast<std::size_t>(index)]);
      }
    });
  }
}

void ComputerLevelChoice::Update() {
  // The caption is in the player's language: shown again when the language changes.
  const auto* localization = world().TryGet<Localization>();
  Dropdown* list = dropdown.Get();
  if (localization == nullptr || list == nullptr || localization->SelectedLocale() == shownLocale_) return;
  shownLocale_ = localization->SelectedLocale();
  list->RefreshShownValue();
}

void ComputerLevelChoice::Choose(ComputerLevel level) {
  level_ = level;
  if (auto* settings = world().TryGet<Settings>()) {
    settings->SetString(COMPUTER_LEVEL_KEY, ToString(level));
    settings->Save();
  }
  ApplyToOpponent();
  // A list already on this level is left alone; another is moved without notifying, so the
  // listener does not call Choose again.
  if (Dropdown* list = dropdown.Get(); list && list->value() != IndexOf(level)) {
    list->SetValueWithoutNotify(IndexOf(level));
    list->RefreshShownValue();
  }
}

void ComputerLevelChoice::ApplyToOpponent() const {
  GameObject* opponent = opponentTemplate.Get();
  if (auto* ai = opponent ? opponent->GetComponent<AIPlayer2>() : nullptr) ai->level = level_;
}

void ComputerLevelChoice::Dump(nlohmann::json& out) const { out["computerLevel"] = ToString(level_); }

}  // namespace bq
