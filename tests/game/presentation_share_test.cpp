// Screenshot sharing: the frame's size in screen pixels (halves to even), the capture of exactly
// the frame's region with the overlay in it, the cache file replaced by every share, the preview,
// and the share sheet's answers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Image.h"
#include "engine/platform/Localization.h"
#include "engine/runner/EngineSetup.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextSprite.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"
#include "helpers_fixture.h"
#include "presentation/Share.h"
#include "services/ShareSheet.h"

namespace bq::test {
namespace {

namespace fs = std::filesystem;

constexpr float FRAME = 1.0f / 60.0f;
const Color RED{1, 0, 0, 1};
const Color GREEN{0, 1, 0, 1};

TEST(ShareRounding, HalvesGoToTheEvenNumber) {
  struct RoundCase {
    float value;
    float expected;
  };
  const RoundCase cases[] = {{300.5f, 300}, {301.5f, 302}, {300.4f, 300}, {300.6f, 301}, {0.5f, 0},
                             {1.5f, 2},     {2.5f, 2},     {299, 299},    {-0.5f, 0},    {-1.5f, -2}};
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_FLOAT_EQ(Share::RoundHalfToEven(c.value), c.expected);
  }
}

// A headless game screen (blue) with the share overlay (a red frame in the middle), a hidden
// preview image and the Share component; the share sheet answers through a fake opener.
class ShareTest : public ::testing::Test {
 protected:
  explicit ShareTest(int screenWidth = 540, int screenHeight = 960, const std::string& locale = "en")
      : folder("binquake-share") {
    EngineOptions options;
    options.headless = true;
    options.paths = TestPaths(folder.path.string());
    options.graphics.width = screenWidth;
    options.graphics.height = screenHeight;
    options.startLocale = locale;
    AddEngineSystems(world, options);
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    cameraObject.AddComponent<Camera>().backgroundColor = Color{0, 0, 1, 1};

    GameObject& home = CreateCanvas(world, "HomeCanvas", 10);
    homeCanvas = &home;
    preview = &CreateImage(world, "SharePreview", home.transform(), nullptr);
    preview->gameObject().SetActive(false);

    overlay = &CreateCanvas(world, "ShareCanvas", 60);
    GameObject& frameObject = CreateUiObject(world, "ShareFrame", overlay->transform());
    frame = frameObject.GetComponent<RectTransform>();
    frame->Place({0.5f, 0.5f}, {300, 200});
    frame->pivot = {0.5f, 0.5f};
    frameImage = &frameObject.AddComponent<UiImage>();
    frameImage->color = RED;
    overlay->SetActive(false);

    GameObject& shareObject = world.CreateObject("Share");
    share = &shareObject.AddComponent<Share>();
    share->canvas = Ref<GameObject>(overlay);
    share->img = Ref<UiImage>(preview);
    share->rectT = Ref<RectTransform>(frame);
    world.Frame(FRAME);

    sheet = &ShareSheet::In(world);
    sheet->opener = [this](const fs::path& path) -> Status {
      opened.push_back(path);
      if (openerFails) return Error{"no desktop"};
      return Success();
    };
  }

  fs::path SharedFile() const { return folder.path / "cache" / Share::FILE_NAME; }

  Image ReadShared() const {
    auto bytes = ReadWholeFile(SharedFile());
    EXPECT_TRUE(bytes.Ok()) << bytes.ErrorMessage();
    if (!bytes) return {};
    std::vector<std::uint8_t> data(bytes.Value().begin(), bytes.Value().end());
    auto image = DecodePng(data);
    EXPECT_TRUE(image.Ok());
    return image ? image.Value() : Image{};
  }

  static bool AllPixelsAre(const Image& image, Color color) {
    auto channel = [](float value) { return static_cast<int>(std::lround(value * 255)); };
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* pixel = image.Pixel(x, y);
        if (pixel[0] != channel(color.r) || pixel[1] != channel(color.g) || pixel[2] != channel(color.b)) return false;
      }
    }
    return true;
  }

  TestFolder folder;
  HelperLog log;
  World world{11};
  GameObject* homeCanvas = nullptr;
  GameObject* overlay = nullptr;
  RectTransform* frame = nullptr;
  UiImage* frameImage = nullptr;
  UiImage* preview = nullptr;
  Share* share = nullptr;
  ShareSheet* sheet = nullptr;
  std::vector<fs::path> opened;
  bool openerFails = false;
};

