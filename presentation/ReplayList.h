#pragma once
// The replay screen: the kept replays of the data folder (engine/runner/Replay.h's ReplayStore),
// newest first, ROWS to a page, each row a button that names its date (local time), mode and
// result; pressing one plays that replay in the window (ReplayActions, the program's part). The
// newer / older buttons turn the pages; with no replays a line says so. The list is read each
// time the screen opens, so a match just lost is on it.
//
// Operations: "OpenReplays", "CloseReplays", "NewerReplays", "OlderReplays", "PlayReplay0" ...
// "PlayReplay<ROWS - 1>". The dump shows the screen's rows ("replays": their texts and whether
// each can be played).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class Button;
class Text;
struct ReplaySummary;

class ReplayList : public ComponentOf<ReplayList> {
 public:
  static constexpr int ROWS = 5;

  // Set by the scene.
  Ref<GameObject> screen;
  std::vector<Ref<Button>> rows;  // ROWS of them, top first
  std::vector<Ref<Text>> rowTexts;
  Ref<Text> emptyText;  // shown when there is no replay
  Ref<Button> newer;
  Ref<Button> older;

  void Open();
  void Close();
  void Play(int row);

  // A row's text: "<date> · <mode> · <result>" in the player's language; online the mode names
  // the other player and the result is this device's player's. A replay this game cannot play
  // (from an older version, say) has a row that says so and does not react.
  static std::string RowText(const World& world, const ReplaySummary& replay);

  void Awake() override;
  void Dump(nlohmann::json& out) const override;
  void RemapReferences(const CloneMap& map) override;

 private:
  void ShowPage();
  // The entry a row of this page shows (past the end when there is none).
  std::size_t IndexOf(int row) const;

  struct Entry {
    std::filesystem::path file;
    std::string text;
    bool playable = false;
  };
  std::vector<Entry> entries_;  // newest first
  int page_ = 0;
};

}  // namespace bq
