#pragma once
// The localized texts of one language, read from scenes/data/locales/<code>.json:
//
//   {
//     "locale": "fr",                  the language code, equal to the file's name
//     "name": "Français",              the language's own name, for menus
//     "tables": {                      string tables by name
//       "Engine": {
//         "KEY": "texte avec {name}",
//         "COUNTED": {"count": "seconds", "one": "{seconds} seconde", "other": "{seconds} secondes"}
//       }
//     }
//   }
//
// An entry is a string, or a plural entry: an object naming the value that holds the count
// ("count") and one text per plural category of the language (PluralRules.h), "other" always
// among them. Named values are fmt replacement fields (LocalizedFormat.h).
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/platform/Result.h"

namespace bq {

// A text that depends on a count: the form of the count's plural category, "other" for a
// category the entry has no form for.
struct PluralEntry {
  std::string count;                                      // the named value holding the count
  std::map<std::string, std::string, std::less<>> forms;  // plural category -> text

  // The form for `category`, else the "other" form.
  const std::string& Form(std::string_view category) const;
};

struct LocaleTable {
  using Entries = std::map<std::string, std::string, std::less<>>;
  using PluralEntries = std::map<std::string, PluralEntry, std::less<>>;

  std::string code;
  std::string name;
  std::map<std::string, Entries, std::less<>> tables;
  // The plural entries, by table; a key is either in `tables` or here.
  std::map<std::string, PluralEntries, std::less<>> plurals;

  // The entry, or nullptr when the table or the key is missing.
  const std::string* Find(std::string_view table, std::string_view key) const;
  const PluralEntry* FindPlural(std::string_view table, std::string_view key) const;

  // An error names what is wrong (not JSON, a member missing or of the wrong type, a code that
  // differs from `expectedCode` when one is given).
  static Result<LocaleTable> Parse(std::string_view text, std::string_view expectedCode = {});
  static Result<LocaleTable> Load(const std::filesystem::path& path, std::string_view expectedCode = {});
};

}  // namespace bq