TEST_F(ShareTest, CapturesExactlyTheFramesRegionWithTheOverlayInIt) {
  share->ShareTo();
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_FLOAT_EQ(share->width, 300);
  EXPECT_FLOAT_EQ(share->height, 200);
  world.Frame(FRAME);

  Image picture = ReadShared();
  EXPECT_EQ(picture.width, 300);
  EXPECT_EQ(picture.height, 200);
  // All of it is the frame: a region one pixel off would show the blue game behind it.
  EXPECT_TRUE(AllPixelsAre(picture, RED));
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_EQ(log.Count("pos of the rect is: (270.00, 480.00)"), 1);
  EXPECT_EQ(log.Count("statx: 120 starty: 380"), 1);

  // The preview shows the same picture.
  EXPECT_TRUE(preview->gameObject().activeSelf());
  ASSERT_NE(preview->sprite, nullptr);
  EXPECT_EQ(preview->sprite->width(), 300);
  EXPECT_EQ(preview->sprite->height(), 200);

  // The share sheet has the file, the title and the text.
  ASSERT_TRUE(sheet->IsOpen());
  const ShareRequest* request = sheet->Current();
  ASSERT_EQ(request->files().size(), 1u);
  EXPECT_EQ(request->files()[0], SharedFile());
  EXPECT_EQ(request->title(), "i played Binquake");
  EXPECT_EQ(request->text(), "did you play Binquake today?: \ntry it out and get it in play or app\u00a0store");
}

// The player pressed share with the keyboard: the focus ring stands on a control just below the
// frame (as the home screen's share button is), and the ring reaches into the frame's region. The
// picture shows the game and the overlay, not the ring, and the ring is back afterwards.
TEST_F(ShareTest, TheFocusRingIsNotInThePicture) {
  Button& button = CreateButton(world, "shareButton", homeCanvas->transform(), "share");
  button.rectTransform()->Place({0, 0}, {100, 60}, {220, 340});
  world.Frame(FRAME);
  SDL_Event key;
  SDL_zero(key);
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_DOWN;
  world.Get<Input>().HandleEvent(key);
  key.type = SDL_KEYUP;
  world.Get<Input>().HandleEvent(key);
  world.Frame(FRAME);
  UiNavigation& navigation = world.Get<UiNavigation>();
  ASSERT_EQ(navigation.Focused(), &button);

  // The ring is drawn there: the same region reads differently with it and without it.
  const Rect region{120, 380, 300, 200};
  Graphics& graphics = world.Get<Graphics>();
  Image withRing = graphics.ReadPixels(region);
  navigation.SetRingHidden(true);
  Image withoutRing = graphics.ReadPixels(region);
  navigation.SetRingHidden(false);
  ASSERT_NE(withRing.pixels, withoutRing.pixels) << "no ring under the frame to leave out";

  share->ShareTo();
  world.Frame(FRAME);
  EXPECT_TRUE(AllPixelsAre(ReadShared(), RED));
  EXPECT_FALSE(navigation.RingHidden()) << "the ring shows again once the picture is taken";
}

TEST_F(ShareTest, TheRegionIsOutsideTheGameWhenTheFrameMoves) {
  // Half the frame off the screen's left edge: that half reads as black, the rest is the frame.
  frame->anchoredPosition = {-270, 0};
  share->ShareTo();
  world.Frame(FRAME);
  Image picture = ReadShared();
  ASSERT_EQ(picture.width, 300);
  EXPECT_EQ(picture.Pixel(10, 100)[0], 0);
  EXPECT_EQ(picture.Pixel(290, 100)[0], 255);
}

TEST_F(ShareTest, HalfUnitFramesRoundToTheEvenWidth) {
  struct SizeCase {
    Vec2 frameSize;
    int width, height;
  };
  for (SizeCase c : {SizeCase{{300.5f, 200}, 300, 200}, SizeCase{{301.5f, 121.5f}, 302, 122}}) {
    SCOPED_TRACE(c.frameSize.x);
    frame->sizeDelta = c.frameSize;
    share->ShareTo();
    EXPECT_FLOAT_EQ(share->width, static_cast<float>(c.width));
    EXPECT_FLOAT_EQ(share->height, static_cast<float>(c.height));
    world.Frame(FRAME);
    Image picture = ReadShared();
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    sheet->CloseShareSheet();
  }
}

TEST_F(ShareTest, ASecondShareReplacesTheFile) {
  share->ShareTo();
  world.Frame(FRAME);
  sheet->CloseShareSheet();
  EXPECT_EQ(log.Count("result: 0 unknonw, 1 shared, 2 notshared:: NotShared\ntarget: "), 1);

  frame->sizeDelta = {100, 80};
  frameImage->color = GREEN;
  share->ShareTo();
  world.Frame(FRAME);
  Image picture = ReadShared();
  EXPECT_EQ(picture.width, 100);
  EXPECT_EQ(picture.height, 80);
  EXPECT_TRUE(AllPixelsAre(picture, GREEN));
  EXPECT_EQ(preview->sprite->width(), 100);
  // One file, no leftovers of the replacement.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path / "cache")) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(ShareTest, TheSheetsAnswersReachTheLog) {
  share->ShareTo();
  world.Frame(FRAME);
  ASSERT_TRUE(sheet->IsOpen());
  // Through the dialog's button, as a player (or a script) presses it.
  auto buttons = world.Get<UiSystem>().FindButtonsBoundTo(ShareSheet::OPEN_OPERATION);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_TRUE(world.Get<UiSystem>().Press(*buttons[0]));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], SharedFile());
  EXPECT_FALSE(sheet->IsOpen());
  EXPECT_EQ(log.Count("result: 0 unknonw, 1 shared, 2 notshared:: Shared\ntarget: xdg-open"), 1);

  // An opener that cannot start is no share.
  openerFails = true;
  share->ShareTo();
  world.Frame(FRAME);
  sheet->OpenSharedFile();
  EXPECT_EQ(log.Count("result: 0 unknonw, 1 shared, 2 notshared:: NotShared\ntarget: "), 1);
  EXPECT_EQ(log.CountContaining("no desktop", /*errorsOnly=*/true), 1);

  // A newer request answers the one still shown.
  share->ShareTo();
  world.Frame(FRAME);
  share->ShareTo();
  world.Frame(FRAME);
  EXPECT_EQ(log.Count("result: 0 unknonw, 1 shared, 2 notshared:: NotShared\ntarget: "), 2);
  EXPECT_TRUE(sheet->IsOpen());
}

