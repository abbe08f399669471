// The browser build's state for the page: an exported function the page calls between frames
// (on the main thread, as the frames run), answering with the scripted runner's dump line.
#include <emscripten.h>

#include <string>

#include "engine/runner/PageState.h"
#include "engine/runner/ScriptPlayer.h"

namespace bq {
namespace {

World* exposed = nullptr;

}  // namespace

void ExposeStateToPage(World& world) { exposed = &world; }

}  // namespace bq

// The dump line as UTF-8, valid until the next call; "" before the world is there.
extern "C" EMSCRIPTEN_KEEPALIVE const char* binquake_dump_state(const char* label) {
  static std::string line;
  line = bq::exposed ? bq::ScriptPlayer::DumpLine(*bq::exposed, label ? label : "page") : std::string();
  return line.c_str();
}
