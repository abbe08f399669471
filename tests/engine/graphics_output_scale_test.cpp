// Drawing at more output pixels than logical ones (a large or high-density window): art is used
// at its own resolution and text is rendered at the output's density, so both stay sharp instead
// of a small picture being stretched. Headless runs pick the scale through the options.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/Image.h"
#include "engine/ui/Ui.h"

namespace bq {
namespace {

int Brightness(const Image& image, int x, int y) {
  const std::uint8_t* pixel = image.Pixel(x, y);
  return (pixel[0] + pixel[1] + pixel[2]) / 3;
}

// A world drawing a white screen at `scale` output pixels per logical pixel.
struct ScaledScreen {
  explicit ScaledScreen(float scale)
      : graphics(world.AddSystem(
            std::make_unique<Graphics>(world, GraphicsOptions{.headless = true, .headlessPixelScale = scale}))) {
    world.AddSystem(std::make_unique<Input>(world));
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    cameraObject.AddComponent<Camera>().backgroundColor = Color::White();
  }
  World world;
  Graphics& graphics;
};

TEST(OutputScale, TheOutputHasTheLogicalSizeTimesTheScaleAndReadsBackInLogicalPixels) {
  ScaledScreen screen(2);
  screen.graphics.AddDrawer(100, [](Painter& painter) { painter.FillRect({100, 200, 50, 40}, Color::Rgb(255, 0, 0)); });
  screen.world.Frame(1.0f / 60);
  Image output = screen.graphics.ReadOutputPixels();
  ASSERT_EQ(output.width, 1080);
  ASSERT_EQ(output.height, 1920);
  EXPECT_EQ(screen.graphics.ScreenWidth(), 540);
  // Logical (100..150, 200..240 from the bottom) covers output x 200..300, rows 1920-480..1920-400.
  auto red = [&output](int x, int y) { return output.Pixel(x, y)[0] == 255 && output.Pixel(x, y)[1] == 0; };
  EXPECT_TRUE(red(200, 1440));
  EXPECT_TRUE(red(299, 1519));
  EXPECT_FALSE(red(199, 1500));
  EXPECT_FALSE(red(300, 1500));
  EXPECT_FALSE(red(250, 1439));
  EXPECT_FALSE(red(250, 1520));
  // ReadPixels keeps logical pixels: the same rectangle, one pixel per logical pixel.
  Image logical = screen.graphics.ReadPixels({90, 190, 70, 60});
  ASSERT_EQ(logical.width, 70);
  ASSERT_EQ(logical.height, 60);
  EXPECT_EQ(logical.Pixel(10, 59 - 10)[1], 0);    // (100, 200): inside
  EXPECT_EQ(logical.Pixel(9, 59 - 10)[1], 255);   // (99, 200): outside
  EXPECT_EQ(logical.Pixel(59, 59 - 49)[1], 0);    // (149, 239): inside
  EXPECT_EQ(logical.Pixel(60, 59 - 49)[1], 255);  // (150, 239): outside
}

TEST(OutputScale, ArtMadeAtTwiceTheLogicalSizeShowsEveryOneOfItsPixels) {
  // A checkerboard of single pixels drawn into a rectangle half its size in logical pixels: at
  // scale 2 each of its pixels lands on one output pixel, black or white; at scale 1 the
  // neighbours blend to grey.
  Image checker(64, 64, 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::uint8_t value = (x + y) % 2 == 0 ? 0 : 255;
      std::uint8_t* pixel = checker.Pixel(x, y);
      pixel[0] = pixel[1] = pixel[2] = value;
      pixel[3] = 255;
    }
  }
  auto texture = std::make_shared<Texture>(checker, "checker");
  auto fullContrast = [&texture](float scale) {
    ScaledScreen screen(scale);
    screen.graphics.AddDrawer(100, [texture](Painter& painter) {
      painter.DrawTexture(*texture, {}, {200, 400, 32, 32}, 0, {0.5f, 0.5f}, Color::White());
    });
    screen.world.Frame(1.0f / 60);
    Image output = screen.graphics.ReadOutputPixels();
    int extremes = 0;
    int inside = 0;
    const int left = static_cast<int>(200 * scale);
    const int top = static_cast<int>((960 - 432) * scale);
    const int size = static_cast<int>(32 * scale);
    for (int y = top + 2; y < top + size - 2; ++y) {
      for (int x = left + 2; x < left + size - 2; ++x) {
        int value = Brightness(output, x, y);
        extremes += (value < 24 || value > 231) ? 1 : 0;
        ++inside;
      }
    }
    return static_cast<double>(extremes) / inside;
  };
  EXPECT_GT(fullContrast(2), 0.95);
  EXPECT_LT(fullContrast(1), 0.2);
}

// Pixels of a dark label on white, by contrast: the glyphs' solid ink and the grey of their
// antialiased edges.
struct Ink {
  int solid = 0;
  int edge = 0;
  double EdgeShare() const { return solid + edge > 0 ? static_cast<double>(edge) / (solid + edge) : 1; }
};

Ink LabelInk(float scale) {
  ScaledScreen screen(scale);
  UiSystem& ui = screen.world.AddSystem(std::make_unique<UiSystem>(screen.world));
  (void)ui;
  GameObject& canvas = CreateCanvas(screen.world, "Canvas");
  Text& label = CreateLabel(screen.world, "label", canvas.transform(), "HILL TIME", 48, Color::Black(), true);
  label.rectTransform()->Place({0.5f, 0.5f}, {440, 90});
  screen.world.Frame(1.0f / 60);
  Image output = screen.graphics.ReadOutputPixels();
  Ink ink;
  for (int y = 0; y < output.height; ++y) {
    for (int x = 0; x < output.width; ++x) {
      int value = Brightness(output, x, y);
      if (value < 40) {
        ++ink.solid;
      } else if (value < 215) {
        ++ink.edge;
      }
    }
  }
  return ink;
}

TEST(OutputScale, TextIsRenderedAtTheOutputsDensityNotStretched) {
  Ink single = LabelInk(1);
  Ink doubled = LabelInk(2);
  ASSERT_GT(single.solid, 200) << "no text was drawn";
  // Four times the pixels of ink, as the glyphs cover the same logical area ...
  EXPECT_GT(doubled.solid, 3 * single.solid);
  // ... and the edges stay about one output pixel wide, so their share halves. A label rendered
  // at the logical size and stretched keeps the share it had (its edges blur over two pixels).
  EXPECT_LT(doubled.EdgeShare(), 0.7 * single.EdgeShare())
      << "edge share at 1x " << single.EdgeShare() << ", at 2x " << doubled.EdgeShare();
}

}  // namespace
}  // namespace bq
