#pragma once
// Who calls the program's frames. On the desktop the program loops itself; a browser page must
// give control back after every frame, so there the frames are called from the page's animation
// frames (emscripten_set_main_loop): RunFrameLoop returns at once and the frames run after the
// caller (and main) have returned.
#include <functional>

namespace bq {

// Calls `frame` until it returns false, then `finish` once. Both must own what they use (hold
// it by value or shared pointer, not by reference to the caller's locals): in a browser build
// they outlive the call.
void RunFrameLoop(std::function<bool()> frame, std::function<void()> finish);

}  // namespace bq
