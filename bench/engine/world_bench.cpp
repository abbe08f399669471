// The core's per-frame costs: 10,000 waiting routines resumed every frame, and a frame of
// 1,000 components with an Update each.
#include <benchmark/benchmark.h>

#include "engine/Log.h"
#include "engine/World.h"

namespace {

struct Waiter : bq::ComponentOf<Waiter> {
  int resumed = 0;
  bq::Routine EveryFrame() {
    for (;;) {
      ++resumed;
      co_await bq::NextFrame{};
    }
  }
  bq::Routine Until() {
    for (;;) {
      // The condition holds from the start, as resumed begins at 0 and only grows, so the cost is
      // in testing and resuming.
      co_await bq::WaitUntil{[this] { return resumed >= 0; }};
      ++resumed;
    }
  }
};

struct Ticker : bq::ComponentOf<Ticker> {
  int ticks = 0;
  // One increment is the whole work, so the time is mostly the engine's own per-component cost.
  void Update() override { ++ticks; }
};

void BM_TenThousandRoutinesPerFrame(benchmark::State& state) {
  bq::Log::SetQuiet(true);
  bq::World world;
  world.time.fixedDeltaTime = 1000;  // no physics steps: routines only
  auto& host = world.CreateObject("host").AddComponent<Waiter>();
  // Two routines a round, one for each kind of wait, make 10,000 on a single component.
  for (int index = 0; index < 5000; ++index) {
    host.StartCoroutine(host.EveryFrame());
    host.StartCoroutine(host.Until());
  }
  for (auto _ : state) world.Frame(1.0f / 60.0f);
  // Neither loop ends, so a figure below 10,000 means the timing covered fewer routines than
  // intended.
  state.counters["routines"] = world.RunningRoutineCount();
  benchmark::DoNotOptimize(host.resumed);
}
BENCHMARK(BM_TenThousandRoutinesPerFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameOfAThousandUpdates(benchmark::State& state) {
  bq::Log::SetQuiet(true);
  bq::World world;
  for (int index = 0; index < 1000; ++index) world.CreateObject("ticker").AddComponent<Ticker>();
  // Creating the objects stays outside the timed loop.
  for (auto _ : state) world.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_FrameOfAThousandUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
