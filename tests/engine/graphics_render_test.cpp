// Headless drawing read back through ReadPixels: where sprites land, rows and origin of the
// read rectangle, sorting, drawers and the painter's shapes.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SpriteRenderer.h"

namespace bq {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb At(const Image& image, int x, int row) {
  const std::uint8_t* p = image.Pixel(x, row);
  return {p[0], p[1], p[2]};
}

std::shared_ptr<Texture> SolidTexture(int width, int height, Rgb colour, int alpha = 255) {
  Image image(width, height, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(colour.r);
      p[1] = static_cast<std::uint8_t>(colour.g);
      p[2] = static_cast<std::uint8_t>(colour.b);
      p[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return std::make_shared<Texture>(std::move(image));
}

constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb RED{255, 0, 0};
constexpr Rgb GREEN{0, 255, 0};
constexpr Rgb BLUE{0, 0, 255};
constexpr Rgb WHITE{255, 255, 255};

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : graphics(world.AddSystem(std::make_unique<Graphics>(world, GraphicsOptions{.headless = true}))) {
    GameObject& object = world.CreateObject("Main Camera");
    object.SetTag("MainCamera");
    camera = &object.AddComponent<Camera>();
    camera->backgroundColor = Color::Black();
  }

  // A sprite of `pixels` x `pixels` screen pixels (96 screen pixels per unit at size 5, with
  // 96 texture pixels per unit) centred on a screen point.
  SpriteRenderer& AddSprite(const char* name, Vec2 screenCentre, int pixels, Rgb colour) {
    GameObject& object = world.CreateObject(name);
    object.transform().SetPosition(camera->ScreenToWorldPoint({screenCentre.x, screenCentre.y, 0}));
    SpriteRenderer& renderer = object.AddComponent<SpriteRenderer>();
    renderer.sprite.texture = SolidTexture(pixels, pixels, colour);
    renderer.sprite.pixelsPerUnit = 96;
    return renderer;
  }

  World world;
  Graphics& graphics;
  Camera* camera = nullptr;
};

TEST_F(RenderTest, RedSpriteInTheTopLeftQuadrantReadsBackInPlace) {
  // Covers screen x 35..235, y 620..820 (bottom-left origin): inside the top-left quadrant.
  AddSprite("red", {135, 720}, 200, RED);
  test::RunFrames(world, 1);

  Image whole = graphics.ReadPixels({0, 0, 540, 960});
  ASSERT_EQ(whole.width, 540);
  ASSERT_EQ(whole.height, 960);
  ASSERT_EQ(whole.channels, 3);
  // Rows run top-down: screen y 720 is image row 960 - 1 - 720.
  EXPECT_EQ(At(whole, 135, 959 - 720), RED);
  EXPECT_EQ(At(whole, 40, 959 - 625), RED);
  EXPECT_EQ(At(whole, 230, 959 - 815), RED);
  EXPECT_EQ(At(whole, 135, 959 - 240), BLACK);  // the same column in the bottom half
  EXPECT_EQ(At(whole, 405, 959 - 720), BLACK);  // the same row in the right half
  EXPECT_EQ(At(whole, 30, 959 - 720), BLACK);
  EXPECT_EQ(At(whole, 135, 959 - 825), BLACK);

  // A rectangle whose lower half covers the sprite's top edge (y 820): rows top-down, so the
  // upper rows are background and the lower rows red.
  Image edge = graphics.ReadPixels({100, 800, 50, 40});
  ASSERT_EQ(edge.width, 50);
  ASSERT_EQ(edge.height, 40);
  EXPECT_EQ(At(edge, 10, 0), BLACK);   // screen y 839
  EXPECT_EQ(At(edge, 10, 15), BLACK);  // screen y 824
  EXPECT_EQ(At(edge, 10, 25), RED);    // screen y 814
  EXPECT_EQ(At(edge, 10, 39), RED);    // screen y 800
  // Its left edge: columns run left to right from the rect's x.
  Image side = graphics.ReadPixels({20, 700, 30, 10});
  EXPECT_EQ(At(side, 5, 5), BLACK);  // screen x 25
  EXPECT_EQ(At(side, 25, 5), RED);   // screen x 45
}

TEST_F(RenderTest, RectangleReachingOutsideTheScreenIsBlackThere) {
  camera->backgroundColor = Color::White();
  Image image = graphics.ReadPixels({-10, 950, 20, 20});
  ASSERT_EQ(image.width, 20);
  ASSERT_EQ(image.height, 20);
  EXPECT_EQ(At(image, 0, 0), BLACK);    // left of and above the screen
  EXPECT_EQ(At(image, 15, 5), BLACK);   // above the screen
  EXPECT_EQ(At(image, 5, 15), BLACK);   // left of the screen
  EXPECT_EQ(At(image, 15, 15), WHITE);  // screen (5, 954)
  EXPECT_TRUE(graphics.ReadPixels({10, 10, 0, 5}).Empty());
}

TEST_F(RenderTest, HigherSortingOrderCoversLowerRegardlessOfCreation) {
  SpriteRenderer& top = AddSprite("top", {270, 480}, 100, GREEN);
  SpriteRenderer& bottom = AddSprite("bottom", {270, 480}, 100, RED);
  top.sortingOrder = 5;
  bottom.sortingOrder = 1;
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), GREEN);
  bottom.sortingOrder = 9;
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), RED);
  // Equal orders: the newer sprite draws last.
  bottom.sortingOrder = 5;
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), RED);
}

