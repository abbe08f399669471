/*
 * Builds each control as a small tree of objects under a given parent: CreateUiObject or
 * CreateLabel makes the object with its RectTransform, FlatShape or SkinShape dresses its image,
 * and the control's component is then pointed at its children through Ref fields. Looks come from
 * the UiStyle passed in, whose skin textures WithSkin loads beforehand; a null texture there is
 * what selects the flat shape. Values are copied out of the style, so changing a UiStyle later
 * leaves finished controls as they are. The World makes the objects, and callers get references to
 * them or their components.
 */
#include "engine/ui/UiFactory.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace bq {
namespace {

// Sets only the size; anchors and pivot keep the RectTransform's defaults.
RectTransform& AddRect(GameObject& object, Vec2 size) {
  auto& rect = object.AddComponent<RectTransform>();
  rect.sizeDelta = size;
  return rect;
}

// With `lip` false the lip fields are left untouched, so a new image keeps its lipHeight of 0 and
// draws no lip.
void FlatShape(UiImage& image, Color color, const UiStyle& style, float radius, bool lip) {
  image.color = color;
  image.cornerRadius = radius;
  image.outlineWidth = style.outlineWidth;
  image.outlineColor = style.ink;
  if (lip) {
    image.lipHeight = style.lipHeight;
    image.lipColor = style.accentLip;
  }
}

// Setting `sprite` switches UiImage::Draw to its texture path, where corner radius, outline and
// lip play no part. The texture is shared with the style, not copied.
void SkinShape(UiImage& image, const UiSkinImage& skin, const UiStyle& style) {
  image.sprite = skin.texture;
  image.border = skin.border;
  image.spriteScale = style.skinScale;
}

// Finds the picture's path in the entry's "file", or falls back to art/ui/<name>.png, both
// relative to `dataDir`. A failed load returns a skin with a null texture, which the Create
// functions read as "draw the flat shape", so it is not reported as an error.
UiSkinImage LoadSkinImage(const std::string& dataDir, const nlohmann::json& images, const std::string& name) {
  UiSkinImage skin;
  auto entry = images.find(name);
  std::string file = entry != images.end() && entry->contains("file") ? (*entry)["file"].get<std::string>()
                                                                      : "art/ui/" + name + ".png";
  auto loaded = Texture::Load(dataDir + "/" + file);
  if (!loaded) return skin;
  skin.texture = loaded.Value();
  // Without a "border" entry the border stays zero and the picture is stretched whole instead of
  // nine-sliced. A side that is left out counts as 0. The order left, right, top, bottom must
  // match SpriteBorder's fields, since they are filled by position.
  if (entry != images.end() && entry->contains("border")) {
    const auto& border = (*entry)["border"];
    skin.border = {border.value("left", 0), border.value("right", 0), border.value("top", 0),
                   border.value("bottom", 0)};
  }
  return skin;
}

}  // namespace

// Starts from the default style and fills in the five skin images independently, so one missing
// picture leaves the others in use. Without a usable ui.json, `images` stays an empty object and
// each picture is looked up under its default file name, with no borders.
UiStyle UiStyle::WithSkin(const std::string& dataDir) {
  UiStyle style;
  nlohmann::json images = nlohmann::json::object();
  std::ifstream file(dataDir + "/ui.json");
  if (file) {
    // The `false` turns parse exceptions off: malformed JSON gives a discarded value, which fails
    // is_object() below and so counts as having no entries.
    nlohmann::json skin = nlohmann::json::parse(file, nullptr, false);
    if (skin.is_object() && skin.contains("images") && skin["images"].is_object()) images = skin["images"];
  }
  style.buttonNormal = LoadSkinImage(dataDir, images, "button-normal");
  style.buttonPressed = LoadSkinImage(dataDir, images, "button-pressed");
  style.buttonDisabled = LoadSkinImage(dataDir, images, "button-disabled");
  style.panelImage = LoadSkinImage(dataDir, images, "panel");
  style.fieldImage = LoadSkinImage(dataDir, images, "field");
  return style;
}

GameObject& CreateCanvas(World& world, std::string name, int sortingOrder) {
  GameObject& object = world.CreateObject(std::move(name));
  object.AddComponent<RectTransform>();
  object.AddComponent<Canvas>().sortingOrder = sortingOrder;
  return object;
}

GameObject& CreateUiObject(World& world, std::string name, Transform& parent) {
  GameObject& object = world.CreateObject(std::move(name), &parent);
  AddRect(object, {100, 100});
  return object;
}

