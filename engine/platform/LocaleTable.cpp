#include "engine/platform/LocaleTable.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/platform/AtomicFile.h"

namespace bq {

const std::string* LocaleTable::Find(std::string_view table, std::string_view key) const {
  auto foundTable = tables.find(table);
  if (foundTable == tables.end()) return nullptr;
  auto foundEntry = foundTable->second.find(key);
  return foundEntry == foundTable->second.end() ? nullptr : &foundEntry->second;
}

Result<LocaleTable> LocaleTable::Parse(std::string_view text, std::string_view expectedCode) {
  nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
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
  if (!expectedCode.empty() && result.code != expectedCode) {
    return Error{fmt::format("\"locale\" is \"{}\", expected \"{}\"", result.code, expectedCode)};
  }
  for (auto& [tableName, entries] : tables->items()) {
    if (!entries.is_object()) return Error{fmt::format("table \"{}\" is not an object", tableName)};
    Entries& table = result.tables[tableName];
    for (auto& [key, entry] : entries.items()) {
      if (!entry.is_string()) return Error{fmt::format("entry {}/{} is not a string", tableName, key)};
      table.emplace(key, entry.get<std::string>());
    }
  }
  return result;
}

Result<LocaleTable> LocaleTable::Load(const std::filesystem::path& path, std::string_view expectedCode) {
  Result<std::string> text = ReadWholeFile(path);
  if (!text) return Error{text.ErrorMessage()};
  Result<LocaleTable> table = Parse(text.Value(), expectedCode);
  if (!table) return Error{fmt::format("{}: {}", path.string(), table.ErrorMessage())};
  return table;
}

}  // namespace bq
