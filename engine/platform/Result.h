#pragma once
// Result<T>: a value or an error message, for failures that are part of normal life (files,
// parsing, decoding). Callers test it before use; Value() on an error is our bug.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/Assert.h"

namespace bq {

struct Error {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}
  bool Ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return Ok(); }
  T& Value() {
    BQ_ASSERT(Ok(), "Result::Value on an error: test Ok() first");
    return std::get<T>(state_);
  }
  const T& Value() const {
    BQ_ASSERT(Ok(), "Result::Value on an error: test Ok() first");
    return std::get<T>(state_);
  }
  const std::string& ErrorMessage() const {
    static const std::string none;
    return Ok() ? none : std::get<Error>(state_).message;
  }

 private:
  std::variant<T, Error> state_;
};

// For operations that return nothing but can fail.
struct Done {};
using Status = Result<Done>;
inline Status Success() { return Done{}; }

}  // namespace bq
