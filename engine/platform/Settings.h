#pragma once
// The settings store: the player's choices (language, sound switches, nickname, placements),
// integers and strings by key, kept in one JSON file `settings.json` in the settings folder.
//
// File format: one JSON object, each member a key with an integer (32-bit) or a string value,
// e.g. {"MusicPreference": 1, "language_setting_key": "fr"}. A key holds one type at a time;
// setting the other type replaces it.
//
// Values live in memory; Save writes the whole store at once (WriteFileAtomically: the old file
// stays whole if anything fails). Values set and not saved are lost when the program ends without
// Save or Flush; the program calls Flush at a clean exit.
//
// Loading (in the constructor): a missing file gives an empty store; a file that is not JSON or
// not of the shape above is renamed to "settings.json.corrupt-<UTC timestamp>" beside it, an
// [error] line says so, and the store starts empty (every key at its default).
//
// Errors: reading a key as the wrong type is the caller's mistake: an [error] line and the
// default. A failed save returns the error (and logs it); the values stay in memory.
// Main thread only.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/EngineSystem.h"
#include "engine/platform/Result.h"

namespace bq {

class Settings : public EngineSystem {
 public:
  static constexpr const char* FILE_NAME = "settings.json";

  // Loads `folder`/settings.json. The folder is created by the first save, not here.
  explicit Settings(std::filesystem::path folder);

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int defaultValue = 0) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the whole store now.
  Status Save();
  // Saves when something changed since the last successful save (the program's exit path).
  Status Flush();
  bool HasUnsavedChanges() const { return dirty_; }

  const std::filesystem::path& FilePath() const { return filePath_; }

 private:
  using Value = std::variant<int, std::string>;

  void Load();
  void KeepCorruptFileAside(const std::string& reason);

  std::filesystem::path folder_;
  std::filesystem::path filePath_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace bq
