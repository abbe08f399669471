#pragma once
// The lobby's texts in the player's language where the lobby controller works with fixed ones:
// its status lines ("connect...", "search player_"), the region codes of the service, the
// generated nickname and a join that failed with the service's reason.
#include <string>

namespace bq {

class World;

// The status line shown for a fixed one: its words in the player's language, its trailing
// progress marks ('.', '_') kept. A line the lobby has no words for is shown as it is.
std::string ShownStatusLine(const World& world, const std::string& fixedLine);

// The region's name ("eu" gives "Europa" in German); an unknown code as it is.
std::string RegionName(const World& world, const std::string& code);

// "Server: <region name>".
std::string ServerLine(const World& world, const std::string& regionCode);

// The nickname offered to a player who has not chosen one ("Player_<number>").
std::string DefaultNickname(const World& world, int number);

// "Joining room failed because <reason>", with the service's usual reasons in the player's
// language and any other reason in the service's words. The service's "no match found" stays at
// the end of the text, where the lobby screen recognises it.
std::string JoinFailedLine(const World& world, const std::string& reason);

}  // namespace bq
