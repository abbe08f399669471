#pragma once
// Values carried by the room service: event payloads, remote-call arguments and player
// property tables. A value is nil, a boolean, a 64-bit integer, a floating-point number,
// a UTF-8 string or an array of values; a Table maps string keys to values.
//
// On the wire a value is plain msgpack (nil, bool, int, float32/64, str, array), so any
// msgpack writer can produce one. Tables are msgpack maps with string keys. Nested tables
// inside a value are not part of the format; arrays may nest up to MAX_VALUE_DEPTH.

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace roomservice {

class Value;
using ValueArray = std::vector<Value>;
using Table = std::map<std::string, Value>;

class Value {
 public:
  enum class Type : std::uint8_t { Nil, Bool, Int, Float, String, Array };

  Value() = default;
  Value(bool value) : data(value) {}
  template <typename Integer>
  requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) Value(Integer value)
      : data(static_cast<std::int64_t>(value)) {}
  Value(double value) : data(value) {}
  Value(float value) : data(static_cast<double>(value)) {}
  Value(const char* value) : data(std::string(value)) {}
  Value(std::string value) : data(std::move(value)) {}
  Value(ValueArray value) : data(std::move(value)) {}

  Type GetType() const { return static_cast<Type>(data.index()); }
  bool IsNil() const { return GetType() == Type::Nil; }
  bool IsBool() const { return GetType() == Type::Bool; }
  bool IsInt() const { return GetType() == Type::Int; }
  bool IsFloat() const { return GetType() == Type::Float; }
  bool IsString() const { return GetType() == Type::String; }
  bool IsArray() const { return GetType() == Type::Array; }

  // Accessors return the stored value, or the fallback when the value has another type.
  bool AsBool(bool fallback = false) const;
  std::int64_t AsInt(std::int64_t fallback = 0) const;
  // Integers convert to double here, so a sender may write 1 for 1.0.
  double AsFloat(double fallback = 0.0) const;
  const std::string& AsString() const;  // "" unless a string
  const ValueArray& AsArray() const;    // empty unless an array

  bool operator==(const Value& other) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, ValueArray> data;
};

// Short text for logs and test messages, e.g. [1, "a", true].
std::string ToDebugString(const Value& value);
std::string ToDebugString(const Table& table);

}  // namespace roomservice
