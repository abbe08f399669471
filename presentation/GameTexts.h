#pragma once
// The game's texts in the selected language, for code that writes a label itself: a look-up in
// the "UI" table, and the names shown for the fixed player names of local play.
//
// The match core and the screens controller keep the fixed names ("Player1", "Player 1",
// "player1", "Computer"): they are the players' identities in dumps and logs. What a label shows
// for them depends on where the name stands (a name plate, a winner in a sentence, the player
// called to the hand-over screen), since a language may need an article or another case there.
#include <string>
#include <string_view>

#include "engine/platform/LocalizedFormat.h"

namespace bq {

class World;

// The entry of the "UI" table; the key itself when the world has no Localization.
std::string GameText(const World& world, std::string_view key, const LocalizedArguments& arguments = {});

enum class NameUse { Plate, Winner, Turn };

// The text shown for a fixed player name; any other name (a nickname) unchanged, and every name
// unchanged when the world has no Localization.
std::string ShownPlayerName(const World& world, NameUse use, const std::string& fixedName);

}  // namespace bq
