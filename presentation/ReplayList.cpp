/*
 * Reads the kept replays into entries_ and shows them one page at a time. Open loads every
 * summary, builds its row text and shows the first page; the page operations change page_ and call
 * ShowPage, which fills the buttons and texts again. IndexOf turns a row of the current page into
 * an index into entries_, and ShowPage, Play and Dump all go through it, so what is seen, pressed
 * and dumped is the same entry. Close empties the list until the next Open.
 */
#include "presentation/ReplayList.h"

#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Paths.h"
#include "engine/runner/Replay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "presentation/GameTexts.h"
#include "presentation/ReplayActions.h"

namespace bq {
namespace {

// The replay's UTC date as the player's local time, "2026-12-25 22:40"; the stored text when it
// cannot be read.
std::string LocalDate(const std::string& utc) {
  std::tm parsed{};
  if (strptime(utc.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parsed) == nullptr) return utc;
  // timegm reads the fields as UTC, where mktime would take them as local time. One hour east of
  // UTC, "2026-12-25T21:40:00Z" becomes "2026-12-25 22:40".
  const std::time_t moment = timegm(&parsed);
  std::tm local{};
  localtime_r(&moment, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

const char* ResultKey(const std::string& winner) {
  if (winner == "player1") return "REPLAY_WON_PLAYER1";
  if (winner == "player2") return "REPLAY_WON_PLAYER2";
  if (winner == "computer") return "REPLAY_WON_COMPUTER";
  return "REPLAY_NO_WINNER";
}

}  // namespace

std::string ReplayList::RowText(const World& world, const ReplaySummary& replay) {
  const nlohmann::json& result = replay.result;
  int player1Score = result.value("player1Score", 0);
  int player2Score = result.value("player2Score", 0);
  std::string mode;
  std::string outcome;
  if (replay.mode == "Online") {
    // This device's match: whom its player met, and whether they won; their score first.
    mode = GameText(world, "REPLAY_MODE_ONLINE", {{"opponent", result.value("opponent", std::string())}});
    const std::string you = result.value("you", std::string());
    const std::string winner = result.value("winner", std::string());
    // "none" is tested first; a winner that is neither "none" nor this player counts as a loss.
    outcome = GameText(world, winner == "none" ? "REPLAY_NO_WINNER"
                              : winner == you  ? "REPLAY_YOU_WON"
                                               : "REPLAY_YOU_LOST");
    // Puts this player's score first: as player2, stored scores of 3 and 7 are shown as 7 and 3.
    if (you == "player2") std::swap(player1Score, player2Score);
  } else {
    mode = GameText(world, replay.mode == "OnePlayer" ? "REPLAY_MODE_ONE_PLAYER" : "REPLAY_MODE_TWO_PLAYERS");
    outcome = GameText(world, ResultKey(result.value("winner", std::string())));
  }
  // Replaces the outcome worked out above with the reason; this row's text is given no scores.
  if (!replay.playable) {
    // Shown for what it was, but it cannot be watched: the row says why.
    outcome = GameText(world, replay.olderVersion ? "REPLAY_OLDER_VERSION" : "REPLAY_NEWER_VERSION");
    return GameText(world, "REPLAY_ROW_UNPLAYABLE",
                    {{"date", LocalDate(replay.date)}, {"mode", mode}, {"reason", outcome}});
  }
  return GameText(world, "REPLAY_ROW",
                  {{"date", LocalDate(replay.date)},
                   {"mode", mode},
                   {"result", outcome},
                   {"player1Score", player1Score},
                   {"player2Score", player2Score}});
}

// Row 3 of page 2 is entry 2 * 5 + 3 = 13. The result is not checked against the list, so callers
// compare it with entries_.size() first.
std::size_t ReplayList::IndexOf(int row) const {
  return static_cast<std::size_t>(page_) * ROWS + static_cast<std::size_t>(row);
}

void ReplayList::Awake() {
  RegisterOperation("OpenReplays", [this] { Open(); });
  RegisterOperation("CloseReplays", [this] { Close(); });
  RegisterOperation("NewerReplays", [this] {
    if (page_ > 0) --page_;
    ShowPage();
  });
  RegisterOperation("OlderReplays", [this] {
    // Turns only if an entry lies beyond this page. With 12 entries page 1 can still turn (10 <
    // 12) but page 2 cannot; with exactly 10, page 1 is the last, so no empty page appears.
    if ((page_ + 1) * ROWS < static_cast<int>(entries_.size())) ++page_;
    ShowPage();
  });
  for (int row = 0; row < ROWS; ++row) RegisterOperation(fmt::format("PlayReplay{}", row), [this, row] { Play(row); });
}

void ReplayList::Open() {
  entries_.clear();
  page_ = 0;
  if (const auto* paths = world().TryGet<PathSystem>()) {
    const ReplayStore store(paths->paths.userDataDir / "replays");
    std::vector<std::filesystem::path> files = store.Files();
    // Walked backwards to put the newest first, which relies on Files() giving the oldest first.
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
      auto replay = LoadReplaySummary(*file);
      if (!replay) {
        // One broken file hides only itself.
        Log::ErrorF("replays: {}", replay.ErrorMessage());
        continue;
      }
      if (!replay.Value().playable) Log::InfoF("replays: {} is not played: {}", file->string(), replay.Value().whyNot);
      // The text is made once here, so a change of language shows at the next Open. Unplayable
      // replays are kept too, with their flag.
      entries_.push_back({*file, RowText(world(), replay.Value()), replay.Value().playable});
    }
  }
  if (GameObject* shown = screen.Get()) shown->SetActive(true);
  ShowPage();
}

void ReplayList::Close() {
  if (GameObject* shown = screen.Get()) shown->SetActive(false);
  entries_.clear();
}

void ReplayList::Play(int row) {
  const std::size_t index = IndexOf(row);
  // The row needs its own check: on page 1, row -1 would wrap round to index 4, an entry of the
  // previous page. The index check covers the unused rows of a last page and a closed list.
  if (row < 0 || row >= ROWS || index >= entries_.size() || !entries_[index].playable) return;
  auto* actions = world().TryGet<ReplayActions>();
  if (actions == nullptr) {
    Log::Info("replays: this run cannot play a replay");
    return;
  }
  Log::InfoF("replays: playing {}", entries_[index].file.string());
  actions->PlayReplay(entries_[index].file);
}

void ReplayList::ShowPage() {
  for (int row = 0; row < ROWS && row < static_cast<int>(rows.size()); ++row) {
    const std::size_t index = IndexOf(row);
    const bool used = index < entries_.size();
    if (Button* button = rows[row].Get()) {
      button->gameObject().SetActive(used);
      // An unused row's index lies past the end, so used must be tested before entries_ is read.
      button->SetInteractable(used && entries_[index].playable);
    }
    if (row < static_cast<int>(rowTexts.size())) {
      if (Text* text = rowTexts[row].Get()) text->SetText(used ? entries_[index].text : std::string());
    }
  }
  if (Text* text = emptyText.Get()) text->gameObject().SetActive(entries_.empty());
  if (Button* button = newer.Get()) button->SetInteractable(page_ > 0);
  // The same condition as in "OlderReplays", so the button is enabled just when the operation
  // would turn the page.
  if (Button* button = older.Get()) button->SetInteractable((page_ + 1) * ROWS < static_cast<int>(entries_.size()));
}

void ReplayList::Dump(nlohmann::json& out) const {
  if (!screen || !screen->activeSelf()) return;
  nlohmann::json shown = nlohmann::json::array();
  for (int row = 0; row < ROWS; ++row) {
    const std::size_t index = IndexOf(row);
    if (index < entries_.size()) shown.push_back(entries_[index].text);
  }
  nlohmann::json playable = nlohmann::json::array();
  for (int row = 0; row < ROWS; ++row) {
    const std::size_t index = IndexOf(row);
    // Unused rows are skipped in both loops, so the two arrays have equal length and match by
    // position.
    if (index < entries_.size()) playable.push_back(entries_[index].playable);
  }
  out["replays"] = {{"page", page_}, {"count", entries_.size()}, {"rows", shown}, {"playable", playable}};
}

// Points a clone's references at the clone's own objects through the map; the entries and the page
// are left as they are.
void ReplayList::RemapReferences(const CloneMap& map) {
  screen = map.Map(screen);
  for (Ref<Button>& row : rows) row = map.Map(row);
  for (Ref<Text>& text : rowTexts) text = map.Map(text);
  emptyText = map.Map(emptyText);
  newer = map.Map(newer);
  older = map.Map(older);
}

}  // namespace bq
