#pragma once
// BQ_ASSERT(condition, message): a promise of our own code, checked where a bug of ours would
// show (a value taken from a failed Result, a reference used after its object was destroyed, a
// system a program forgot to add). On in every build (tests run the release configuration, and
// a wrong value carried on is worse there than a stop): a broken promise writes
// "assertion failed: <condition>: <message> (file:line)" to standard error and the log, then
// aborts.
//
// Not for what comes from outside (files, the network, players' input, settings): those are
// errors the game handles and reports (Result, Log::Error), never assertions.
#include <string_view>

namespace bq::detail {
[[noreturn]] void AssertFailed(const char* condition, std::string_view message, const char* file, int line);
}  // namespace bq::detail

#define BQ_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0) : ::bq::detail::AssertFailed(#condition, (message), __FILE__, __LINE__))
