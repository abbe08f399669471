/*
 * Puts the fixed strings of the lobby code into the player's language, by finding them in a small
 * table or building a key from them. A status, region or reason without an entry keeps its own
 * wording, so it still reaches the player.
 */
#include "online/LobbyTexts.h"

#include <iterator>
#include <string>
#include <string_view>

#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "presentation/GameTexts.h"

namespace bq {
namespace {

struct Phrase {
  std::string_view fixed;
  std::string_view key;
};

// The lobby controller's status lines without their progress marks.
constexpr Phrase STATUS_LINES[] = {
    {"connect", "LOBBY_STATUS_CONNECTING"},
    {"search player", "LOBBY_STATUS_SEARCHING"},
    {"Joining to room", "LOBBY_STATUS_JOINING"},
    {"Disconnected, maybe no internet?", "LOBBY_STATUS_DISCONNECTED"},
};

// The room service's refusals a player meets when joining, in the service's words.
constexpr Phrase REASONS[] = {
    {"Room does not exist", "LOBBY_REASON_ROOM_MISSING"},
    {"Room is closed", "LOBBY_REASON_ROOM_CLOSED"},
    {"Room is full", "LOBBY_REASON_ROOM_FULL"},
    {"The server cannot host more rooms", "LOBBY_REASON_SERVER_FULL"},
};

// The whole text must match, capitals included; null means that the table has no words for it.
const Phrase* FindPhrase(std::string_view text, const Phrase* begin, const Phrase* end) {
  for (const Phrase* phrase = begin; phrase != end; ++phrase) {
    if (phrase->fixed == text) return phrase;
  }
  return nullptr;
}

}  // namespace

std::string ShownStatusLine(const World& world, const std::string& fixedLine) {
  // "search player_" splits into "search player" and "_", "connect..." into "connect" and "...".
  // Without the split, each length of the progress marks would need its own table row.
  std::size_t wordsEnd = fixedLine.find_last_not_of("._");
  // An empty line, or one made only of marks, has no words to look up.
  if (wordsEnd == std::string::npos) return fixedLine;
  std::string_view words = std::string_view(fixedLine).substr(0, wordsEnd + 1);
  const Phrase* phrase = FindPhrase(words, std::begin(STATUS_LINES), std::end(STATUS_LINES));
  if (!phrase) return fixedLine;
  return GameText(world, phrase->key, {{"progress", fixedLine.substr(wordsEnd + 1)}});
}

std::string RegionName(const World& world, const std::string& code) {
  const Localization* localization = world.TryGet<Localization>();
  std::string key = "REGION_" + code;
  // The entry is checked before it is used, so a region without a translation shows its code.
  if (!localization || code.empty() || !localization->HasEntry("UI", key)) return code;
  return GameText(world, key);
}

std::string ServerLine(const World& world, const std::string& regionCode) {
  return GameText(world, "LOBBY_SERVER", {{"region", RegionName(world, regionCode)}});
}

std::string DefaultNickname(const World& world, int number) {
  return GameText(world, "LOBBY_DEFAULT_NICKNAME", {{"number", std::to_string(number)}});
}

std::string JoinFailedLine(const World& world, const std::string& reason) {
  const Phrase* known = FindPhrase(reason, std::begin(REASONS), std::end(REASONS));
  return GameText(world, "LOBBY_JOIN_FAILED", {{"reason", known ? GameText(world, known->key) : reason}});
}

}  // namespace bq
