/*
 * Turns a language's JSON text into a LocaleTable and answers look-ups in it. Load reads the file
 * and hands the text to Parse, which sorts entries into plain strings and plural entries, the
 * latter checked by ParsePlural. Parsing is all or nothing: the first bad entry fails the whole
 * table. The look-ups depend on those checks, since Form counts on an "other" text being there.
 */
#include "engine/platform/LocaleTable.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/platform/AtomicFile.h"
#include "engine/platform/PluralRules.h"

namespace bq {
namespace {

// Checks one plural object and copies it into a PluralEntry. `where` is the entry's "table/key"
// and serves only the error texts.
Result<PluralEntry> ParsePlural(const nlohmann::json& entry, std::string_view where) {
  auto count = entry.find("count");
  if (count == entry.end() || !count->is_string() || count->get<std::string>().empty()) {
    return Error{fmt::format("plural entry {} has no \"count\" naming its value", where)};
  }
  PluralEntry plural;
  plural.count = count->get<std::string>();
  for (auto& [category, text] : entry.items()) {
    // This member shares the object with the forms but names a value, so it must not be stored as
    // a text.
    if (category == "count") continue;
    if (!IsPluralCategory(category)) {
      return Error{fmt::format("plural entry {} has \"{}\", not a plural category", where, category)};
    }
    if (!text.is_string()) return Error{fmt::format("plural entry {} form \"{}\" is not a string", where, category)};
    plural.forms.emplace(category, text.get<std::string>());
  }
  // Form falls back on "other" without checking that it exists, so an entry without it must not
  // get past this point.
  if (!plural.forms.count("other")) return Error{fmt::format("plural entry {} has no \"other\" form", where)};
  return plural;
}

}  // namespace

// With the forms "one" and "other", the category "few" gives the "other" text. The entry must have
// an "other" form, because the second search is dereferenced unchecked. The reference points into
// `forms` and lives no longer than the entry.
const std::string& PluralEntry::Form(std::string_view category) const {
  auto found = forms.find(category);
  if (found == forms.end()) found = forms.find(std::string_view("other"));
  return found->second;
}

// The pointer refers to the string inside the map, so it is good only while this table exists and
// keeps the entry.
const std::string* LocaleTable::Find(std::string_view table, std::string_view key) const {
  auto foundTable = tables.find(table);
  if (foundTable == tables.end()) return nullptr;
  auto foundEntry = foundTable->second.find(key);
  return foundEntry == foundTable->second.end() ? nullptr : &foundEntry->second;
}

// Searches only the plural entries: a key with a plain string gives nullptr here, so a caller that
// accepts both kinds has to ask Find as well.
const PluralEntry* LocaleTable::FindPlural(std::string_view table, std::string_view key) const {
  auto foundTable = plurals.find(table);
  if (foundTable == plurals.end()) return nullptr;
  auto foundEntry = foundTable->second.find(key);
  return foundEntry == foundTable->second.end() ? nullptr : &foundEntry->second;
}

Result<LocaleTable> LocaleTable::Parse(std::string_view text, std::string_view expectedCode) {
  nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error comes back as a discarded value instead of being thrown.
  if (document.is_discarded()) return Error{"not JSON"};
  if (!document.is_object()) return Error{"not a JSON object"};
  auto locale = document.find("locale");
  auto name = document.find("name");
  auto tables = document.find("tables");
  if (locale == document.end() || !locale->is_string()) return Error{"\"locale\" missing or not a string"};
  if (name == document.end() || !name->is_string()) return Error{"\"name\" missing or not a string"};
  if (tables == document.end() || !tables->is_object()) return Error{"\"tables\" missing or not an object"};

  LocaleTable result;
  result.code = locale->get<std::string>();
  result.name = name->get<std::string>();
  // Localization passes the code it built the file name from, so an fr.json that says "de" is
  // refused. An empty expectedCode skips the check.
  if (!expectedCode.empty() && result.code != expectedCode) {
    return Error{fmt::format("\"locale\" is \"{}\", expected \"{}\"", result.code, expectedCode)};
  }
  for (auto& [tableName, entries] : tables->items()) {
    if (!entries.is_object()) return Error{fmt::format("table \"{}\" is not an object", tableName)};
    // Created before its entries are read, so a table that is empty or has only plural entries
    // still appears in `tables`.
    Entries& table = result.tables[tableName];
    for (auto& [key, entry] : entries.items()) {
      if (entry.is_object()) {
        Result<PluralEntry> plural = ParsePlural(entry, fmt::format("{}/{}", tableName, key));
        if (!plural) return Error{plural.ErrorMessage()};
        // Together with the `continue`, this keeps a plural key out of `tables`, so a key is found
        // by one of the two look-ups and not by both.
        result.plurals[tableName].emplace(key, std::move(plural.Value()));
        continue;
      }
      if (!entry.is_string()) {
        return Error{fmt::format("entry {}/{} is neither a string nor a plural entry", tableName, key)};
      }
      table.emplace(key, entry.get<std::string>());
    }
  }
  return result;
}

Result<LocaleTable> LocaleTable::Load(const std::filesystem::path& path, std::string_view expectedCode) {
  Result<std::string> text = ReadWholeFile(path);
  if (!text) return Error{text.ErrorMessage()};
  Result<LocaleTable> table = Parse(text.Value(), expectedCode);
  // Parse sees only the text, so the path is added here to tell which file is wrong.
  if (!table) return Error{fmt::format("{}: {}", path.string(), table.ErrorMessage())};
  return table;
}

}  // namespace bq
