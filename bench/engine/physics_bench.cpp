// Physics step cost with a settled pile in a bin, and the cost of the "anything in this box?"
// query that the computer's placement search runs up to ~185,000 times in one frame.
//
//   bench_physics --benchmark_filter=Step
//
// The bin matches the game's: inside from x -0.85 to +0.85, floor at y -1.24; pieces about
// 0.2 to 0.3 units across, alternating boxes and circles, dropped in rows and left to settle.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"

namespace bq {
namespace {

constexpr float STEP = 0.02f;
constexpr int PIECE_LAYER = 6;

struct Bin {
  World world;
  PhysicsWorld& physics = world.AddSystem(std::make_unique<PhysicsWorld>(world));
  std::vector<Rigidbody2D*> pieces;

  explicit Bin(int pieceCount) {
    Wall({0, -1.24f - 0.1f}, {2.0f, 0.2f});  // floor
    Wall({-0.85f - 0.1f, 1.5f}, {0.2f, 6});  // left
    Wall({0.85f + 0.1f, 1.5f}, {0.2f, 6});   // right
    constexpr int PER_ROW = 6;
    for (int index = 0; index < pieceCount; ++index) {
      int row = index / PER_ROW;
      int column = index % PER_ROW;
      GameObject& piece = world.CreateObject("piece");
      piece.SetLayer(PIECE_LAYER);
      piece.transform().SetPosition(Vec2{-0.7f + 0.28f * column + 0.03f * (row % 2), -1.0f + 0.3f * row});
      piece.transform().SetRotation(static_cast<float>((index * 37) % 90));
      Rigidbody2D& body = piece.AddComponent<Rigidbody2D>();
      if (index % 2 == 0) {
        piece.AddComponent<BoxCollider2D>(Vec2{0.24f, 0.18f});
      } else {
        piece.AddComponent<CircleCollider2D>(0.11f);
      }
      pieces.push_back(&body);
    }
  }

  void Wall(Vec2 center, Vec2 size) {
    GameObject& wall = world.CreateObject("wall");
    wall.SetLayer(PIECE_LAYER);
    wall.transform().SetPosition(center);
    wall.AddComponent<BoxCollider2D>(size);
  }

  // Steps until every piece sleeps (or a long time has passed).
  int Settle() {
    for (int step = 0; step < 3000; ++step) {
      physics.PhysicsStep(STEP);
      bool allAsleep = true;
      for (Rigidbody2D* piece : pieces) allAsleep &= piece->IsSleeping();
      if (allAsleep) return step + 1;
    }
    return 3000;
  }
};

// One step of a resting pile, as the bin is between turns (Box2D lets it sleep).
void BM_StepRestingPile(benchmark::State& state) {
  Log::SetQuiet(true);
  Bin bin(static_cast<int>(state.range(0)));
  int settleSteps = bin.Settle();
  for (auto _ : state) bin.physics.PhysicsStep(STEP);
  state.counters["settleSteps"] = settleSteps;
}
BENCHMARK(BM_StepRestingPile)->Arg(10)->Arg(50)->Arg(150)->Unit(benchmark::kMicrosecond);

// One step of the same pile with every body kept awake: the cost while a new piece lands on
// it and the whole pile is jostled.
void BM_StepAwakePile(benchmark::State& state) {
  Log::SetQuiet(true);
  Bin bin(static_cast<int>(state.range(0)));
  bin.Settle();
  for (auto _ : state) {
    for (Rigidbody2D* piece : bin.pieces) piece->WakeUp();
    bin.physics.PhysicsStep(STEP);
  }
}
BENCHMARK(BM_StepAwakePile)->Arg(10)->Arg(50)->Arg(150)->Unit(benchmark::kMicrosecond);

// The search's box query over a settled pile of 50: a sweep of candidate points and angles, half
// of them inside the pile (hits), half above it (misses).
void BM_OverlapBoxAnything(benchmark::State& state) {
  Log::SetQuiet(true);
  Bin bin(50);
  bin.Settle();
  std::int64_t queries = 0;
  std::int64_t hits = 0;
  for (auto _ : state) {
    for (int row = 0; row < 20; ++row) {
      for (int column = 0; column < 18; ++column) {
        Vec2 point{-0.85f + 0.1f * column, -1.24f + 0.2f * row};
        for (int angle = 0; angle <= 360; angle += 40) {
          hits += bin.physics.OverlapBox(point, {0.3f, 0.2f}, static_cast<float>(angle), 1 << PIECE_LAYER) != nullptr;
          ++queries;
        }
      }
    }
  }
  state.SetItemsProcessed(queries);
  state.counters["hitShare"] = queries ? static_cast<double>(hits) / static_cast<double>(queries) : 0;
}
BENCHMARK(BM_OverlapBoxAnything)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bq

BENCHMARK_MAIN();