// When rounded, a skin texture wins over the flat shape and `color` tints it. The flat radius is
// 1.4 times the style's, 18 * 1.4 = 25.2 by default. When not rounded, only the colour is set,
// giving a plain rectangle that the caller may shape further.
UiImage& CreatePanel(World& world, std::string name, Transform& parent, Color color, const UiStyle& style,
                     bool rounded) {
  GameObject& object = CreateUiObject(world, std::move(name), parent);
  auto& image = object.AddComponent<UiImage>();
  image.color = color;
  if (rounded) {
    if (style.panelImage.texture) {
      SkinShape(image, style.panelImage, style);
    } else {
      FlatShape(image, color, style, style.cornerRadius * 1.4f, false);
    }
  }
  return image;
}

UiImage& CreateImage(World& world, std::string name, Transform& parent, std::shared_ptr<Texture> sprite) {
  GameObject& object = CreateUiObject(world, std::move(name), parent);
  auto& image = object.AddComponent<UiImage>();
  image.sprite = std::move(sprite);
  image.preserveAspect = true;
  return image;
}

// The box is 400 wide and 1.6 font sizes high, so size 28 gives 44.8. Labels inside controls
// replace this with Stretch.
Text& CreateLabel(World& world, std::string name, Transform& parent, std::string text, float fontSize, Color color,
                  bool bold) {
  GameObject& object = world.CreateObject(std::move(name), &parent);
  AddRect(object, {400, fontSize * 1.6f});
  auto& label = object.AddComponent<Text>(std::move(text));
  label.look.fontSize = fontSize;
  label.look.bold = bold;
  label.color = color;
  return label;
}

Button& CreateButton(World& world, std::string name, Transform& parent, std::string label, const UiStyle& style) {
  GameObject& object = CreateUiObject(world, std::move(name), parent);
  // CreateUiObject has just added the RectTransform, so the pointer is used without a null check.
  object.GetComponent<RectTransform>()->sizeDelta = {320, 84};
  auto& image = object.AddComponent<UiImage>();
  auto& button = object.AddComponent<Button>();
  // The normal texture alone decides between skin and flat shape. The pressed and disabled
  // textures are passed on as they are and may be null if their files failed to load.
  if (style.buttonNormal.texture) {
    SkinShape(image, style.buttonNormal, style);
    button.transition = SelectableTransition::SpriteSwap;
    button.sprites.normal = style.buttonNormal.texture;
    button.sprites.pressed = style.buttonPressed.texture;
    button.sprites.disabled = style.buttonDisabled.texture;
  } else {
    FlatShape(image, style.accent, style, style.cornerRadius, true);
    // The flat button has no sprite to swap, so its disabled look is a fill; UiImage::Draw derives
    // the outline and lip from that fill as darker shades.
    button.colors.disabledFill = style.disabledFace;
  }
  // The grey face already says "off"; the label stays readable on it.
  button.colors.disabledContentAlpha = 0.85f;
  Text& text =
      CreateLabel(world, "Text", object.transform(), std::move(label), style.buttonFontSize, style.textOnButton, true);
  // Above the lip, so the label sits on the face.
  text.rectTransform()->Stretch(12, 12, 0, style.lipHeight);
  text.look.autoSize = true;
  text.look.wordWrap = false;
  text.look.shadow = TextShadow{Color{0, 0, 0, 0.25f}, {0, -2}};
  button.contentGraphic = Ref<Graphic>(&text);
  return button;
}

