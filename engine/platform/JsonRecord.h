#pragma once
// Plain records as JSON text, members in the order the record lists them.
//
// A record lists its fields once, for writing and reading alike:
//
//   struct Placement {
//     std::string name; float x = 0, y = 0;
//     template <class Visitor> void VisitFields(Visitor& visit) { visit("name", name); visit("x", x); visit("y", y); }
//   };
//   std::string text = WriteJsonRecord(placement);     // {"name":"Bin","x":0.5,"y":-1.0}
//   Placement back; ReadJsonRecord(text, back);
//
// Reading is tolerant: a member that is missing or of the wrong type leaves the field as it was
// (its default); text that is not a JSON object reads nothing and ReadJsonRecord returns false.
// Field types: bool, integers, float, double, std::string.
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace bq {

class JsonRecordWriter {
 public:
  template <class T>
  JsonRecordWriter& operator()(const char* name, const T& value) {
    json_[name] = value;
    return *this;
  }
  const nlohmann::ordered_json& Json() const { return json_; }
  std::string Text() const { return json_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace); }

 private:
  nlohmann::ordered_json json_ = nlohmann::ordered_json::object();
};

class JsonRecordReader {
 public:
  explicit JsonRecordReader(std::string_view text)
      : json_(nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false)) {
    if (!json_.is_object()) {
      json_ = nlohmann::ordered_json::object();
      ok_ = false;
    }
  }
  bool Ok() const { return ok_; }

  template <class T>
  JsonRecordReader& operator()(const char* name, T& value) {
    auto found = json_.find(name);
    if (found == json_.end()) return *this;
    if constexpr (std::is_same_v<T, bool>) {
      if (found->is_boolean()) value = found->template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
      // An integer out of the field's range would wrap; it keeps the default instead.
      if (found->is_number_unsigned()) {
        auto number = found->template get<unsigned long long>();
        if (std::in_range<T>(number)) value = static_cast<T>(number);
      } else if (found->is_number_integer()) {
        auto number = found->template get<long long>();
        if (std::in_range<T>(number)) value = static_cast<T>(number);
      }
    } else if constexpr (std::is_floating_point_v<T>) {
      if (found->is_number()) value = found->template get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (found->is_string()) value = found->template get<std::string>();
    } else {
      static_assert(sizeof(T) == 0, "JsonRecordReader: unsupported field type");
    }
    return *this;
  }

 private:
  nlohmann::ordered_json json_;
  bool ok_ = true;
};

template <class Record>
std::string WriteJsonRecord(const Record& record) {
  JsonRecordWriter writer;
  // VisitFields serves both directions and so is not const; records are small, visit a copy.
  Record copy = record;
  copy.VisitFields(writer);
  return writer.Text();
}

template <class Record>
bool ReadJsonRecord(std::string_view text, Record& record) {
  JsonRecordReader reader(text);
  if (!reader.Ok()) return false;
  record.VisitFields(reader);
  return true;
}

}  // namespace bq
