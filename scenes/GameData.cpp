/*
 * Checks a data folder before use and stops at the first fault, which it reports as an error text.
 * CheckGameData gathers the fixed tables and one locale table per supported language, ReadTable
 * parses each, and MissingFile walks the parsed tree for strings that NamesAFile takes for file
 * names. No state is kept between calls.
 */
#include "scenes/GameData.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/platform/Localization.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// The tables the scenes and their layers read, relative to the data folder.
constexpr std::array TABLES{"art.json",    "bin.json",    "decor.json", "jokes.json",
                            "pieces.json", "sounds.json", "ui.json"};

bool NamesAFile(std::string_view text) {
  for (std::string_view extension : {".png", ".ogg", ".ttf", ".otf"}) {
    // The comparison is strict and case-sensitive: "a.png" counts, while a bare ".png" or "a.PNG"
    // does not.
    if (text.size() > extension.size() && text.substr(text.size() - extension.size()) == extension) return true;
  }
  return false;
}

// The first file named anywhere in `table` that does not exist; empty when all do.
fs::path MissingFile(const nlohmann::json& table, const fs::path& folder) {
  if (table.is_string()) {
    const std::string& text = table.get_ref<const std::string&>();
    if (!NamesAFile(text)) return {};
    // A relative name is resolved against the data folder, not the table's own, so "art/x.png" in
    // a locale table means folder/art/x.png.
    fs::path file = fs::path(text).is_absolute() ? fs::path(text) : folder / text;
    std::error_code error;
    return fs::is_regular_file(file, error) ? fs::path() : file;
  }
  if (table.is_structured()) {
    // Iterating a JSON object yields its values, so keys are not checked; the first missing file
    // ends the recursion.
    for (const auto& item : table) {
      if (fs::path missing = MissingFile(item, folder); !missing.empty()) return missing;
    }
  }
  return {};
}

Result<nlohmann::json> ReadTable(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return Error{fmt::format("the game data file {} is missing", file.string())};
  std::ifstream stream(file);
  // With exceptions off, a parse failure, including a stream that did not open, comes back as a
  // discarded value.
  nlohmann::json table = nlohmann::json::parse(stream, nullptr, false);
  if (table.is_discarded()) return Error{fmt::format("the game data file {} is not valid JSON", file.string())};
  return table;
}

}  // namespace

Status CheckGameData(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return Error{
        fmt::format("the game data folder {} is missing (set BINQUAKE_DATA_DIR, or reinstall)", folder.string())};
  }
  std::vector<fs::path> tables;
  for (const char* name : TABLES) tables.push_back(folder / name);
  for (const std::string& code : Localization::SupportedLocales())
    tables.push_back(folder / "locales" / (code + ".json"));
  for (const fs::path& file : tables) {
    auto table = ReadTable(file);
    if (!table) return Error{table.ErrorMessage()};
    if (fs::path missing = MissingFile(table.Value(), folder); !missing.empty()) {
      return Error{fmt::format("the game data file {} is missing (named in {})", missing.string(), file.string())};
    }
  }
  return Success();
}

}  // namespace bq
