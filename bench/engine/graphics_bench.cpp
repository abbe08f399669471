// Headless drawing cost: one frame of 60 sprites drawn offscreen and a 300 x 300 region read
// back (what a screenshot share costs), and the parts on their own.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SpriteRenderer.h"

namespace bq {
namespace {

constexpr int SPRITE_COUNT = 60;
constexpr int TEXTURE_KINDS = 6;
constexpr int TEXTURE_PIXELS = 128;

// A disc with a soft edge and a little shading, like a piece's art.
std::shared_ptr<Texture> PieceTexture(int kind) {
  Image image(TEXTURE_PIXELS, TEXTURE_PIXELS, 4);
  float centre = TEXTURE_PIXELS * 0.5f;
  for (int y = 0; y < TEXTURE_PIXELS; ++y) {
    for (int x = 0; x < TEXTURE_PIXELS; ++x) {
      float distance = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      float coverage = std::clamp(centre - 2 - distance, 0.0f, 1.0f);
      std::uint8_t* p = image.Pixel(x, y);
      p[0] = static_cast<std::uint8_t>(40 * kind + 30);
      p[1] = static_cast<std::uint8_t>(200 - y);
      p[2] = static_cast<std::uint8_t>(90 + x);
      p[3] = static_cast<std::uint8_t>(coverage * 255);
    }
  }
  return std::make_shared<Texture>(std::move(image), "piece" + std::to_string(kind));
}

struct Scene {
  Scene() : graphics(world.AddSystem(std::make_unique<Graphics>(world, GraphicsOptions{.headless = true}))) {
    Log::SetQuiet(true);
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.AddComponent<Camera>();
    std::shared_ptr<Texture> textures[TEXTURE_KINDS];
    for (int kind = 0; kind < TEXTURE_KINDS; ++kind) textures[kind] = PieceTexture(kind);
    for (int index = 0; index < SPRITE_COUNT; ++index) {
      GameObject& piece = world.CreateObject("piece");
      piece.transform().SetPosition({-2.2f + (index % 8) * 0.6f, -4.0f + (index / 8) * 1.1f, 0});
      piece.transform().SetRotation(index * 17.0f);
      SpriteRenderer& renderer = piece.AddComponent<SpriteRenderer>();
      renderer.sprite.texture = textures[index % TEXTURE_KINDS];
      renderer.sortingOrder = index % 3;
    }
    world.Frame(1.0f / 60.0f);
    graphics.ReadPixels({0, 0, 1, 1});  // uploads the textures once
  }
  World world;
  Graphics& graphics;
};

void BM_RenderSixtySpritesAndRead300(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    Image image = scene.graphics.ReadPixels({120, 330, 300, 300});
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_RenderSixtySpritesAndRead300)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_DrawSixtySpritesOffscreen(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.graphics.DrawFrameOffscreen();
}
BENCHMARK(BM_DrawSixtySpritesOffscreen)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A headless frame without a read draws nothing, so game frames stay cheap.
void BM_HeadlessFrameWithoutRead(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.world.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_HeadlessFrameWithoutRead)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace bq

BENCHMARK_MAIN();
