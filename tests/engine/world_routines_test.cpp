// Waiting routines, delayed tasks and the main-thread job queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestWorld.h"
#include "engine/Log.h"

namespace bq {
namespace {

using test::FRAME;
using test::RunFrames;

// Drives a world frame by frame and checks when suspended routines, delayed tasks and queued jobs
// run. The fixture gives each test a fresh world with one Host, whose routines leave strings in
// `trace` or count in `fixedSeen`; a test starts them, advances the world and compares what was
// left. The part before the first wait runs inside StartCoroutine, and the rest needs frames, so
// the number and length of the frames are what a test really asserts. The job queue and random
// number tests at the end do without the fixture.
struct Host : ComponentOf<Host> {
  std::vector<std::string> trace;
  int fixedSeen = 0;
  bool flag = false;

  Routine Seconds(double seconds) {
    trace.push_back("start");
    co_await WaitForSeconds{seconds};
    trace.push_back("after " + std::to_string(world().time.frameCount));
  }
  Routine Frames() {
    trace.push_back("f0");
    co_await NextFrame{};
    trace.push_back("f1");
    co_await NextFrame{};
    trace.push_back("f2");
  }
  Routine EndOfFrame() {
    co_await WaitForEndOfFrame{};
    trace.push_back("eof " + std::to_string(world().time.frameCount));
  }
  Routine Fixed() {
    for (;;) {
      co_await WaitForFixedUpdate{};
      ++fixedSeen;
    }
  }
  Routine Until() {
    // The lambda reads `flag` through `this` on each test, so a value set after the routine has
    // started still counts.
    co_await WaitUntil{[this] { return flag; }};
    trace.push_back("until");
  }
  Routine Forever() {
    for (;;) co_await NextFrame{};
  }
  // Takes a pointer because the handle exists only once StartCoroutine has returned, after the
  // first part has run. `*self` must therefore not be read before the first wait.
  Routine StopsItself(RoutineHandle* self) {
    co_await NextFrame{};
    StopCoroutine(*self);
    trace.push_back("continued after stop");  // runs to the next wait, then ends
    co_await NextFrame{};
    trace.push_back("never");
  }
  void FixedUpdate() override {}
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetQuiet(true); }
  World world;
  // Must stay declared after `world`: members are initialised in declaration order, and this
  // initialiser already uses the world.
  Host& host = world.CreateObject("host").AddComponent<Host>();
};

TEST_F(Routines, FirstPartRunsInsideStart) {
  host.StartCoroutine(host.Frames());
  EXPECT_EQ(host.trace, (std::vector<std::string>{"f0"}));
  world.Frame(FRAME);
  EXPECT_EQ(host.trace.back(), "f1");
  world.Frame(FRAME);
  EXPECT_EQ(host.trace.back(), "f2");
}

TEST_F(Routines, WaitForSecondsUsesScaledTime) {
  world.time.timeScale = 0.5f;
  host.StartCoroutine(host.Seconds(0.5));
  RunFrames(world, 59, 1.0f / 60);  // 59 frames of half speed: 0.49 s of game time
  EXPECT_EQ(host.trace.size(), 1u);
  // 60 frames would land exactly on 0.5 s of game time, where rounding could decide; 61 give about
  // 0.508 s.
  RunFrames(world, 2, 1.0f / 60);
  ASSERT_EQ(host.trace.size(), 2u);
}

TEST_F(Routines, EndOfFrameResumesInTheSameFrame) {
  // Moves the frame count to 1, so that "eof 2" shows the routine resumed within the very next
  // frame and not one later.
  world.Frame(FRAME);
  host.StartCoroutine(host.EndOfFrame());
  world.Frame(FRAME);
  EXPECT_EQ(host.trace, (std::vector<std::string>{"eof 2"}));
}

TEST_F(Routines, WaitForFixedUpdateFollowsPhysicsSteps) {
  world.time.fixedDeltaTime = 0.02f;
  host.StartCoroutine(host.Fixed());
  // 0.06 s holds three steps of 0.02 s; the 0.01 s frame below is shorter than a step and must
  // resume nothing.
  world.Frame(0.06f);
  EXPECT_EQ(host.fixedSeen, 3);
  world.Frame(0.01f);
  EXPECT_EQ(host.fixedSeen, 3);
}

TEST_F(Routines, UntilTestsTheConditionOncePerFrame) {
  int tests = 0;
  struct Counter : ComponentOf<Counter> {
    // A local struct cannot use the test's local variables, so the counter is reached through a
    // pointer that must be set before the first frame.
    int* tests;
    Routine Wait() {
      co_await WaitUntil{[this] { return ++*tests >= 3; }};
    }
  };
  auto& counter = world.CreateObject("c").AddComponent<Counter>();
  counter.tests = &tests;
  auto handle = counter.StartCoroutine(counter.Wait());
  RunFrames(world, 2);
  // Two frames give two tests, so starting the routine does not test the condition itself.
  EXPECT_EQ(tests, 2);
  EXPECT_TRUE(world.IsRoutineRunning(handle));
  world.Frame(FRAME);
  EXPECT_EQ(tests, 3);
  EXPECT_FALSE(world.IsRoutineRunning(handle));
  host.StartCoroutine(host.Until());
  host.flag = true;
  world.Frame(FRAME);
  EXPECT_EQ(host.trace.back(), "until");
}

TEST_F(Routines, AConditionIsReleasedOnceWhenItsWaitEnds) {
  struct Waiter : ComponentOf<Waiter> {
    // Conditions that hold a shared_ptr: by reference to the routine's own copy, and as a
    // named lambda holding a copy.
    Routine Wait(std::shared_ptr<int> token) {
      co_await WaitUntil{[&token] { return *token > 0; }};
      auto second = [token] { return *token > 1; };
      co_await WaitUntil{second};
    }
  };
  auto token = std::make_shared<int>(0);
  auto& waiter = world.CreateObject("w").AddComponent<Waiter>();
  auto handle = waiter.StartCoroutine(waiter.Wait(token));
  // At 0 the first wait holds. At 1 it ends, but the second wants more than 1, so the routine
  // finishes only in the frame after the token becomes 2.
  world.Frame(FRAME);
  *token = 1;
  world.Frame(FRAME);
  *token = 2;
  world.Frame(FRAME);
  EXPECT_FALSE(world.IsRoutineRunning(handle));
  // Only this test's reference is left: every copy the waits made was released exactly once.
  EXPECT_EQ(token.use_count(), 1);
}

TEST_F(Routines, StopByHandleAndStopAll) {
  auto a = host.StartCoroutine(host.Forever());
  auto b = host.StartCoroutine(host.Forever());
  EXPECT_EQ(world.RunningRoutineCount(), 2);
  host.StopCoroutine(a);
  EXPECT_FALSE(world.IsRoutineRunning(a));
  EXPECT_TRUE(world.IsRoutineRunning(b));
  host.StopCoroutine(a);  // stopping twice is harmless
  host.StopAllCoroutines();
  EXPECT_EQ(world.RunningRoutineCount(), 0);
  host.StopCoroutine(RoutineHandle{});  // empty handle: nothing
}

TEST_F(Routines, RoutineThatStopsItselfEndsAtItsNextWait) {
  RoutineHandle self;
  self = host.StartCoroutine(host.StopsItself(&self));
  // The first frame resumes the routine, which stops itself and runs on to its second wait; the
  // other two would bring "never" if the stop had not held.
  RunFrames(world, 3);
  EXPECT_EQ(host.trace, (std::vector<std::string>{"continued after stop"}));
  EXPECT_FALSE(world.IsRoutineRunning(self));
}

TEST_F(Routines, RoutinesEndWithTheirComponent) {
  auto handle = host.StartCoroutine(host.Forever());
  world.Destroy(host.gameObject());
  world.Frame(FRAME);
  EXPECT_FALSE(world.IsRoutineRunning(handle));
  EXPECT_EQ(world.RunningRoutineCount(), 0);
}

TEST_F(Routines, DeactivatingTheObjectStopsItsRoutines) {
  auto handle = host.StartCoroutine(host.Forever());
  host.gameObject().SetActive(false);
  // Checked without a frame in between: deactivation stops routines at once, whereas the
  // destruction test above runs a frame first.
  EXPECT_FALSE(world.IsRoutineRunning(handle));
}

TEST_F(Routines, DelayedTasksSurviveStopsAndRunAfterTheirDelay) {
  std::vector<int> ran;
  host.StartCoroutine(host.Forever());
  // The task due later is added first, so the final order 100, 200 comes from the delays and not
  // from the order of adding.
  world.RunAfter(200, host, [&] { ran.push_back(200); });
  world.RunAfter(100, [&] { ran.push_back(100); });
  host.StopAllCoroutines();  // does not cancel delayed tasks
  RunFrames(world, 6);       // 0.1 s
  EXPECT_EQ(ran, (std::vector<int>{100}));
  RunFrames(world, 6);
  EXPECT_EQ(ran, (std::vector<int>{100, 200}));
}

TEST_F(Routines, DelayedTaskOfADestroyedOwnerIsSkipped) {
  bool ran = false;
  world.RunAfter(50, host, [&] { ran = true; });
  world.Destroy(host.gameObject());
  RunFrames(world, 10);
  EXPECT_FALSE(ran);
}

TEST_F(Routines, DelayedTasksUseUnscaledTime) {
  bool ran = false;
  world.time.timeScale = 0;
  world.RunAfter(100, [&] { ran = true; });
  // Seven frames are about 117 ms of unscaled time, past the 100 ms delay, while game time stands
  // still at scale 0.
  RunFrames(world, 7);
  EXPECT_TRUE(ran);
}

// A held owner's clock stands still: what it waits for has, once let go, the time it had left.
// Other owners run on meanwhile.
TEST_F(Routines, AHeldOwnerKeepsTheTimeItsWaitsAndTasksHadLeft) {
  Host& other = world.CreateObject("other").AddComponent<Host>();
  std::vector<std::string> ran;
  host.StartCoroutine(host.Seconds(0.5));
  host.StartCoroutine(host.Frames());
  world.RunAfter(300, host, [&] { ran.push_back("held task"); });
  world.RunAfter(300, other, [&] { ran.push_back("other task"); });
  other.StartCoroutine(other.Frames());
  RunFrames(world, 12);  // 0.2 s
  world.Hold(host);
  // Holds are not counted: the single Unhold below must release the host despite two calls.
  world.Hold(host);  // one hold
  EXPECT_TRUE(world.IsHeld(host));
  EXPECT_FALSE(world.IsHeld(other));
  // Four entries by now: "start", "f0", "f1" and "f2". The only one still to come is the "after"
  // of Seconds, with 0.3 s left.
  std::size_t traceAtHold = host.trace.size();
  RunFrames(world, 120);  // 2 s held: far past every wait
  EXPECT_EQ(host.trace.size(), traceAtHold);
  EXPECT_EQ(ran, (std::vector<std::string>{"other task"}));
  EXPECT_EQ(other.trace.back(), "f2");

  world.Unhold(host);
  EXPECT_FALSE(world.IsHeld(host));
  RunFrames(world, 5);  // 0.08 s: the task's 0.1 s are not over yet
  EXPECT_EQ(ran.size(), 1u);
  // Seven frames since the release are about 0.117 s, past the 0.1 s the task had left.
  RunFrames(world, 2);
  EXPECT_EQ(ran, (std::vector<std::string>{"other task", "held task"}));
  RunFrames(world, 12);  // the wait's 0.3 s left
  EXPECT_EQ(host.trace.size(), traceAtHold + 1);
  // A match at position 0 is a prefix test; the frame number that follows is left open.
  EXPECT_EQ(host.trace.back().rfind("after ", 0), 0u);
}

TEST_F(Routines, AHeldOwnerThatIsDestroyedIsLetGoAndCancelledTasksNeverRun) {
  bool ran = false;
  world.RunAfter(50, host, [&] { ran = true; });
  // The owner stays alive here, so the task fails to run because of the cancelling and not because
  // its owner is gone.
  world.CancelDelayedTasksOf(host);
  RunFrames(world, 10);
  EXPECT_FALSE(ran);

  world.Hold(host);
  world.Destroy(host.gameObject());
  world.Frame(FRAME);
  Host& next = world.CreateObject("next").AddComponent<Host>();
  // Whatever the new component's address, it is not held.
  EXPECT_FALSE(world.IsHeld(next));
  next.StartCoroutine(next.Frames());
  world.Frame(FRAME);
  EXPECT_EQ(next.trace.back(), "f1");
}

TEST(JobQueueTest, JobsFromOtherThreadsRunOnTheDrainingThreadInOrder) {
  World world;
  std::vector<int> order;
  std::atomic<int> producedTotal{0};
  std::vector<std::thread> producers;
  for (int producer = 0; producer < 4; ++producer) {
    producers.emplace_back([&, producer] {
      for (int job = 0; job < 250; ++job) {
        // `order` needs no lock because jobs run only on the draining thread. The value packs both
        // numbers: job 37 of producer 2 is 2037, split again below by / and % 1000, which works
        // while jobs stay under 1000.
        world.mainThreadJobs.Add([&order, producer, job] { order.push_back(producer * 1000 + job); });
        // Counted after Add returns, so a total of 1000 means that every job is in the queue.
        ++producedTotal;
      }
    });
  }
  while (producedTotal < 1000) world.Frame(FRAME);
  for (auto& thread : producers) thread.join();
  // The last jobs may have been added after the loop's final drain; this frame runs them before
  // the size is checked.
  world.Frame(FRAME);
  ASSERT_EQ(order.size(), 1000u);
  // Each producer's jobs keep their order.
  for (int producer = 0; producer < 4; ++producer) {
    // Starts below the lowest job number so that job 0 passes the strict comparison. How the
    // producers interleave is left open.
    int last = -1;
    for (int value : order) {
      if (value / 1000 != producer) continue;
      EXPECT_GT(value % 1000, last);
      last = value % 1000;
    }
  }
}

TEST(JobQueueTest, JobQueuedByAJobRunsInTheSameDrain) {
  JobQueue queue;
  int ran = 0;
  queue.Add([&] {
    ++ran;
    queue.Add([&] { ++ran; });
  });
  // The returned count includes the job added while draining.
  EXPECT_EQ(queue.Drain(), 2);
  EXPECT_EQ(ran, 2);
}

TEST(RandomTest, SameSeedSameDraws) {
  Random a(42);
  Random b(42);
  for (int draw = 0; draw < 100; ++draw) EXPECT_EQ(a.Range(0, 10), b.Range(0, 10));
  Random c(7);
  for (int draw = 0; draw < 1000; ++draw) {
    // The upper bound is exclusive, so only 3 and 4 may come; the empty range 5 to 5 below gives
    // its lower bound back.
    int value = c.Range(3, 5);
    EXPECT_GE(value, 3);
    EXPECT_LT(value, 5);
  }
  EXPECT_EQ(c.Range(5, 5), 5);
}

}  // namespace
}  // namespace bq
