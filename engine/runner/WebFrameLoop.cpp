// The browser's frame loop: one frame per animation frame of the page. The loop is set up and
// RunFrameLoop returns (no simulated infinite loop: unwinding the caller's stack would free
// what its locals held); the program's main() returns, and the runtime stays for the frames.
#include <emscripten.h>

#include <cstdio>
#include <exception>

#include "engine/Log.h"
#include "engine/runner/FrameLoop.h"

namespace bq {
namespace {

struct LoopState {
  std::function<bool()> frame;
  std::function<void()> finish;
};

void OneFrame(void* argument) {
  auto* state = static_cast<LoopState*>(argument);
  bool more = false;
  try {
    more = state->frame();
  } catch (const std::exception& error) {
    // On the desktop the exception ends the program with a message (RunGame); here no caller is
    // left to catch it, so the loop stops with the same kind of message instead of the page
    // aborting in the middle of a frame.
    std::fprintf(stderr, "binquake: stopped: %s\n", error.what());
    Log::ErrorF("binquake: stopped: {}", error.what());
    emscripten_cancel_main_loop();
    return;
  }
  // The page (and the browser tests) see how far the game has got.
  EM_ASM({ Module.framesDrawn = (Module.framesDrawn || 0) + 1; });
  if (more) return;
  emscripten_cancel_main_loop();
  state->finish();
}

}  // namespace

void RunFrameLoop(std::function<bool()> frame, std::function<void()> finish) {
  // Lives as long as the page: the loop may call it until the page closes.
  auto* state = new LoopState{std::move(frame), std::move(finish)};
  emscripten_set_main_loop_arg(OneFrame, state, 0, false);
}

}  // namespace bq
