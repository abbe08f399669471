#pragma once
// Where the game's window was: its position and size in the desktop's coordinates (the window's
// inner area, as SDL reports them) and whether it was fullscreen. Kept in the settings store
// between runs; before a remembered placement is used it is fitted to the displays there are
// now, so a window last seen on a monitor that is gone opens where the player can see it.
#include <optional>
#include <vector>

namespace bq {

class Settings;

struct WindowPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  bool operator==(const WindowPlacement&) const = default;
};

// A display's usable area (without panels and docks), desktop coordinates.
struct DisplayArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The smallest window worth opening (a quarter of the phone's 540 x 960).
inline constexpr int MIN_WINDOW_WIDTH = 135;
inline constexpr int MIN_WINDOW_HEIGHT = 240;

// A placement that can be seen: no larger than its display (nor smaller than the minimum), and
// kept where it was when enough of it lies on a display to grab it; otherwise centred on the first
// display. With no displays known it is returned as it is.
WindowPlacement FitToDisplays(WindowPlacement placement, const std::vector<DisplayArea>& displays);

// The remembered placement; nullopt when none was saved or what was saved is unusable.
std::optional<WindowPlacement> LoadWindowPlacement(const Settings& settings);
// Sets the keys in the store (the caller saves it, atomically, with the rest).
void StoreWindowPlacement(Settings& settings, const WindowPlacement& placement);

}  // namespace bq
