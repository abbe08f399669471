/*
 * Typed reads of a Value and its text form for logs. Each accessor asks the variant for one
 * alternative and falls back when another is held, so a wrong type never throws. The printers
 * build on these accessors and recurse into arrays.
 */
#include "roomservice/protocol/Value.h"

#include <fmt/format.h>

namespace roomservice {

bool Value::AsBool(bool fallback) const {
  const bool* value = std::get_if<bool>(&data);
  return value ? *value : fallback;
}

std::int64_t Value::AsInt(std::int64_t fallback) const {
  const std::int64_t* value = std::get_if<std::int64_t>(&data);
  return value ? *value : fallback;
}

double Value::AsFloat(double fallback) const {
  if (const double* value = std::get_if<double>(&data)) return *value;
  // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
  if (const std::int64_t* value = std::get_if<std::int64_t>(&data)) return static_cast<double>(*value);
  return fallback;
}

// Returns a reference to avoid a copy; the shared static EMPTY gives it a target that outlives the
// call when no string is held.
const std::string& Value::AsString() const {
  static const std::string EMPTY;
  const std::string* value = std::get_if<std::string>(&data);
  return value ? *value : EMPTY;
}

const ValueArray& Value::AsArray() const {
  static const ValueArray EMPTY;
  const ValueArray* value = std::get_if<ValueArray>(&data);
  return value ? *value : EMPTY;
}

std::string ToDebugString(const Value& value) {
  switch (value.GetType()) {
    case Value::Type::Nil: return "nil";
    case Value::Type::Bool: return value.AsBool() ? "true" : "false";
    case Value::Type::Int: return fmt::format("{}", value.AsInt());
    case Value::Type::Float: return fmt::format("{}", value.AsFloat());
    // Quotes inside the text are not escaped, so the output is for reading, not parsing.
    case Value::Type::String: return fmt::format("\"{}\"", value.AsString());
    case Value::Type::Array: {
      std::string text = "[";
      for (std::size_t index = 0; index < value.AsArray().size(); ++index) {
        if (index > 0) text += ", ";
        text += ToDebugString(value.AsArray()[index]);
      }
      return text + "]";
    }
  }
  // Reached only when the type matches no enumerator, such as a variant left valueless by an
  // exception.
  return "?";
}

std::string ToDebugString(const Table& table) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : table) {
    if (!first) text += ", ";
    first = false;
    text += fmt::format("\"{}\": {}", key, ToDebugString(value));
  }
  return text + "}";
}

}  // namespace roomservice
