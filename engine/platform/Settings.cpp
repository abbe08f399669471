/*
 * Reads a JSON file into an in-memory map once, at construction, and writes the whole map back on
 * request. The getters and setters touch only the map; setters and effective deletes raise dirty_,
 * which a successful Save clears and Flush consults. Loading never raises it, so a run that
 * changes nothing leaves Flush with nothing to write, even after a corrupt file was set aside.
 */
#include "engine/platform/Settings.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"

namespace bq {
namespace {

std::string UtcTimestamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// Strings that are not valid UTF-8 (a pasted nickname, say) are written with replacement
// characters rather than failing the whole save.
std::string Serialise(const nlohmann::json& document) {
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

// filePath_ is built from folder_, not from the moved-from parameter, so folder_ has to stay
// declared before filePath_ in the class.
Settings::Settings(std::filesystem::path folder) : folder_(std::move(folder)), filePath_(folder_ / FILE_NAME) {
  Load();
}

void Settings::Load() {
  Result<std::string> text = ReadWholeFile(filePath_);
  if (!text) {
    // No file yet is the first start; anything else is worth a line but not the corrupt path,
    // since the file itself may be fine (a permission problem, for one).
    if (text.ErrorMessage().rfind("missing", 0) != 0) Log::ErrorF("settings: {}", text.ErrorMessage());
    return;
  }
  nlohmann::json document = nlohmann::json::parse(text.Value(), nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return KeepCorruptFileAside("not JSON");
  if (!document.is_object()) return KeepCorruptFileAside("not a JSON object");

  // Filled apart from values_ and moved in only once the whole file has been read: one bad value,
  // such as true, null, 1.0 or a nested object, rejects the file rather than that key alone.
  std::map<std::string, Value, std::less<>> loaded;
  for (auto& [key, value] : document.items()) {
    if (value.is_string()) {
      loaded.emplace(key, value.get<std::string>());
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
               value.get<std::int64_t>() <= std::numeric_limits<int>::max()) {
      loaded.emplace(key, static_cast<int>(value.get<std::int64_t>()));
    } else {
      return KeepCorruptFileAside(fmt::format("key \"{}\" is neither a 32-bit integer nor a string", key));
    }
  }
  values_ = std::move(loaded);
}

void Settings::KeepCorruptFileAside(const std::string& reason) {
  std::string base = filePath_.string() + ".corrupt-" + UtcTimestamp();
  std::filesystem::path aside = base;
  std::error_code error;
  // Two corrupt files within one second would share a name, so suffixes are tried: "...Z", then
  // "...Z-1", then "...Z-2". If exists() itself fails it returns false, which ends the loop and
  // leaves the rename to report the trouble.
  for (int attempt = 1; std::filesystem::exists(aside, error); ++attempt) {
    aside = base + "-" + std::to_string(attempt);
  }
  std::filesystem::rename(filePath_, aside, error);
  if (error) {
    Log::ErrorF("settings: {} is corrupt ({}) and cannot be kept aside ({}); starting with defaults",
                filePath_.string(), reason, error.message());
  } else {
    Log::ErrorF("settings: {} is corrupt ({}); kept aside as {}; starting with defaults", filePath_.string(), reason,
                aside.string());
  }
  values_.clear();
}

bool Settings::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int Settings::GetInt(std::string_view key, int defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return defaultValue;
  // get_if gives null when the key holds the other type, so a mismatch ends in the log line and
  // the default instead of an exception.
  if (const int* value = std::get_if<int>(&found->second)) return *value;
  Log::ErrorF("settings: \"{}\" holds a string, read as an integer", key);
  return defaultValue;
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) const {
  auto found = values_.find(key);
  if (found == values_.end()) return std::string(defaultValue);
  if (const std::string* value = std::get_if<std::string>(&found->second)) return *value;
  Log::ErrorF("settings: \"{}\" holds an integer, read as a string", key);
  return std::string(defaultValue);
}

void Settings::SetInt(std::string_view key, int value) {
  auto found = values_.find(key);
  if (found == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    found->second = value;
  }
  // Raised even when the new value equals the old one, so the next Flush writes the file again.
  dirty_ = true;
}

void Settings::SetString(std::string_view key, std::string_view value) {
  auto found = values_.find(key);
  if (found == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
  } else {
    found->second = std::string(value);
  }
  dirty_ = true;
}

void Settings::DeleteKey(std::string_view key) {
  auto found = values_.find(key);
  if (found == values_.end()) return;
  values_.erase(found);
  dirty_ = true;
}

void Settings::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

Status Settings::Save() {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& entry : values_) {
    const std::string& key = entry.first;
    std::visit([&document, &key](const auto& held) { document[key] = held; }, entry.second);
  }
  Status made = EnsureFolder(folder_);
  // A folder that cannot be made passes its error on as the write's result, so both failures share
  // the log line and return below.
  Status written = made ? WriteFileAtomically(filePath_, Serialise(document)) : made;
  if (!written) {
    Log::ErrorF("settings: save failed: {}", written.ErrorMessage());
    return written;
  }
  // Reached only after a successful write; a failed save leaves dirty_ as it was, so changes still
  // pending are tried again by the next Flush.
  dirty_ = false;
  return Success();
}

Status Settings::Flush() { return dirty_ ? Save() : Success(); }

}  // namespace bq
