#pragma once
// The localized texts of one language, read from scenes/data/locales/<code>.json:
//
//   {
//     "locale": "fr",                  the language code, equal to the file's name
//     "name": "Français",              the language's own name, for menus
//     "tables": {                      string tables by name
//       "Engine": { "KEY": "texte avec {name}" }
//     }
//   }
//
// Every entry is a string; named values are fmt replacement fields (LocalizedFormat.h).
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/platform/Result.h"

namespace bq {

struct LocaleTable {
  using Entries = std::map<std::string, std::string, std::less<>>;

  std::string code;
  std::string name;
  std::map<std::string, Entries, std::less<>> tables;

  // The entry, or nullptr when the table or the key is missing.
  const std::string* Find(std::string_view table, std::string_view key) const;

  // An error names what is wrong (not JSON, a member missing or of the wrong type, a code that
  // differs from `expectedCode` when one is given).
  static Result<LocaleTable> Parse(std::string_view text, std::string_view expectedCode = {});
  static Result<LocaleTable> Load(const std::filesystem::path& path, std::string_view expectedCode = {});
};

}  // namespace bq
