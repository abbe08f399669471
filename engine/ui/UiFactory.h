#pragma once
// Ready-made controls in the toolkit's one flat style: objects with a RectTransform and the
// components a control needs, children included (a button's label, a toggle's box and checkmark,
// a dropdown's caption and arrow, a field's text and placeholder). Callers place them by setting
// the returned object's RectTransform (they start as a point-anchored box at the parent's centre).
//
// The style: rounded shapes with a dark ink outline and a lip under pressable faces, the game's
// warm palette, DejaVu Sans. With skin sprites set in UiStyle, buttons use them instead (sprite
// swap for pressed and disabled); without, the flat shapes are drawn with Painter's rounded rects.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/UiImage.h"

namespace bq {

class World;
class GameObject;
class Transform;
class Text;
class Button;
class Toggle;
class Dropdown;
class InputField;

struct UiSkinImage {
  std::shared_ptr<Texture> texture;
  SpriteBorder border;
};

struct UiStyle {
  Color text = Color::Rgb(38, 38, 58);
  Color textOnButton = Color::White();
  Color textDisabled = Color::Rgb(163, 157, 146);
  Color panel = Color::Rgb(255, 246, 227);
  Color accent = Color::Rgb(242, 140, 56);
  Color accentLip = Color::Rgb(184, 92, 30);
  Color accentAlt = Color::Rgb(47, 156, 138);
  Color highlight = Color::Rgb(255, 209, 102);
  Color overlay = Color::Rgb(38, 38, 58, 179);
  Color ink = Color::Rgb(38, 38, 58);
  Color field = Color::White();
  Color disabledFace = Color::Rgb(178, 172, 162);

  float cornerRadius = 18;
  float outlineWidth = 2.5f;
  float lipHeight = 6;
  float buttonFontSize = 30;
  float labelFontSize = 28;

  // Skin sprites (empty: flat shapes). skinScale = canvas units per texture pixel.
  UiSkinImage buttonNormal;
  UiSkinImage buttonPressed;
  UiSkinImage buttonDisabled;
  UiSkinImage panelImage;
  UiSkinImage fieldImage;
  float skinScale = 0.5f;

  static UiStyle Default() { return {}; }
  // The default style with the skin images of `dataDir`/art/ui (the borders as the asset build
  // writes them to `dataDir`/ui.json). Missing files leave the flat look for that part.
  static UiStyle WithSkin(const std::string& dataDir);
};

// A root canvas (Canvas + driven RectTransform).
GameObject& CreateCanvas(World& world, std::string name, int sortingOrder = 0);
// An empty UI object (RectTransform only) under `parent`.
GameObject& CreateUiObject(World& world, std::string name, Transform& parent);
// A filled panel; rounded with the style's radius and outline when `rounded`.
UiImage& CreatePanel(World& world, std::string name, Transform& parent, Color color, const UiStyle& style = {},
                     bool rounded = true);
UiImage& CreateImage(World& world, std::string name, Transform& parent, std::shared_ptr<Texture> sprite);
Text& CreateLabel(World& world, std::string name, Transform& parent, std::string text, float fontSize, Color color,
                  bool bold = false);
// A button with a label child named "Text" stretched over it.
Button& CreateButton(World& world, std::string name, Transform& parent, std::string label, const UiStyle& style = {});
// A toggle: a box at the left with a checkmark, and a label.
Toggle& CreateToggle(World& world, std::string name, Transform& parent, std::string label, bool isOn,
                     const UiStyle& style = {});
Dropdown& CreateDropdown(World& world, std::string name, Transform& parent, std::vector<std::string> options,
                         const UiStyle& style = {});
InputField& CreateInputField(World& world, std::string name, Transform& parent, std::string placeholder,
                             const UiStyle& style = {});

}  // namespace bq
