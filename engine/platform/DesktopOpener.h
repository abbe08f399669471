#pragma once
// The desktop's opener (xdg-open): web pages in the system browser, files in their usual program.
//
// The opener is started with posix_spawnp and an argument vector, never through a shell, so a URL
// or path reaches it as one argument whatever characters it holds (";", "$(...)", quotes, blanks).
// The call does not wait for the opener: a thread reaps it when it ends. The result says whether
// it could be started, not whether anything was opened.
//
// OpenUrl accepts only http and https addresses (an [error] line and an error otherwise): other
// schemes (file:, javascript:, custom handlers) would let a bad address run local programs.
// OpenPath passes an absolute path, so a file named like an option ("-x") is never read as one.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/Result.h"

namespace bq {

constexpr const char* DESKTOP_OPENER = "xdg-open";

// True for "http://..." and "https://..." (scheme in any case) with something after "//".
bool IsWebUrl(std::string_view url);

// The argument vectors handed to posix_spawnp (argv[0] is the opener). Errors as OpenUrl/OpenPath.
Result<std::vector<std::string>> OpenUrlArguments(std::string_view url);
Result<std::vector<std::string>> OpenPathArguments(const std::filesystem::path& path);

Status OpenUrl(std::string_view url);
Status OpenPath(const std::filesystem::path& path);

// Starts arguments[0] (looked up in $PATH) with `arguments`, standard input from /dev/null, and
// does not wait for it.
Status SpawnDetached(const std::vector<std::string>& arguments);

}  // namespace bq
