#include "engine/Assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Log.h"

namespace bq::detail {

void AssertFailed(const char* condition, std::string_view message, const char* file, int line) {
  std::string text = std::string("assertion failed: ") + condition + ": " + std::string(message) + " (" + file + ":" +
                     std::to_string(line) + ")";
  // Standard error first and unbuffered: the log may be quiet (tests) or itself broken.
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  Log::Error(text);
  std::abort();
}

}  // namespace bq::detail
