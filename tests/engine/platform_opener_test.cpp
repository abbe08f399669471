// The desktop opener: which addresses are accepted, and that a URL or path reaches the opener as
// one argument whatever it holds (no shell in between).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/platform/DesktopOpener.h"

namespace bq {
namespace {

using Arguments = std::vector<std::string>;

// The address must come out exactly as it went in, as the single argument after the opener's name.
TEST(DesktopOpener, WebAddressesPassAsOneArgument) {
  // The scheme is matched without regard to case, and the original spelling is kept. The third
  // address is full of shell syntax and the fourth holds quotes and a line break; none of it
  // splits or alters the argument.
  const char* urls[] = {
      "https://example.com/terms",
      "HTTP://Example.com",
      "https://example.com/?q=a;rm -rf ~;echo $(id)`id`|cat&&ls>x",
      "https://example.com/it's \"quoted\" and\nsplit",
  };
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    Result<Arguments> arguments = OpenUrlArguments(url);
    ASSERT_TRUE(arguments) << arguments.ErrorMessage();
    EXPECT_EQ(arguments.Value(), (Arguments{DESKTOP_OPENER, url}));
  }
}

TEST(DesktopOpener, OtherSchemesAreRefused) {
  // Besides other schemes this covers a scheme with nothing after it, and a leading space or dash,
  // which must not be skipped to reach the https behind it.
  const char* refused[] = {
      "",
      "http://",
      "https://",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.com",
      "example.com",
      " https://example.com",
      "-https://example.com",
      "--help",
      "mailto:a@b.c",
  };
  for (const char* url : refused) {
    EXPECT_FALSE(IsWebUrl(url)) << url;
    EXPECT_FALSE(OpenUrlArguments(url)) << url;
  }
}

TEST(DesktopOpener, RefusedUrlIsLoggedAndNothingStarts) {
  struct Capture {
    std::vector<std::string> errors;
  } capture;
  Log::SetQuiet(true);
  // The lambda captures nothing and gets the Capture back through the context pointer.
  Log::SetSink(
      [](void* self, bool isError, std::string_view text) {
        if (isError) static_cast<Capture*>(self)->errors.emplace_back(text);
      },
      &capture);
  Status opened = OpenUrl("file:///etc/passwd");
  // Unset before the checks, because an ASSERT may leave the test early and the sink points to a
  // local.
  Log::SetSink(nullptr, nullptr);
  EXPECT_FALSE(opened);
  ASSERT_EQ(capture.errors.size(), 1u);
  EXPECT_NE(capture.errors[0].find("file:///etc/passwd"), std::string::npos);
}

TEST(DesktopOpener, PathsAreAbsoluteSoTheyAreNeverOptions) {
  // A relative path is made absolute, so the argument starts with "/" while the file name is still
  // "-rf".
  Result<Arguments> option = OpenPathArguments("-rf");
  ASSERT_TRUE(option);
  ASSERT_EQ(option.Value().size(), 2u);
  EXPECT_EQ(option.Value()[0], DESKTOP_OPENER);
  EXPECT_EQ(option.Value()[1].front(), '/');
  EXPECT_EQ(std::filesystem::path(option.Value()[1]).filename(), "-rf");

  // A path that is already absolute passes unchanged, with its spaces and shell characters.
  const std::string odd = "/tmp/cache/shared $(id); img.png";
  Result<Arguments> kept = OpenPathArguments(odd);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.Value(), (Arguments{DESKTOP_OPENER, odd}));
  EXPECT_FALSE(OpenPathArguments(""));
}

TEST(DesktopOpener, SpawnStartsAProgramFromThePathOrReportsWhyNot) {
  // Found through PATH, as no folder is given.
  EXPECT_TRUE(SpawnDetached({"true", "a;b", "$(c)"}));
  Status missing = SpawnDetached({"binquake-no-such-program"});
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.ErrorMessage().find("binquake-no-such-program"), std::string::npos);
  EXPECT_FALSE(SpawnDetached({}));
}

}  // namespace
}  // namespace bq
