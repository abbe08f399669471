/*
 * Keeps settings as text and converts them at each read, so a bad value is reported when a getter
 * asks for it, not when it is set. The getters all go through Find, which copies the text out
 * under the mutex; parsing and logging then run without the lock.
 */
#include "services/BuildSettings.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/Log.h"
#include "engine/World.h"

namespace bq {
namespace {

// A decimal number that is the whole text, as std::from_chars reads one: no blanks, no plus sign,
// no hexadecimal, nothing out of range. (strtod, as not every standard library has from_chars for
// doubles; the program keeps the "C" locale, so the point is '.'.)
std::optional<double> ParseNumber(const std::string& text) {
  // strtod would skip leading blanks and accept a plus sign, so both are refused beforehand.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) || text.front() == '+')
    return std::nullopt;
  if (text.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double number = std::strtod(text.c_str(), &end);
  // The end pointer must reach the end of the text: "2.5s" stops at the s and is refused.
  if (errno == ERANGE || end != text.c_str() + text.size()) return std::nullopt;
  return number;
}

void ReportBadValue(std::string_view key, const std::string& value, const char* type) {
  Log::ErrorF("build settings: '{}' is not a {} for {}; the default is used", value, type, key);
}

}  // namespace

BuildSettings& BuildSettings::Of(World& world) {
  if (BuildSettings* settings = world.TryGet<BuildSettings>()) return *settings;
  return world.AddSystem(std::make_unique<BuildSettings>());
}

std::optional<std::string> BuildSettings::Find(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto found = store_.find(key);
  if (found == store_.end()) return std::nullopt;
  // Returned as a copy, since a Set or Remove on another thread could change or free the stored
  // text once the lock is gone.
  return found->second;
}

void BuildSettings::Set(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  store_.insert_or_assign(std::string(key), std::string(value));
}

bool BuildSettings::Has(std::string_view key) const { return Find(key).has_value(); }

std::string BuildSettings::Get(std::string_view key, std::string_view defaultValue) const {
  return Find(key).value_or(std::string(defaultValue));
}

bool BuildSettings::GetBool(std::string_view key, bool defaultValue) const {
  auto value = Find(key);
  if (!value) return defaultValue;
  // The match is exact and case-sensitive: "True" is reported and gives the default.
  if (*value == "true" || *value == "1" || *value == "yes" || *value == "on") return true;
  if (*value == "false" || *value == "0" || *value == "no" || *value == "off") return false;
  ReportBadValue(key, *value, "boolean");
  return defaultValue;
}

int BuildSettings::GetInt(std::string_view key, int defaultValue) const {
  auto value = Find(key);
  if (!value) return defaultValue;
  int number = 0;
  const std::string& text = *value;  // owned by `value` for the whole call
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(text.data(), last, number);
  // "12px" parses as 12 but stops at the p, so it is refused; an empty text or a number too large
  // for int sets the error instead.
  if (error != std::errc{} || end != last) {
    ReportBadValue(key, *value, "whole number");
    return defaultValue;
  }
  return number;
}

double BuildSettings::GetDouble(std::string_view key, double defaultValue) const {
  auto value = Find(key);
  if (!value) return defaultValue;
  std::optional<double> number = ParseNumber(*value);
  if (!number) {
    ReportBadValue(key, *value, "number");
    return defaultValue;
  }
  return *number;
}

void BuildSettings::Remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  // Looking up first lets the string_view serve as the key without building a string; an absent
  // key changes nothing.
  if (auto found = store_.find(key); found != store_.end()) store_.erase(found);
}

}  // namespace bq