Toggle& CreateToggle(World& world, std::string name, Transform& parent, std::string label, bool isOn,
                     const UiStyle& style) {
  GameObject& object = CreateUiObject(world, std::move(name), parent);
  object.GetComponent<RectTransform>()->sizeDelta = {320, 56};
  // The whole row takes the pointer; it draws nothing itself.
  auto& hitArea = object.AddComponent<UiImage>();
  hitArea.color = {1, 1, 1, 0};
  auto& toggle = object.AddComponent<Toggle>();

  // CreatePanel rounds by default and may have put the panel skin on the box. The lines below give
  // it its own radius and outline, and clearing the sprite is what makes them show, because a
  // sprite would be drawn in their place.
  UiImage& box = CreatePanel(world, "Background", object.transform(), style.field, style);
  box.rectTransform()->Place({0, 0.5f}, {48, 48});
  box.cornerRadius = 12;
  box.outlineWidth = style.outlineWidth;
  box.outlineColor = style.ink;
  box.sprite.reset();
  // Unrounded, so no skin or outline is applied. The inset of 10 on each side leaves a 28 by 28
  // mark in the 48 by 48 box.
  UiImage& mark = CreatePanel(world, "Checkmark", box.gameObject().transform(), style.accentAlt, style, false);
  mark.rectTransform()->Stretch(10, 10, 10, 10);
  mark.cornerRadius = 6;
  mark.raycastTarget = false;

  Text& text = CreateLabel(world, "Label", object.transform(), std::move(label), style.labelFontSize, style.text);
  // The left inset of 64 is the box's 48 plus a gap of 16.
  text.rectTransform()->Stretch(64, 0, 0, 0);
  text.look.alignment = TextAnchor::MiddleLeft;
  text.look.autoSize = true;

  toggle.targetGraphic = Ref<Graphic>(&box);
  toggle.contentGraphic = Ref<Graphic>(&text);
  toggle.graphic = Ref<Graphic>(&mark);
  // Comes after `graphic` is set, because UpdateCheckmark reaches the mark through it. A new
  // toggle starts on, so this is also what hides the mark when `isOn` is false.
  toggle.SetIsOnWithoutNotify(isOn);
  return toggle;
}

Dropdown& CreateDropdown(World& world, std::string name, Transform& parent, std::vector<std::string> options,
                         const UiStyle& style) {
  GameObject& object = CreateUiObject(world, std::move(name), parent);
  object.GetComponent<RectTransform>()->sizeDelta = {320, 72};
  auto& image = object.AddComponent<UiImage>();
  FlatShape(image, style.field, style, style.cornerRadius * 0.8f, false);
  auto& dropdown = object.AddComponent<Dropdown>();

  Text& caption = CreateLabel(world, "Label", object.transform(), "", style.labelFontSize, style.text);
  // The right inset of 56 keeps the caption clear of the arrow: 36 for the tab, 12 for its margin
  // and 8 spare.
  caption.rectTransform()->Stretch(20, 56, 0, 0);
  caption.look.alignment = TextAnchor::MiddleLeft;
  caption.look.wordWrap = false;
  caption.look.autoSize = true;

  // The arrow: a small accent tab at the right end.
  UiImage& arrow = CreatePanel(world, "Arrow", object.transform(), style.accent, style, false);
  arrow.rectTransform()->Place({1, 0.5f}, {36, 36}, {-12, 0});
  arrow.cornerRadius = 9;
  arrow.raycastTarget = false;
  Text& chevron = CreateLabel(world, "Chevron", arrow.gameObject().transform(), "\u25BE", 26, style.textOnButton, true);
  chevron.rectTransform()->Stretch();

  dropdown.captionText = Ref<Text>(&caption);
  dropdown.contentGraphic = Ref<Graphic>(&caption);
  dropdown.listColor = style.panel;
  dropdown.listOutlineColor = style.ink;
  dropdown.itemSelectedColor = style.highlight;
  dropdown.itemTextColor = style.text;
  // Called once the caption and colours are wired, so the dropdown already knows its caption when
  // the options arrive.
  dropdown.SetOptions(std::move(options));
  return dropdown;
}

InputField& CreateInputField(World& world, std::string name, Transform& parent, std::string placeholder,
                             const UiStyle& style) {
  GameObject& object = CreateUiObject(world, std::move(name), parent);
  object.GetComponent<RectTransform>()->sizeDelta = {360, 72};
  auto& image = object.AddComponent<UiImage>();
  FlatShape(image, style.field, style, style.cornerRadius * 0.8f, false);
  auto& field = object.AddComponent<InputField>();

  Text& hint = CreateLabel(world, "Placeholder", object.transform(), std::move(placeholder), style.labelFontSize,
                           style.textDisabled);
  // The hint and the typed text below get the same insets and alignment, so the text starts
  // exactly where the hint did. Keep the two in step.
  hint.rectTransform()->Stretch(20, 20, 0, 0);
  hint.look.alignment = TextAnchor::MiddleLeft;
  hint.look.wordWrap = false;
  Text& text = CreateLabel(world, "Text", object.transform(), "", style.labelFontSize, style.text);
  text.rectTransform()->Stretch(20, 20, 0, 0);
  text.look.alignment = TextAnchor::MiddleLeft;
  text.look.wordWrap = false;

  field.textComponent = Ref<Text>(&text);
  field.placeholder = Ref<Text>(&hint);
  field.contentGraphic = Ref<Graphic>(&text);
  field.caretColor = style.ink;
  return field;
}

}  // namespace bq
