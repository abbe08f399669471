// BQ_ASSERT stays on in the build the tests use and stops the program with the broken promise,
// its message and where it is written; the engine's entry points that rely on it stop on their
// callers' bugs instead of reading freed or missing state.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/Assert.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "engine/platform/Result.h"

namespace bq {
namespace {

class NeverAdded final : public EngineSystem {};

TEST(AssertDeathTest, ABrokenPromiseStopsWithItsConditionMessageAndPlace) {
  int pieces = 3;
  EXPECT_DEATH(BQ_ASSERT(pieces == 2, "two pieces in the bin"),
               "assertion failed: pieces == 2: two pieces in the bin \\(.*assert_test.cpp:[0-9]+\\)");
  BQ_ASSERT(pieces == 3, "a kept promise does nothing");
}

TEST(AssertDeathTest, EntryPointsStopOnTheirCallersBugs) {
  struct Case {
    const char* name;
    void (*misuse)();
    const char* message;
  };
  for (const Case& misuse : {
           Case{"a failed Result's value",
                [] {
                  Result<int> failed(Error{"no file"});
                  (void)failed.Value();
                },
                "Result::Value on an error"},
           Case{"a Ref to a destroyed object",
                [] {
                  World world;
                  GameObject& object = world.CreateObject("piece");
                  Ref<GameObject> ref(object);
                  world.Destroy(object);
                  test::RunFrames(world, 1);
                  (void)ref->name();
                },
                "Ref used after its target was destroyed"},
           Case{"a system the program did not add", [] { (void)World().Get<NeverAdded>(); }, "the world has no system"},
       }) {
    SCOPED_TRACE(misuse.name);
    EXPECT_DEATH(misuse.misuse(), misuse.message);
  }
}

}  // namespace
}  // namespace bq
