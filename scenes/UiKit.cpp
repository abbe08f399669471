/*
 * Builds the screens' widgets out of game objects, rect transforms and UI components, with images
 * from the skin table in ui.json. Node and Stretched create and place an object; the other
 * builders add images, labels and behaviour to such objects and wire them together through Ref
 * handles. Skin images are found by name through SkinTexture, which reads the one table shared by
 * the whole program. Builders return references to what they made, so a scene can go on adjusting
 * it.
 */
#include "scenes/UiKit.h"

#include <fstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/Localization.h"
#include "engine/platform/LocalizedString.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

namespace bq::ui {
namespace {

// The skin images are drawn at two texture pixels per canvas unit.
constexpr float SKIN_SCALE = 0.5f;

struct SkinImage {
  std::string file;
  SpriteBorder border;
};

// The table is read on the first call and kept for the rest of the program. A failed read is kept
// too: the map stays empty, and each later lookup logs its missing name.
const std::unordered_map<std::string, SkinImage>& Skin() {
  static const std::unordered_map<std::string, SkinImage> skin = [] {
    std::unordered_map<std::string, SkinImage> images;
    std::ifstream file(GameDataFolder() / "ui.json");
    nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
    if (document.is_discarded() || !document.contains("images")) {
      Log::Error("ui: scenes/data/ui.json is missing or not JSON; screens are drawn without the skin");
      return images;
    }
    for (auto& [name, entry] : document["images"].items()) {
      SkinImage image;
      image.file = entry.value("file", "");
      // An image without a border entry keeps the default SpriteBorder; a side left out of an
      // entry counts as 0.
      if (entry.contains("border")) {
        const auto& border = entry["border"];
        image.border = {border.value("left", 0), border.value("right", 0), border.value("top", 0),
                        border.value("bottom", 0)};
      }
      images[name] = image;
    }
    return images;
  }();
  return skin;
}

std::shared_ptr<Texture> SkinTexture(World& world, const std::string& name, SpriteBorder* border = nullptr) {
  auto found = Skin().find(name);
  if (found == Skin().end()) {
    Log::ErrorF("ui: no skin image '{}'", name);
    return nullptr;
  }
  // The border is handed over before the graphics system is looked up, so a run without graphics
  // still gets it. An unknown name has returned by now and leaves the caller's border untouched.
  if (border) *border = found->second.border;
  if (auto* graphics = world.TryGet<Graphics>()) return graphics->Sprites().Get(found->second.file);
  return nullptr;
}

void Skinned(UiImage& image, World& world, const std::string& name) {
  // Starts at the default, which is what the image gets when the name is unknown; its sprite is
  // then null.
  SpriteBorder border;
  image.sprite = SkinTexture(world, name, &border);
  image.border = border;
  image.spriteScale = SKIN_SCALE;
}

// Reuses the rect transform an object already has, so that a second one is not added.
RectTransform& RectOf(GameObject& object) {
  auto* rect = object.GetComponent<RectTransform>();
  return rect ? *rect : object.AddComponent<RectTransform>();
}

}  // namespace

Color TextColor() { return Color::Rgb(0x26, 0x26, 0x3a); }
Color TextOnButtonColor() { return Color::White(); }
Color PanelColor() { return Color::Rgb(0xff, 0xf6, 0xe3); }
Color AccentColor() { return Color::Rgb(0xf2, 0x8c, 0x38); }
Color AccentAltColor() { return Color::Rgb(0x2f, 0x9c, 0x8a); }
Color HighlightColor() { return Color::Rgb(0xff, 0xd1, 0x66); }
// The last value is the opacity: 0xb3 is 179 of 255, about 70 percent, so the screen beneath stays
// visible.
Color OverlayColor() { return Color::Rgb(0x26, 0x26, 0x3a, 0xb3); }

TextLook Look(float fontSize, bool bold, TextAnchor alignment) {
  TextLook look;
  look.fontSize = fontSize;
  look.bold = bold;
  look.alignment = alignment;
  return look;
}

GameObject& Canvas(World& world, const std::string& name, int sortingOrder) {
  GameObject& object = world.CreateObject(name);
  object.AddComponent<RectTransform>();
  // The qualified name is needed: inside this namespace a plain Canvas means the function, not the
  // component.
  object.AddComponent<bq::Canvas>().sortingOrder = sortingOrder;
  return object;
}

GameObject& Node(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 position) {
  GameObject& object = world.CreateObject(name, &parent);
  RectTransform& rect = RectOf(object);
  rect.Place(anchor, size, position);
  // Screens are laid out by centres: `position` is where the centre goes.
  rect.pivot = {0.5f, 0.5f};
  return object;
}

GameObject& Stretched(World& world, const std::string& name, Transform& parent, float margin) {
  GameObject& object = world.CreateObject(name, &parent);
  RectOf(object).Stretch(margin, margin, margin, margin);
  return object;
}

UiImage& Panel(GameObject& node) {
  auto& image = node.AddComponent<UiImage>();
  Skinned(image, node.world(), "panel");
  return image;
}

UiImage& Shade(GameObject& node) {
  auto& image = node.AddComponent<UiImage>();
  image.color = OverlayColor();
  return image;
}

UiImage& Picture(GameObject& node, const std::string& imageName, bool preserveAspect) {
  auto& image = node.AddComponent<UiImage>();
  // No border is asked for, so a picture keeps the image's default one, unlike the images that go
  // through Skinned.
  image.sprite = SkinTexture(node.world(), imageName);
  image.preserveAspect = preserveAspect;
  // Pictures lie on top of buttons and toggles, so they must let the pointer through to the face
  // below.
  image.raycastTarget = false;
  return image;
}

Text& Label(GameObject& node, const std::string& text, TextLook look, Color color) {
  auto& label = node.AddComponent<Text>(text);
  label.look = look;
  label.color = color;
  return label;
}

Text& LocalizedLabel(GameObject& node, const std::string& key, TextLook look, Color color) {
  Text& label = Label(node, "", look, color);
  auto& binding = node.AddComponent<LocalizedString>();
  // The handler holds a Ref rather than the reference itself, so a text that arrives after the
  // label is gone is dropped.
  Ref<Text> target(&label);
  binding.onStringChanged = [target](const std::string& text) {
    if (Text* shown = target.Get()) shown->SetText(text);
  };
  // The entry is set after the handler, so a text delivered from here on finds the label.
  binding.SetEntry(TABLE, key);
  return label;
}

Button& MakeButton(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 position,
                   ButtonStyle style, const std::string& captionKeyOrIcon, Component* target,
                   const std::string& operation) {
  GameObject& object = Node(world, name, parent, anchor, size, position);
  auto& face = object.AddComponent<UiImage>();
  auto& button = object.AddComponent<Button>();
  // The sprite swap works on the target graphic, so this has to be the image that carries the
  // skin.
  button.targetGraphic = Ref<Graphic>(&face);
  button.transition = SelectableTransition::SpriteSwap;
  // The style picks the stem of the image names: Secondary gives "button-alt-normal",
  // "button-alt-pressed" and "button-alt-disabled". A skin needs all three.
  std::string skin = style == ButtonStyle::Primary     ? "button"
                     : style == ButtonStyle::Secondary ? "button-alt"
                                                       : "icon-button";
  Skinned(face, world, skin + "-normal");
  if (style == ButtonStyle::Icon) face.preserveAspect = true;
  button.sprites.normal = face.sprite;
  // Highlighting has no image of its own and keeps the normal face.
  button.sprites.highlighted = face.sprite;
  button.sprites.pressed = SkinTexture(world, skin + "-pressed");
  button.sprites.disabled = SkinTexture(world, skin + "-disabled");
  if (style == ButtonStyle::Icon) {
    // The icon takes 62 percent of the button's size and sits 4 percent of its height above the
    // centre. On a 100 by 100 button it is 62 units wide and 4 units up.
    GameObject& icon = Node(world, name + "Icon", object.transform(), {0.5f, 0.54f}, size * 0.62f);
    Picture(icon, captionKeyOrIcon);
  } else if (!captionKeyOrIcon.empty()) {
    GameObject& caption = Stretched(world, name + "Caption", object.transform(), 10);
    // Buttons taller than 70 units get the 28 point caption; one of exactly 70 gets 24.
    TextLook look = Look(size.y > 70 ? 28 : 24, true);
    // A caption is one line: a longer one is shrunk, not wrapped.
    look.wordWrap = false;
    look.autoSize = true;
    look.fontSizeMin = 14;
    look.shadow = TextShadow{Color{0, 0, 0, 0.25f}, {0, -2}};
    Text& text = LocalizedLabel(caption, captionKeyOrIcon, look, TextOnButtonColor());
    button.contentGraphic = Ref<Graphic>(&text);
  }
  // Without a target or an operation the button is built but left unbound.
  if (target && !operation.empty()) button.BindClick(Ref<Component>(target), operation);
  return button;
}

NamePlate MakeNamePlate(World& world, const std::string& prefix, Transform& hud, float anchorX,
                        const std::string& nameObject, const std::string& scoreObject) {
  constexpr Vec2 PLATE_SIZE{250, 66};
  constexpr float SCORE_WIDTH = 50;
  constexpr float INSET = 12;
  NamePlate result;
  // Hangs from the top edge: with its centre 50 units down and a height of 66, the plate covers 17
  // to 83 units below the edge.
  GameObject& plate = Node(world, prefix, hud, {anchorX, 1}, PLATE_SIZE, {0, -50});
  auto& image = plate.AddComponent<UiImage>();
  image.cornerRadius = 20;
  image.outlineWidth = 3;
  image.outlineColor = TextColor();
  image.color = Color{1, 1, 1, 1};
  image.raycastTarget = false;
  // The fill is inset by 3, the plate's outline width, and its corner radius is smaller by the
  // same 3 (17 against 20), so the two curves run parallel.
  GameObject& fill = Stretched(world, prefix + "Fill", plate.transform(), 3);
  auto& inner = fill.AddComponent<UiImage>();
  inner.cornerRadius = 17;
  inner.color = PanelColor();
  inner.raycastTarget = false;
  // The name takes the plate's width but the score's, and shrinks rather than wraps; a nickname too
  // wide even then ends in an ellipsis.
  float nameWidth = PLATE_SIZE.x - SCORE_WIDTH - 2 * INSET;
  // The name is 250 - 50 - 24 = 176 units wide. Its centre lies 12 + 88 = 100 from the plate's
  // left edge, so it spans 12 to 188.
  GameObject& name = Node(world, nameObject, plate.transform(), {0, 0.5f}, {nameWidth, 48}, {INSET + nameWidth / 2, 0});
  TextLook nameLook = Look(24, true);
  nameLook.wordWrap = false;
  nameLook.autoSize = true;
  nameLook.fontSizeMin = 12;
  nameLook.ellipsis = true;
  result.name = &Label(name, "", nameLook, TextColor());
  // Measured from the right edge, the centre is at -6 - 25 = -31, or 219 from the left. The score
  // spans 194 to 244, which leaves 6 units between it and the name. Widening either constant
  // shifts both boxes.
  GameObject& score =
      Node(world, scoreObject, plate.transform(), {1, 0.5f}, {SCORE_WIDTH, 48}, {-INSET / 2 - SCORE_WIDTH / 2, 0});
  TextLook scoreLook = Look(30, true);
  scoreLook.outline = TextOutline{TextColor(), 2};
  scoreLook.wordWrap = false;
  scoreLook.autoSize = true;
  scoreLook.fontSizeMin = 16;
  result.score = &Label(score, "0", scoreLook, HighlightColor());
  // These are plain pointers into the scene, valid only as long as the plate's objects exist.
  result.plate = &plate;
  return result;
}

Text& RowLabel(GameObject& node, const std::string& key, float fontSize) {
  TextLook look = Look(fontSize, true, TextAnchor::MiddleLeft);
  look.wordWrap = false;
  look.autoSize = true;
  look.fontSizeMin = 14;
  return LocalizedLabel(node, key, look, TextColor());
}

Toggle& MakeToggle(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 position) {
  GameObject& object = Node(world, name, parent, anchor, {96, 54}, position);
  auto& face = object.AddComponent<UiImage>();
  // The face carries the "off" picture in both states; the "on" picture is stretched over it and
  // handed to the toggle as its graphic. It takes no pointer hits, so the face receives them all.
  face.sprite = SkinTexture(world, "toggle-off");
  face.preserveAspect = true;
  auto& toggle = object.AddComponent<Toggle>();
  toggle.targetGraphic = Ref<Graphic>(&face);
  GameObject& on = Stretched(world, name + "On", object.transform());
  UiImage& knob = Picture(on, "toggle-on");
  toggle.graphic = Ref<Graphic>(&knob);
  return toggle;
}

Slider& MakeSlider(World& world, const std::string& name, Transform& parent, Vec2 anchor, float width, Vec2 position) {
  // The whole object takes the pointer, so the thin track is easy to hit with a finger.
  GameObject& object = Node(world, name, parent, anchor, {width, 44}, position);
  auto& area = object.AddComponent<UiImage>();
  // Zero opacity makes the area invisible, yet it remains the pointer's target; the track, fill
  // and handle each switch their own hits off so as not to get in its way.
  area.color = Color::Rgb(0xff, 0xff, 0xff, 0x00);
  auto& slider = object.AddComponent<Slider>();
  GameObject& trackObject = Node(world, name + "Track", object.transform(), {0.5f, 0.5f}, {width, 10});
  auto& track = trackObject.AddComponent<UiImage>();
  track.color = Color::Rgb(0x26, 0x26, 0x3a, 0x40);
  track.raycastTarget = false;
  // The fill hangs on the track's left end and starts with no width; the slider gets it below as
  // the part that shows the value.
  GameObject& fillObject = Node(world, name + "Fill", trackObject.transform(), {0, 0.5f}, {0, 10});
  auto& fill = fillObject.AddComponent<UiImage>();
  fill.color = AccentAltColor();
  fill.raycastTarget = false;
  GameObject& handleObject = Node(world, name + "Handle", object.transform(), {0.5f, 0.5f}, {24, 36});
  auto& handle = handleObject.AddComponent<UiImage>();
  handle.color = AccentColor();
  handle.raycastTarget = false;
  slider.targetGraphic = Ref<Graphic>(&handle);
  slider.fill = Ref<Graphic>(&fill);
  slider.handle = Ref<Graphic>(&handle);
  return slider;
}

Dropdown& MakeDropdown(World& world, const std::string& name, Transform& parent, Vec2 anchor, Vec2 size, Vec2 position,
                       const std::vector<std::string>& options) {
  GameObject& object = Node(world, name, parent, anchor, size, position);
  auto& field = object.AddComponent<UiImage>();
  Skinned(field, world, "field");
  auto& dropdown = object.AddComponent<Dropdown>();
  dropdown.targetGraphic = Ref<Graphic>(&field);
  // The caption leaves room for the arrow: it is 70 units narrower than the field and moved 20 to
  // the left, giving margins of 15 and 55. In a field 300 wide it spans 15 to 245, and the arrow
  // 254 to 286.
  GameObject& caption =
      Node(world, name + "Caption", object.transform(), {0.5f, 0.5f}, {size.x - 70, size.y - 8}, {-20, 0});
  TextLook look = Look(24, false, TextAnchor::MiddleLeft);
  look.wordWrap = false;
  look.autoSize = true;
  look.fontSizeMin = 14;
  // A plain label, not a localized one: the options are passed on as the caller wrote them.
  Text& text = Label(caption, "", look, TextColor());
  dropdown.captionText = Ref<Text>(&text);
  GameObject& arrow = Node(world, name + "Arrow", object.transform(), {1, 0.5f}, {32, 32}, {-30, 0});
  Picture(arrow, "dropdown-arrow");
  // Options go in last, once the dropdown has its caption label.
  dropdown.SetOptions(options);
  return dropdown;
}

}  // namespace bq::ui
