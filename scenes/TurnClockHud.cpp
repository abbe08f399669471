#include "scenes/TurnClockHud.h"

#include "core/TurnClock.h"
#include "engine/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "presentation/TurnClockSwitch.h"
#include "presentation/TurnClockView.h"
#include "scenes/UiKit.h"

namespace bq {

void BuildTurnClockHud(World& world, GameObject& match, Transform& hud, GameObject* gameOverPanel) {
  match.AddComponent<TurnClock>();
  auto& view = match.AddComponent<TurnClockView>();

  // Under the second name plate, at the screen's edge: clear of the spawn point above the bin,
  // where the held piece hangs, and of the online leave button under the first plate.
  GameObject& badge = ui::Node(world, "TurnClockBadge", hud, {1, 1}, {128, 56}, {-80, -122});
  auto& frame = badge.AddComponent<UiImage>();
  frame.cornerRadius = 18;
  frame.outlineWidth = 3;
  frame.outlineColor = ui::TextColor();
  frame.raycastTarget = false;
  GameObject& seconds = ui::Stretched(world, "turnClockSeconds", badge.transform(), 6);
  TextLook look = ui::Look(28, true);
  look.wordWrap = false;
  look.autoSize = true;
  look.fontSizeMin = 12;
  view.secondsLabel = Ref<Text>(&ui::Label(seconds, "", look, ui::TextColor()));
  view.badge = Ref<GameObject>(&badge);
  view.badgeFill = Ref<UiImage>(&frame);
  badge.SetActive(false);

  if (gameOverPanel == nullptr) return;
  GameObject& line = ui::Node(world, "turnClockForfeit", gameOverPanel->transform(), {0.5f, 0.5f}, {390, 44}, {0, 41});
  TextLook lineLook = ui::Look(20, false);
  lineLook.wordWrap = false;
  lineLook.autoSize = true;
  lineLook.fontSizeMin = 12;
  view.forfeitLabel = Ref<Text>(&ui::Label(line, "", lineLook, ui::TextColor()));
  line.SetActive(false);
}

void BuildTurnClockSwitch(World& world, GameObject& panel, float y) {
  GameObject& label = ui::Node(world, "TurnClockLabel", panel.transform(), {0, 0.5f}, {260, 50}, {160, y});
  ui::RowLabel(label, "TURN_CLOCK_SETTING", 24);
  Toggle& toggle = ui::MakeToggle(world, "turnClock", panel.transform(), {1, 0.5f}, {-90, y});
  auto& choice = panel.AddComponent<TurnClockSwitch>();
  choice.toggle = Ref<Toggle>(&toggle);
}

}  // namespace bq
