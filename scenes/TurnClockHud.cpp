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

  // At the screen's edge under the next piece's preview (which sits under the second name plate):
  // clear of the spawn point above the bin, where the held piece hangs, and of the online leave
  // button under the first plate.
  GameObject& badge = ui::Node(world, "TurnClockBadge", hud, {1, 1}, {128, 56}, {-80, -250});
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

void AddTurnClockSwitch(GameObject& panel, Toggle& toggle) {
  auto& choice = panel.AddComponent<TurnClockSwitch>();
  choice.toggle = Ref<Toggle>(&toggle);
}

}  // namespace bq