TEST_F(ShareTest, AFileThatCannotBeWrittenIsNotShared) {
  // The cache folder's place is taken by a file.
  fs::remove_all(folder.path / "cache");
  ASSERT_TRUE(WriteFileAtomically(folder.path / "cache", "in the way").Ok());
  share->ShareTo();
  world.Frame(FRAME);
  EXPECT_FALSE(sheet->IsOpen());
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_FALSE(preview->gameObject().activeSelf());
  EXPECT_GE(log.CountContaining("could not be written", /*errorsOnly=*/true), 1);
}

TEST(ShareRequestTest, ResultNames) {
  EXPECT_EQ(ShareResultName(ShareResult::Unknown), "Unknown");
  EXPECT_EQ(ShareResultName(ShareResult::Shared), "Shared");
  EXPECT_EQ(ShareResultName(ShareResult::NotShared), "NotShared");
}

// A screen twice the reference size: the overlay canvas scales by 2, so does the region.
class ShareOnLargeScreenTest : public ShareTest {
 protected:
  ShareOnLargeScreenTest() : ShareTest(1080, 1920) {}
};

TEST_F(ShareOnLargeScreenTest, TheOverlaysScaleTurnsUnitsIntoPixels) {
  frame->sizeDelta = {300.5f, 200};
  share->ShareTo();
  EXPECT_FLOAT_EQ(share->width, 600);
  EXPECT_FLOAT_EQ(share->height, 400);
  world.Frame(FRAME);
  Image picture = ReadShared();
  EXPECT_EQ(picture.width, 600);
  EXPECT_EQ(picture.height, 400);
  EXPECT_TRUE(AllPixelsAre(picture, RED));
}

// The share sheet in each language: the names of the game and of the stores stay whole on one
// line of the sheet's text, however the text wraps.
class ShareTextInEveryLanguageTest : public ShareTest, public ::testing::WithParamInterface<std::string> {
 protected:
  ShareTextInEveryLanguageTest() : ShareTest(540, 960, GetParam()) {}
};

// The text with every no-break space as a plain one, in lower case (ASCII letters only).
std::string Plain(std::string text) {
  for (std::size_t at = text.find("\xC2\xA0"); at != std::string::npos; at = text.find("\xC2\xA0", at)) {
    text.replace(at, 2, " ");
  }
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST_P(ShareTextInEveryLanguageTest, ProductNamesAreNotBrokenAcrossLines) {
  share->ShareTo();
  world.Frame(FRAME);
  world.Frame(FRAME);
  ASSERT_TRUE(sheet->IsOpen());
  GameObject* textObject = world.Find("ShareSheetText");
  ASSERT_NE(textObject, nullptr);
  Text* text = textObject->GetComponent<Text>();
  ASSERT_NE(text, nullptr);
  // Laid out as the sheet shows it on this screen.
  text->Prepare();
  const std::string whole = Plain(text->text());
  ASSERT_NE(whole.find("binquake"), std::string::npos) << text->text();
  const TextLayout& layout = text->sprite().Layout();
  ASSERT_FALSE(layout.lines.empty());
  std::string lines;
  for (const TextLayout::Line& line : layout.lines) lines += line.text + "|";
  for (const char* name : {"binquake", "play store", "app store"}) {
    SCOPED_TRACE(name);
    std::size_t inText = 0;
    for (std::size_t at = whole.find(name); at != std::string::npos; at = whole.find(name, at + 1)) ++inText;
    std::size_t inLines = 0;
    for (const TextLayout::Line& line : layout.lines) {
      const std::string plain = Plain(line.text);
      for (std::size_t at = plain.find(name); at != std::string::npos; at = plain.find(name, at + 1)) ++inLines;
    }
    EXPECT_EQ(inLines, inText) << "lines: " << lines;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ShareTextInEveryLanguageTest,
                         ::testing::ValuesIn(Localization::SupportedLocales()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace bq::test
