#pragma once
// Building blocks for the scenes' screens, in the game's one style (scenes/data/ui.json): canvases,
// panels, labels bound to localized entries, skinned buttons bound to operations, toggles and
// dropdowns. Sizes and positions are canvas units of the 540 x 960 reference screen.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/ui/TextLook.h"

namespace bq {

class World;
class GameObject;
class Transform;
class Component;
class Button;
class Text;
class Toggle;
class Slider;
class Dropdown;
class InputField;
class UiImage;

namespace ui {

// Colours of the palette.
Color TextColor();
Color TextOnButtonColor();
Color PanelColor();
Color AccentColor();
Color AccentAltColor();
Color HighlightColor();
Color OverlayColor();

// The table that holds the game's texts.
constexpr const char* TABLE = "UI";

GameObject& Canvas(World& world, const std::string& name, int sortingOrder);
// A plain object with a rect transform under `parent`: its centre at `anchor` (0..1 of the
// parent) moved by `position`, with `size`.
GameObject& Node(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 position = {});
// The same, stretched over the parent with margins.
GameObject& Stretched(World& world, const std::string& name, Transform& parent, float margin = 0);

UiImage& Panel(GameObject& node);
UiImage& Shade(GameObject& node);  // a translucent overlay that catches pointer hits
UiImage& Picture(GameObject& node, const std::string& imageName, bool preserveAspect = true);

// A label with a fixed text, or one bound to a localized entry (refreshed when the language
// changes); `arguments` names the component whose named values the entry reads.
Text& Label(GameObject& node, const std::string& text, TextLook look, Color color);
Text& LocalizedLabel(GameObject& node, const std::string& key, TextLook look, Color color);

enum class ButtonStyle { Primary, Secondary, Icon };
// A skinned button with a localized caption (or an icon for ButtonStyle::Icon), its click bound to
// `operation` on `target`.
Button& MakeButton(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 position,
                   ButtonStyle style, const std::string& captionKeyOrIcon, Component* target,
                   const std::string& operation);

// A HUD name plate at the top of `hud` (centred at `anchorX` of its width): the player's name on
// one line, shrunk to fit a long nickname, and the score beside it.
struct NamePlate {
  GameObject* plate = nullptr;
  Text* name = nullptr;
  Text* score = nullptr;
};
NamePlate MakeNamePlate(World& world, const std::string& prefix, Transform& hud, float anchorX,
                        const std::string& nameObject, const std::string& scoreObject);

// A label of a settings-like row: one line at the left of its box, shrunk to fit.
Text& RowLabel(GameObject& node, const std::string& key, float fontSize);

Toggle& MakeToggle(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 position);
// A 0..100 slider of `width`: a thin track with the filled share, and a handle at the value.
Slider& MakeSlider(World& world, const std::string& name, Transform& parent, Vec2 anchor, float width, Vec2 position);
Dropdown& MakeDropdown(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 position,
                       const std::vector<std::string>& options);

TextLook Look(float fontSize, bool bold = false, TextAnchor alignment = TextAnchor::MiddleCenter);

}  // namespace ui
}  // namespace bq