TEST_F(RenderTest, SortingLayersComeBeforeOrders) {
  graphics.SetSortingLayers({"Background", "Default", "Front"});
  SpriteRenderer& front = AddSprite("front", {270, 480}, 100, BLUE);
  SpriteRenderer& back = AddSprite("back", {270, 480}, 100, RED);
  front.sortingLayerName = "Front";
  front.sortingOrder = -100;
  back.sortingLayerName = "Background";
  back.sortingOrder = 100;
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), BLUE);
  front.sortingLayerName = "NoSuchLayer";  // draws as "Default", still above the background
  EXPECT_EQ(graphics.SortingLayerIndex("NoSuchLayer"), 1);
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), BLUE);
  back.sortingLayerName = "Front";
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), RED);
}

TEST_F(RenderTest, InactiveDisabledAndOffCameraSpritesAreNotDrawn) {
  SpriteRenderer& sprite = AddSprite("sprite", {270, 480}, 50, RED);
  sprite.SetEnabled(false);
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), BLACK);
  sprite.SetEnabled(true);
  sprite.gameObject().SetActive(false);
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), BLACK);
  sprite.gameObject().SetActive(true);
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), RED);
  // Moving the camera moves the picture: the sprite now sits one unit (96 px) left of centre.
  camera->transform().SetPosition({1, 0, -10});
  EXPECT_EQ(At(graphics.ReadPixels({174, 480, 1, 1}), 0, 0), RED);
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), BLACK);
}

TEST_F(RenderTest, TurnedSpriteTurnsCounterClockwiseAboutItsPivot) {
  // A 192 x 20 bar with its pivot at the left end, turned a quarter: it points up.
  SpriteRenderer& bar = AddSprite("bar", {270, 480}, 1, RED);
  bar.sprite.texture = SolidTexture(192, 20, RED);
  bar.sprite.pivot = {0, 0.5f};
  bar.transform().SetRotation(90);
  EXPECT_EQ(At(graphics.ReadPixels({270, 600, 1, 1}), 0, 0), RED);
  EXPECT_EQ(At(graphics.ReadPixels({270, 360, 1, 1}), 0, 0), BLACK);
  EXPECT_EQ(At(graphics.ReadPixels({370, 480, 1, 1}), 0, 0), BLACK);
  bar.transform().SetRotation(0);
  EXPECT_EQ(At(graphics.ReadPixels({370, 480, 1, 1}), 0, 0), RED);
  bar.flipX = true;  // mirrored about the pivot: it points left
  EXPECT_EQ(At(graphics.ReadPixels({370, 480, 1, 1}), 0, 0), BLACK);
  EXPECT_EQ(At(graphics.ReadPixels({170, 480, 1, 1}), 0, 0), RED);
  // Turned by a third of a quarter and tinted: the tint holds on the turned path too.
  bar.flipX = false;
  bar.sprite.texture = SolidTexture(192, 20, WHITE);
  bar.color = Color{0, 0, 1, 1};
  bar.transform().SetRotation(30);
  Vec2 alongTheBar = Vec2{270, 480} + Rotate({150, 0}, 30);
  EXPECT_EQ(At(graphics.ReadPixels({alongTheBar.x, alongTheBar.y, 1, 1}), 0, 0), BLUE);
  EXPECT_EQ(At(graphics.ReadPixels({370, 480, 1, 1}), 0, 0), BLACK);
}

TEST_F(RenderTest, TintAndTextureChangesShowInTheNextPicture) {
  SpriteRenderer& sprite = AddSprite("sprite", {270, 480}, 40, WHITE);
  sprite.color = Color{1, 0, 0, 1};
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), RED);
  sprite.color = Color::White();
  sprite.sprite.texture->Replace(SolidTexture(40, 40, BLUE)->image());
  EXPECT_EQ(At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0), BLUE);
  // Half-transparent green over black.
  sprite.sprite.texture = SolidTexture(40, 40, GREEN, 128);
  Rgb blended = At(graphics.ReadPixels({270, 480, 1, 1}), 0, 0);
  EXPECT_EQ(blended.r, 0);
  EXPECT_NEAR(blended.g, 128, 2);
}

