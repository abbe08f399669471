#include "services/BuildSettings.h"

#include <charconv>
#include <map>
#include <mutex>
#include <optional>

#include "engine/Log.h"

namespace bq {
namespace {

std::mutex& StoreMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::string, std::string, std::less<>>& Store() {
  static std::map<std::string, std::string, std::less<>> store;
  return store;
}

std::optional<std::string> Find(std::string_view key) {
  std::lock_guard lock(StoreMutex());
  auto found = Store().find(key);
  if (found == Store().end()) return std::nullopt;
  return found->second;
}

void ReportBadValue(std::string_view key, const std::string& value, const char* type) {
  Log::ErrorF("build settings: '{}' is not a {} for {}; the default is used", value, type, key);
}

}  // namespace

void BuildSettings::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(StoreMutex());
  Store().insert_or_assign(std::string(key), std::string(value));
}

bool BuildSettings::Has(std::string_view key) { return Find(key).has_value(); }

std::string BuildSettings::Get(std::string_view key, std::string_view defaultValue) {
  return Find(key).value_or(std::string(defaultValue));
}

bool BuildSettings::GetBool(std::string_view key, bool defaultValue) {
  auto value = Find(key);
  if (!value) return defaultValue;
  if (*value == "true" || *value == "1" || *value == "yes" || *value == "on") return true;
  if (*value == "false" || *value == "0" || *value == "no" || *value == "off") return false;
  ReportBadValue(key, *value, "boolean");
  return defaultValue;
}

int BuildSettings::GetInt(std::string_view key, int defaultValue) {
  auto value = Find(key);
  if (!value) return defaultValue;
  int number = 0;
  auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
  if (error != std::errc{} || end != value->data() + value->size()) {
    ReportBadValue(key, *value, "whole number");
    return defaultValue;
  }
  return number;
}

double BuildSettings::GetDouble(std::string_view key, double defaultValue) {
  auto value = Find(key);
  if (!value) return defaultValue;
  double number = 0;
  auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
  if (error != std::errc{} || end != value->data() + value->size()) {
    ReportBadValue(key, *value, "number");
    return defaultValue;
  }
  return number;
}

void BuildSettings::Remove(std::string_view key) {
  std::lock_guard lock(StoreMutex());
  if (auto found = Store().find(key); found != Store().end()) Store().erase(found);
}

void BuildSettings::Clear() {
  std::lock_guard lock(StoreMutex());
  Store().clear();
}

}  // namespace bq
