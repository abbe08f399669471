/*
 * Shows one share request at a time in a dialog and reports the outcome through the request's
 * callback. A ShareRequest collects its content, and Share moves it to the world's sheet, which is
 * found or created on demand. `current_` holds the shown request and alone decides whether the
 * sheet counts as open. Show fills it; both buttons and a newer request end it through Finish. The
 * dialog is built hidden, once, and refilled for each request.
 */
#include "services/ShareSheet.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/DesktopOpener.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiImage.h"

namespace bq {
namespace {

constexpr Vec2 PANEL_SIZE{460, 720};
constexpr Vec2 PICTURE_SIZE{300, 410};
constexpr Vec2 ICON_BUTTON_SIZE{88, 94};

// Null in a world without Graphics, so callers must cope with a missing sprite.
std::shared_ptr<Texture> UiArt(World& world, const std::string& name) {
  auto* graphics = world.TryGet<Graphics>();
  return graphics ? graphics->Sprites().Get("art/ui/" + name + ".png") : nullptr;
}

RectTransform& Placed(GameObject& object, Vec2 anchor, Vec2 size, Vec2 position) {
  // The object must already have a RectTransform; the pointer is used without a test.
  auto* rect = object.GetComponent<RectTransform>();
  rect->Place(anchor, size, position);
  return *rect;
}

// A round skinned button with an icon, its click bound to an operation of `target`.
Button& IconButton(World& world, const std::string& name, Transform& parent, const std::string& icon, Vec2 position,
                   Component& target, const std::string& operation) {
  GameObject& object = CreateUiObject(world, name, parent);
  Placed(object, {0.5f, 0}, ICON_BUTTON_SIZE, position);
  auto& face = object.AddComponent<UiImage>();
  face.sprite = UiArt(world, "icon-button-normal");
  face.preserveAspect = true;
  face.spriteScale = 0.5f;
  // Without the skin the button becomes a plain coloured shape: a radius of 44, half the width of
  // 88, rounds its ends fully.
  if (!face.sprite) {
    face.color = UiStyle{}.accentAlt;
    face.cornerRadius = ICON_BUTTON_SIZE.x * 0.5f;
  }
  auto& button = object.AddComponent<Button>();
  button.targetGraphic = Ref<Graphic>(&face);
  // Swapping sprites needs the normal one; otherwise the button keeps its default transition.
  if (face.sprite) {
    button.transition = SelectableTransition::SpriteSwap;
    button.sprites.normal = face.sprite;
    button.sprites.highlighted = face.sprite;
    button.sprites.pressed = UiArt(world, "icon-button-pressed");
    button.sprites.disabled = UiArt(world, "icon-button-disabled");
  }
  UiImage& symbol = CreateImage(world, name + "Icon", object.transform(), UiArt(world, icon));
  // The icon takes 62% of the button, about 55 by 58, with its centre slightly above the middle.
  Placed(symbol.gameObject(), {0.5f, 0.54f}, ICON_BUTTON_SIZE * 0.62f, {});
  symbol.rectTransform()->pivot = {0.5f, 0.5f};
  symbol.preserveAspect = true;
  // Lets the pointer through to the button's face, which would otherwise be covered by the icon.
  symbol.raycastTarget = false;
  button.BindClick(Ref<Component>(&target), operation);
  return button;
}

}  // namespace

std::string_view ShareResultName(ShareResult result) {
  switch (result) {
    case ShareResult::Unknown: return "Unknown";
    case ShareResult::Shared: return "Shared";
    case ShareResult::NotShared: return "NotShared";
  }
  // A value outside the enumerators reads as "Unknown" too.
  return "Unknown";
}

// ---- requests ----------------------------------------------------------------------------------

ShareRequest& ShareRequest::AddFile(std::filesystem::path path) {
  // Order matters: the sheet shows and opens only the first file added.
  files_.push_back(std::move(path));
  return *this;
}

ShareRequest& ShareRequest::SetTitle(std::string title) {
  title_ = std::move(title);
  return *this;
}

ShareRequest& ShareRequest::SetText(std::string text) {
  text_ = std::move(text);
  return *this;
}

ShareRequest& ShareRequest::SetCallback(ShareResultCallback callback) {
  callback_ = std::move(callback);
  return *this;
}

// Moves the content out of this object, so it must be filled again before another Share.
void ShareRequest::Share() { ShareSheet::In(*world_).Show(std::move(*this)); }

// ---- the sheet ---------------------------------------------------------------------------------

ShareSheet::ShareSheet(const ShareSheet& other)
    : ComponentOf<ShareSheet>(other),
      opener(other.opener),
      dialog_(other.dialog_),
      title_(other.title_),
      text_(other.text_),
      picture_(other.picture_) {}

ShareSheet& ShareSheet::In(World& world) {
  // A live sheet is reused, so a request it still shows is answered by Show and not left behind on
  // a second sheet.
  if (ShareSheet* live = world.FindObjectOfType<ShareSheet>()) return *live;
  GameObject& object = CreateCanvas(world, OBJECT_NAME, SORTING_ORDER);
  return object.AddComponent<ShareSheet>();
}

void ShareSheet::Awake() {
  // Set only when empty, so an opener taken over by the copy constructor is kept.
  if (!opener) opener = [](const std::filesystem::path& path) { return OpenPath(path); };
  RegisterOperation(OPEN_OPERATION, [this] { OpenSharedFile(); });
  RegisterOperation(CLOSE_OPERATION, [this] { CloseShareSheet(); });
  // A copied sheet already has a dialog reference and must not build a second dialog.
  if (!dialog_) BuildDialog();
}

void ShareSheet::BuildDialog() {
  World& scene = world();
  UiStyle style = UiStyle::WithSkin(GameDataFolder().string());
  if (!gameObject().GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();

  GameObject& dialog = CreateUiObject(scene, "ShareSheetDialog", transform());
  dialog.GetComponent<RectTransform>()->Stretch();
  // The shade takes every pointer while the dialog is up.
  dialog.AddComponent<UiImage>().color = style.overlay;

  UiImage& panel = CreatePanel(scene, "ShareSheetPanel", dialog.transform(), style.panel, style);
  Placed(panel.gameObject(), {0.5f, 0.5f}, PANEL_SIZE, {});
  Transform& inside = panel.transform();

  Text& title = CreateLabel(scene, "ShareSheetTitle", inside, "", 30, style.text, true);
  // Takes the strip from 34 to 82 units below the panel's top; the text starts at 84.
  Placed(title.gameObject(), {0.5f, 1}, {PANEL_SIZE.x - 60, 48}, {0, -34});
  // One line: a long title gets a smaller size rather than a second line in a box made for one.
  title.look.autoSize = true;
  title.look.wordWrap = false;
  // From under the title down to the picture (which begins 159 units below the panel's top): a
  // text of three lines (its own line break and one made by wrapping) gets a smaller size.
  Text& text = CreateLabel(scene, "ShareSheetText", inside, "", 20, style.text);
  // Ends at 84 + 72 = 156, three units above the picture.
  Placed(text.gameObject(), {0.5f, 1}, {PANEL_SIZE.x - 60, 72}, {0, -84});
  text.look.autoSize = true;

  UiImage& picture = CreateImage(scene, "ShareSheetPicture", inside, nullptr);
  // The panel's half height is 360 and the picture's 205, so with its centre 4 below the middle
  // the picture begins at 360 + 4 - 205 = 159.
  Placed(picture.gameObject(), {0.5f, 0.5f}, PICTURE_SIZE, {0, -4});
  picture.preserveAspect = true;
  picture.raycastTarget = false;

  // Centres at -70 and 70 with a width of 88 leave 52 units between the two buttons.
  IconButton(scene, "BtnShareSheetOpen", inside, "icon-share", {-70, 22}, *this, OPEN_OPERATION);
  IconButton(scene, "BtnShareSheetClose", inside, "icon-close", {70, 22}, *this, CLOSE_OPERATION).backsOut = true;

  dialog.SetActive(false);
  dialog_ = Ref<GameObject>(&dialog);
  title_ = Ref<Text>(&title);
  text_ = Ref<Text>(&text);
  picture_ = Ref<UiImage>(&picture);
}

void ShareSheet::Show(ShareRequest request) {
  // The shown request gets its answer before `current_` is overwritten; otherwise its callback
  // would be lost.
  if (IsOpen()) Finish(ShareResult::NotShared, "");
  current_ = std::move(request);
  const ShareRequest& shown = *current_;
  if (Text* label = title_.Get()) label->SetText(shown.title());
  if (Text* label = text_.Get()) label->SetText(shown.text());
  std::shared_ptr<Texture> pictureTexture;
  if (!shown.files().empty()) {
    // A file that does not load as a texture is no error here: the pointer stays null and the
    // request is still shown.
    if (auto loaded = Texture::Load(shown.files().front().string())) pictureTexture = loaded.Value();
  }
  if (UiImage* image = picture_.Get()) {
    // Assigned even when null, so a picture from an earlier request cannot remain.
    image->sprite = pictureTexture;
    // No picture (another kind of file): the title and the text only.
    image->color = pictureTexture ? Color::White() : Color{0, 0, 0, 0};
  }
  if (GameObject* dialog = dialog_.Get()) dialog->SetActive(true);
}

void ShareSheet::OpenSharedFile() {
  // The operation can be called by name while nothing is shown, and `current_` must hold a request
  // before it is read below.
  if (!IsOpen()) return;
  if (current_->files().empty()) {
    Finish(ShareResult::NotShared, "");
    return;
  }
  // An empty opener becomes an error status and takes the same path as a failed start. The request
  // stays in place during the call, as the path belongs to it.
  Status opened = opener ? opener(current_->files().front()) : Status(Error{"no opener"});
  if (!opened) {
    Log::Error("share: the file could not be opened: " + opened.ErrorMessage());
    Finish(ShareResult::NotShared, "");
    return;
  }
  // Shared means only that the opener was started, not what the player did with the file
  // afterwards.
  Finish(ShareResult::Shared, DESKTOP_OPENER);
}

void ShareSheet::CloseShareSheet() {
  if (IsOpen()) Finish(ShareResult::NotShared, "");
}

void ShareSheet::Finish(ShareResult result, const std::string& target) {
  // Copied out first, because the reset on the next line destroys the request together with its
  // callback.
  ShareResultCallback callback = current_ ? current_->callback() : nullptr;
  current_.reset();
  if (GameObject* dialog = dialog_.Get()) dialog->SetActive(false);
  if (UiImage* image = picture_.Get()) image->sprite.reset();
  // Called last, when the sheet is closed and empty, so the callback may show another request.
  // Hiding the dialog after this call would close that new one.
  if (callback) callback(result, target);
}

void ShareSheet::Dump(nlohmann::json& out) const {
  nlohmann::json sheet;
  sheet["open"] = IsOpen();
  // The title, text and files are written only while a request is shown; "open" is always there.
  if (const ShareRequest* request = Current()) {
    sheet["title"] = request->title();
    sheet["text"] = request->text();
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : request->files()) files.push_back(file.string());
    sheet["files"] = files;
  }
  out["shareSheet"] = sheet;
}

void ShareSheet::RemapReferences(const CloneMap& map) {
  // A copy's references still point into the original's dialog. Unmapped, the copy's Show would
  // fill and open the original's controls.
  dialog_ = map.Map(dialog_);
  title_ = map.Map(title_);
  text_ = map.Map(text_);
  picture_ = map.Map(picture_);
}

}  // namespace bq
