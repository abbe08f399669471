#include "presentation/GameTexts.h"

#include "engine/World.h"
#include "engine/platform/Localization.h"

namespace bq {
namespace {

struct NameEntry {
  NameUse use;
  std::string_view fixedName;
  std::string_view key;
};

// The fixed names as the match core and the screens controller write them.
constexpr NameEntry NAMES[] = {
    {NameUse::Plate, "Player1", "PLAYER_NAME_PLAYER1"},    {NameUse::Plate, "Player1:", "PLAYER_NAME_PLAYER1_SCORED"},
    {NameUse::Plate, "Player2", "PLAYER_NAME_PLAYER2"},    {NameUse::Plate, "Computer", "PLAYER_NAME_COMPUTER"},
    {NameUse::Winner, "Player 1", "WINNER_NAME_PLAYER1"},  {NameUse::Winner, "Player 2", "WINNER_NAME_PLAYER2"},
    {NameUse::Winner, "Computer", "WINNER_NAME_COMPUTER"}, {NameUse::Turn, "player1", "TURN_NAME_PLAYER1"},
    {NameUse::Turn, "Player 2", "TURN_NAME_PLAYER2"},      {NameUse::Turn, "Computer", "TURN_NAME_COMPUTER"},
};

}  // namespace

std::string GameText(const World& world, std::string_view key, const LocalizedArguments& arguments) {
  const Localization* localization = world.TryGet<Localization>();
  return localization ? localization->GetLocalizedString("UI", key, arguments) : std::string(key);
}

std::string ShownPlayerName(const World& world, NameUse use, const std::string& fixedName) {
  // Without texts (a bare test world) the fixed name is all there is to show.
  if (!world.TryGet<Localization>()) return fixedName;
  for (const NameEntry& entry : NAMES) {
    if (entry.use == use && entry.fixedName == fixedName) return GameText(world, entry.key);
  }
  return fixedName;
}

}  // namespace bq
