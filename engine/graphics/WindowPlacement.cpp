#include "engine/graphics/WindowPlacement.h"

#include <algorithm>
#include <climits>

#include "engine/platform/Settings.h"

namespace bq {
namespace {

constexpr const char* KEY_X = "window.x";
constexpr const char* KEY_Y = "window.y";
constexpr const char* KEY_WIDTH = "window.width";
constexpr const char* KEY_HEIGHT = "window.height";
constexpr const char* KEY_FULLSCREEN = "window.fullscreen";

// How much of the window must lie on a display for the player to see and drag it.
constexpr int MIN_VISIBLE_PIXELS = 100;

long long Overlap(int start, int length, int areaStart, int areaLength) {
  long long from = std::max<long long>(start, areaStart);
  long long to =
      std::min<long long>(static_cast<long long>(start) + length, static_cast<long long>(areaStart) + areaLength);
  return std::max<long long>(0, to - from);
}

bool IsUsable(const DisplayArea& display) { return display.width > 0 && display.height > 0; }

}  // namespace

WindowPlacement FitToDisplays(WindowPlacement placement, const std::vector<DisplayArea>& displays) {
  placement.width = std::max(placement.width, MIN_WINDOW_WIDTH);
  placement.height = std::max(placement.height, MIN_WINDOW_HEIGHT);
  const DisplayArea* home = nullptr;
  for (const DisplayArea& display : displays) {
    if (!IsUsable(display)) continue;
    long long across = Overlap(placement.x, placement.width, display.x, display.width);
    long long down = Overlap(placement.y, placement.height, display.y, display.height);
    if (across >= std::min(placement.width, MIN_VISIBLE_PIXELS) &&
        down >= std::min(placement.height, MIN_VISIBLE_PIXELS)) {
      home = &display;
      break;
    }
  }
  const bool seen = home != nullptr;
  if (!seen) {
    auto first = std::find_if(displays.begin(), displays.end(), IsUsable);
    if (first == displays.end()) return placement;
    home = &*first;
  }
  placement.width = std::min(placement.width, home->width);
  placement.height = std::min(placement.height, home->height);
  if (seen) {
    // Partly off its display is the player's choice; only what no longer fits is moved in.
    placement.x = std::clamp(placement.x, home->x - placement.width + MIN_VISIBLE_PIXELS,
                             home->x + home->width - std::min(placement.width, MIN_VISIBLE_PIXELS));
    placement.y =
        std::clamp(placement.y, home->y, home->y + home->height - std::min(placement.height, MIN_VISIBLE_PIXELS));
  } else {
    placement.x = home->x + (home->width - placement.width) / 2;
    placement.y = home->y + (home->height - placement.height) / 2;
  }
  return placement;
}

std::optional<WindowPlacement> LoadWindowPlacement(const Settings& settings) {
  for (const char* key : {KEY_X, KEY_Y, KEY_WIDTH, KEY_HEIGHT}) {
    if (!settings.HasKey(key)) return std::nullopt;
  }
  WindowPlacement placement;
  placement.x = settings.GetInt(KEY_X);
  placement.y = settings.GetInt(KEY_Y);
  placement.width = settings.GetInt(KEY_WIDTH);
  placement.height = settings.GetInt(KEY_HEIGHT);
  placement.fullscreen = settings.GetInt(KEY_FULLSCREEN, 0) != 0;
  if (placement.width <= 0 || placement.height <= 0) return std::nullopt;
  return placement;
}

void StoreWindowPlacement(Settings& settings, const WindowPlacement& placement) {
  settings.SetInt(KEY_X, placement.x);
  settings.SetInt(KEY_Y, placement.y);
  settings.SetInt(KEY_WIDTH, placement.width);
  settings.SetInt(KEY_HEIGHT, placement.height);
  settings.SetInt(KEY_FULLSCREEN, placement.fullscreen ? 1 : 0);
}

}  // namespace bq
