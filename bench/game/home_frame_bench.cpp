// One headless frame of the home scene during a two-player match with 60 pieces in and around
// the bin (settled), the engine's systems as the game runs them.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/runner/EngineSetup.h"
#include "pieces/Product.h"
#include "scenes/Scenes.h"

namespace {

void BM_HomeFrameWithSixtyPieces(benchmark::State& state) {
  bq::Log::SetQuiet(true);
  auto folder = std::filesystem::temp_directory_path() / "binquake-bench-home";
  bq::World world(11);
  bq::EngineOptions options;
  options.headless = true;
  options.paths = bq::TestPaths(folder.string());
  options.startLocale = "en";
  bq::AddEngineSystems(world, options);
  bq::RegisterScenes(world);
  world.LoadSceneNow(0);
  world.Frame(1.0f / 60.0f);
  bq::GameManager& match = world.Get<bq::GameManager>();
  match.gameMode = bq::GameMode::TwoPlayer;
  match.gameState = bq::GameState::Playing;
  // Drop 60 pieces in a loose column over the bin and let them settle into a heap.
  for (int index = 0; index < 60; ++index) {
    const bq::ItemStruct& entry = match.itemList[static_cast<std::size_t>(index) % match.itemList.size()];
    float x = -0.6f + 0.4f * static_cast<float>(index % 4);
    float y = -0.8f + 0.45f * static_cast<float>(index / 4);
    bq::GameObject& piece = world.Instantiate(*entry.item, {x, y, 0}, 0);
    piece.GetComponent<bq::Product>()->OnAIUntouche();
    match.itemsInScene.push_back(entry);
    match.itemsInScene.back().item = bq::Ref<bq::GameObject>(&piece);
  }
  for (int frame = 0; frame < 600; ++frame) world.Frame(1.0f / 60.0f);
  int awake = 0;
  for (auto& entry : match.itemsInScene) {
    if (entry.item && entry.item->GetComponent<bq::Rigidbody2D>()->IsAwake()) ++awake;
  }
  for (auto _ : state) world.Frame(1.0f / 60.0f);
  state.counters["pieces"] = static_cast<double>(match.itemsInScene.size());
  state.counters["awakeAtStart"] = awake;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_HomeFrameWithSixtyPieces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
