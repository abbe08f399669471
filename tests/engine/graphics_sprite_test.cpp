// World bounds of sprites after rotation, scale, pivot and mirroring; the sprite cache.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/World.h"
#include "engine/graphics/SpriteCache.h"
#include "engine/graphics/SpriteRenderer.h"

namespace bq {
namespace {

// Checks the world-space box of a sprite under pivot, scale, rotation and mirroring, then what a
// cloned renderer keeps, and how the sprite cache shares textures. The bounds tests set up a
// transform and a sprite and ask the renderer for its box directly, with no Graphics or camera in
// the world. Their textures come from this helper; they are plain opaque white because only the
// pixel size enters the result. The cache test instead writes a real PNG to the temporary folder
// and follows it through loading, deletion and reuse.
std::shared_ptr<Texture> SolidTexture(int width, int height) {
  Image image(width, height, 4);
  std::fill(image.pixels.begin(), image.pixels.end(), 255);
  return std::make_shared<Texture>(std::move(image));
}

// The extents are half sizes, and the centre is the middle of the box, which differs from the
// position whenever the pivot is off centre.
struct BoundsCase {
  const char* name;
  Vec2 texturePixels;
  Rect sourceRect;
  float pixelsPerUnit;
  Vec2 pivot;
  Vec3 position;
  float rotation;
  Vec3 scale;
  bool flipX;
  Vec2 centre;
  Vec2 extents;
};

// An empty source rect stands for the whole texture, so 200 x 100 pixels at 100 per unit give
// extents (1, 0.5). Scale applies before rotation: "scaled and turned" grows to (2, 0.5) and then
// swaps to (0.5, 2). In "pivot turned" the middle lies at (1, 0.5) from the corner pivot, and a
// quarter turn takes it to (-0.5, 1). The eighth turn gives half the diagonal of a 2 x 2 square,
// about 1.41421.
const BoundsCase BOUNDS_CASES[] = {
    {"plain", {200, 100}, {}, 100, {0.5f, 0.5f}, {1, 2, 0}, 0, {1, 1, 1}, false, {1, 2}, {1, 0.5f}},
    {"source rect",
     {200, 100},
     {10, 10, 50, 40},
     100,
     {0.5f, 0.5f},
     {0, 0, 0},
     0,
     {1, 1, 1},
     false,
     {0, 0},
     {0.25f, 0.2f}},
    {"pixels per unit", {200, 100}, {}, 50, {0.5f, 0.5f}, {0, 0, 0}, 0, {1, 1, 1}, false, {0, 0}, {2, 1}},
    {"quarter turn", {200, 100}, {}, 100, {0.5f, 0.5f}, {0, 0, 0}, 90, {1, 1, 1}, false, {0, 0}, {0.5f, 1}},
    {"eighth turn", {200, 200}, {}, 100, {0.5f, 0.5f}, {0, 0, 0}, 45, {1, 1, 1}, false, {0, 0}, {1.41421f, 1.41421f}},
    {"scaled", {200, 100}, {}, 100, {0.5f, 0.5f}, {0, 0, 0}, 0, {2, 3, 1}, false, {0, 0}, {2, 1.5f}},
    {"scaled and turned", {200, 100}, {}, 100, {0.5f, 0.5f}, {0, 0, 0}, 90, {2, 1, 1}, false, {0, 0}, {0.5f, 2}},
    {"bottom-left pivot", {200, 100}, {}, 100, {0, 0}, {0, 0, 0}, 0, {1, 1, 1}, false, {1, 0.5f}, {1, 0.5f}},
    {"pivot mirrored", {200, 100}, {}, 100, {0, 0}, {0, 0, 0}, 0, {1, 1, 1}, true, {-1, 0.5f}, {1, 0.5f}},
    {"pivot turned", {200, 100}, {}, 100, {0, 0}, {0, 0, 0}, 90, {1, 1, 1}, false, {-0.5f, 1}, {0.5f, 1}},
    {"negative scale", {200, 100}, {}, 100, {0, 0}, {0, 0, 0}, 0, {-1, 1, 1}, false, {-1, 0.5f}, {1, 0.5f}},
};

TEST(SpriteBounds, FollowRotationScalePivotAndMirroring) {
  World world;
  for (const BoundsCase& c : BOUNDS_CASES) {
    SCOPED_TRACE(c.name);
    GameObject& object = world.CreateObject(c.name);
    object.transform().SetPosition(c.position);
    object.transform().SetRotation(c.rotation);
    object.transform().SetLocalScale(c.scale);
    SpriteRenderer& renderer = object.AddComponent<SpriteRenderer>();
    renderer.sprite.texture = SolidTexture(static_cast<int>(c.texturePixels.x), static_cast<int>(c.texturePixels.y));
    renderer.sprite.sourceRect = c.sourceRect;
    renderer.sprite.pixelsPerUnit = c.pixelsPerUnit;
    renderer.sprite.pivot = c.pivot;
    renderer.flipX = c.flipX;
    Bounds bounds = renderer.bounds();
    EXPECT_NEAR(bounds.center.x, c.centre.x, 1e-4);
    EXPECT_NEAR(bounds.center.y, c.centre.y, 1e-4);
    EXPECT_NEAR(bounds.extents.x, c.extents.x, 1e-4);
    EXPECT_NEAR(bounds.extents.y, c.extents.y, 1e-4);
  }
}

// The child's offset (1, 0) is doubled to (2, 0) and then turned to (0, 2). Its 1 x 0.5 unit
// sprite likewise becomes 2 x 1 and, once turned, 1 wide and 2 high.
TEST(SpriteBounds, ChildTakesItsParentsTurnAndScale) {
  World world;
  GameObject& parent = world.CreateObject("parent");
  parent.transform().SetLocalScale({2, 2, 1});
  parent.transform().SetRotation(90);
  GameObject& child = world.CreateObject("child", &parent.transform());
  child.transform().SetLocalPosition({1, 0, 0});
  SpriteRenderer& renderer = child.AddComponent<SpriteRenderer>();
  renderer.sprite.texture = SolidTexture(100, 50);
  Bounds bounds = renderer.bounds();
  EXPECT_NEAR(bounds.center.x, 0, 1e-4);
  EXPECT_NEAR(bounds.center.y, 2, 1e-4);
  EXPECT_NEAR(bounds.extents.x, 0.5f, 1e-4);
  EXPECT_NEAR(bounds.extents.y, 1, 1e-4);
}

// Callers may ask for bounds before a texture is set: the box collapses to the object's position
// with zero extents.
TEST(SpriteBounds, WithoutTextureIsAPoint) {
  World world;
  GameObject& object = world.CreateObject("empty");
  object.transform().SetPosition({3, 4, 0});
  Bounds bounds = object.AddComponent<SpriteRenderer>().bounds();
  EXPECT_FLOAT_EQ(bounds.center.x, 3);
  EXPECT_FLOAT_EQ(bounds.center.y, 4);
  EXPECT_FLOAT_EQ(bounds.extents.x, 0);
  EXPECT_FLOAT_EQ(bounds.extents.y, 0);
}

TEST(SpriteRendererClone, IsNewerThanItsOriginalAndKeepsTheSprite) {
  World world;
  GameObject& original = world.CreateObject("piece");
  SpriteRenderer& renderer = original.AddComponent<SpriteRenderer>();
  renderer.sprite.texture = SolidTexture(10, 10);
  renderer.sortingOrder = 4;
  GameObject& clone = world.Instantiate(original);
  SpriteRenderer* cloned = clone.GetComponent<SpriteRenderer>();
  ASSERT_NE(cloned, nullptr);
  // Comparing the pointers shows that the clone shares the texture and does not copy its pixels.
  EXPECT_EQ(cloned->sprite.texture, renderer.sprite.texture);
  EXPECT_EQ(cloned->sortingOrder, 4);
  // The serial must be fresh, not copied with the other fields, or the clone could not be told
  // apart as the newer of two sprites with equal sorting orders.
  EXPECT_GT(cloned->creationSerial(), renderer.creationSerial());
}

TEST(SpriteCacheTest, LoadsEachFileOnceAndRemembersFailures) {
  Image image(3, 2, 4);
  image.Pixel(1, 0)[0] = 200;
  image.Pixel(1, 0)[3] = 255;
  auto png = EncodePng(image);
  ASSERT_TRUE(png.Ok());
  std::string folder = ::testing::TempDir();
  std::string path = folder + "/graphics_sprite_cache.png";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // cache reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
  SpriteCache cache(folder);
  std::shared_ptr<Texture> first = cache.Get("graphics_sprite_cache.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width(), 3);
  EXPECT_EQ(first->height(), 2);
  EXPECT_EQ(first->image().Pixel(1, 0)[0], 200);
  EXPECT_EQ(cache.Get(path), first);  // the same file by its absolute path
  // With the file gone, another read from disk could not succeed, so the next lookup can only be
  // answered from memory.
  std::remove(path.c_str());
  EXPECT_EQ(cache.Get("graphics_sprite_cache.png"), first);  // not read again
  EXPECT_EQ(cache.Get("no_such_picture.png"), nullptr);
  Sprite sprite = cache.GetSprite("graphics_sprite_cache.png", 50);
  EXPECT_EQ(sprite.texture, first);
  // The width is 3 pixels at 50 per unit, 0.06 units; the density belongs to the sprite, while the
  // texture stays the shared one.
  EXPECT_FLOAT_EQ(sprite.WorldSize().x, 3.0f / 50);
}

}  // namespace
}  // namespace bq
