// What the opener is handed: the checks on an address or path, the same on every platform.
#include <cctype>

#include <fmt/format.h>

#include "engine/platform/DesktopOpener.h"

namespace bq {
namespace {

// Only `text` is lowered, so `prefix` must be given in lower case. The cast is needed because
// std::tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t index = 0; index < prefix.size(); ++index) {
    if (std::tolower(static_cast<unsigned char>(text[index])) != prefix[index]) return false;
  }
  return true;
}

}  // namespace

bool IsWebUrl(std::string_view url) {
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (StartsWithNoCase(url, scheme)) return url.size() > scheme.size();
  }
  return false;
}

Result<std::vector<std::string>> OpenUrlArguments(std::string_view url) {
  if (!IsWebUrl(url)) return Error{fmt::format("not an http or https address: \"{}\"", url)};
  return std::vector<std::string>{DESKTOP_OPENER, std::string(url)};
}

Result<std::vector<std::string>> OpenPathArguments(const std::filesystem::path& path) {
  if (path.empty()) return Error{"empty path"};
  std::error_code error;
  // Resolves a relative path against the current folder without checking that the target exists.
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return Error{fmt::format("cannot resolve {}: {}", path.string(), error.message())};
  return std::vector<std::string>{DESKTOP_OPENER, absolute.string()};
}

}  // namespace bq
