/*
 * Runs frames back to back inside the call, finishing before it returns.
 */
#include "engine/runner/FrameLoop.h"

namespace bq {

void RunFrameLoop(std::function<bool()> frame, std::function<void()> finish) {
  while (frame()) {
  }
  finish();
}

}  // namespace bq