TEST_F(RenderTest, DrawersRunAfterSpritesByOrder) {
  AddSprite("sprite", {270, 480}, 100, RED);
  std::vector<int> calls;
  graphics.AddDrawer(200, [&](Painter& painter) {
    calls.push_back(200);
    painter.FillRect({260, 470, 20, 20}, Color{0, 0, 1, 1});
  });
  Graphics::DrawerId ui = graphics.AddDrawer(100, [&](Painter& painter) {
    calls.push_back(100);
    painter.FillRect({250, 450, 40, 60}, Color{0, 1, 0, 1});
  });
  Image image = graphics.ReadPixels({240, 440, 60, 80});
  EXPECT_EQ(calls, (std::vector<int>{100, 200}));
  EXPECT_EQ(At(image, 30, 40), BLUE);   // screen (270, 479): the overlay on top
  EXPECT_EQ(At(image, 15, 40), GREEN);  // screen (255, 479): the UI over the sprite
  EXPECT_EQ(At(image, 5, 40), RED);     // screen (245, 479): the sprite alone
  graphics.RemoveDrawer(ui);
  calls.clear();
  EXPECT_EQ(At(graphics.ReadPixels({255, 479, 1, 1}), 0, 0), RED);
  EXPECT_EQ(calls, (std::vector<int>{200}));
}

TEST_F(RenderTest, DrawersAddedOrRemovedWhileDrawingTakeEffectNextFrame) {
  int laterCalls = 0;
  Graphics::DrawerId self = 0;
  self = graphics.AddDrawer(100, [&](Painter&) {
    graphics.AddDrawer(50, [&](Painter&) { ++laterCalls; });
    graphics.RemoveDrawer(self);
  });
  graphics.ReadPixels({0, 0, 1, 1});
  EXPECT_EQ(laterCalls, 0);
  graphics.ReadPixels({0, 0, 1, 1});
  EXPECT_EQ(laterCalls, 1);
}

TEST_F(RenderTest, RoundedRectHasCleanCornersAndClipLimitsDrawing) {
  graphics.AddDrawer(100, [](Painter& painter) {
    painter.FillRoundedRect({100, 100, 200, 100}, 30, Color::White());
    painter.SetClip(Rect{400, 100, 50, 50});
    painter.FillRect({380, 80, 100, 100}, Color{1, 0, 0, 1});
    painter.SetClip(Rect{0, 0, 0, 0});  // empty: nothing at all
    painter.FillRect({0, 0, 540, 960}, Color{0, 0, 1, 1});
  });
  Image image = graphics.ReadPixels({0, 0, 540, 960});
  auto screen = [&](int x, int y) { return At(image, x, 959 - y); };
  EXPECT_EQ(screen(200, 150), WHITE);  // middle
  EXPECT_EQ(screen(101, 150), WHITE);  // left edge, halfway up
  EXPECT_EQ(screen(200, 198), WHITE);  // top edge, halfway across
  EXPECT_EQ(screen(101, 101), BLACK);  // the corner itself is cut off
  EXPECT_EQ(screen(298, 198), BLACK);
  EXPECT_EQ(screen(110, 110), WHITE);  // inside the corner's curve
  // Antialiased: a pixel on the curve is partly covered.
  Rgb onCurve = screen(108, 108);
  EXPECT_GT(onCurve.r, 0);
  EXPECT_LT(onCurve.r, 255);
  EXPECT_EQ(screen(420, 120), RED);    // inside the clip
  EXPECT_EQ(screen(390, 120), BLACK);  // outside it
  EXPECT_EQ(screen(420, 170), BLACK);
  EXPECT_EQ(screen(500, 500), BLACK);  // the empty clip drew nothing
}

TEST_F(RenderTest, NineSliceKeepsItsBordersAndStretchesTheMiddle) {
  // 30 x 30: a 10-pixel red border around a green middle.
  auto texture = SolidTexture(30, 30, RED);
  Image image = texture->image();
  for (int y = 10; y < 20; ++y) {
    for (int x = 10; x < 20; ++x) {
      image.Pixel(x, y)[0] = 0;
      image.Pixel(x, y)[1] = 255;
    }
  }
  texture->Replace(image);
  graphics.AddDrawer(100, [&](Painter& painter) {
    painter.DrawNineSlice(*texture, NineSlice{10, 10, 10, 10, 1}, {100, 100, 300, 200}, Color::White());
  });
  Image picture = graphics.ReadPixels({100, 100, 300, 200});
  EXPECT_EQ(At(picture, 5, 100), RED);  // left border stays 10 pixels wide
  EXPECT_EQ(At(picture, 30, 100), GREEN);
  EXPECT_EQ(At(picture, 150, 5), RED);  // top border
  EXPECT_EQ(At(picture, 150, 100), GREEN);
  EXPECT_EQ(At(picture, 294, 194), RED);  // bottom-right corner
}

}  // namespace
}  // namespace bq
