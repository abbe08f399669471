// The browser's opener: a web page opens in a new tab (window.open, with no handle back to this
// page), and a file is offered to the player as a download, the page's way of handing a file
// over (the share sheet's picture). The page cannot start programs.
#include <emscripten.h>

#include <fmt/format.h>

#include "engine/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DesktopOpener.h"

namespace bq {

Status SpawnDetached(const std::vector<std::string>& arguments) {
  return Error{fmt::format("cannot start {}: a web page starts no programs", arguments.empty() ? "" : arguments[0])};
}

Status OpenUrl(std::string_view url) {
  if (!IsWebUrl(url)) {
    std::string message = fmt::format("not an http or https address: \"{}\"", url);
    Log::ErrorF("opener: {}", message);
    return Error{message};
  }
  std::string address(url);
  MAIN_THREAD_EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, address.c_str());
  return Success();
}

Status OpenPath(const std::filesystem::path& path) {
  Result<std::vector<std::string>> arguments = OpenPathArguments(path);
  if (!arguments) {
    Log::ErrorF("opener: {}", arguments.ErrorMessage());
    return Error{arguments.ErrorMessage()};
  }
  Result<std::string> bytes = ReadWholeFile(arguments.Value()[1]);
  if (!bytes) {
    Log::ErrorF("opener: {}", bytes.ErrorMessage());
    return Error{bytes.ErrorMessage()};
  }
  std::string name = path.filename().string();
  const std::string& content = bytes.Value();
  MAIN_THREAD_EM_ASM(
      {
        var bytes = HEAPU8.slice($0, $0 + $1);
        var link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([bytes]));
        link.download = UTF8ToString($2);
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(
            function() { URL.revokeObjectURL(link.href); }, 10000);
      },
      content.data(), content.size(), name.c_str());
  return Success();
}

}  // namespace bq
