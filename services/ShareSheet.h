#pragma once
// The share sheet: how the game hands a file to the player's system to share. This desktop game
// has no system share sheet, so this is a small one of our own, behind this one header:
//   [x] share requests: files by path (no MIME type), a title, a text and a result callback
//       (result and the name of the chosen target);
//   [x] a dialog over the game with the title, the text and the first file's picture (a file's
//       path means nothing to a player and is not shown);
//   [x] its share button hands the file to the desktop's opener (engine/platform/DesktopOpener.h:
//       the path goes as one argument of an argument vector, never through a shell): the result is
//       Shared with the target "xdg-open"; a failure to start the opener is NotShared;
//   [x] its close button, or a newer request while one is shown, gives NotShared;
//   [ ] no share targets of other programs (mail, chat) and no MIME types.
// The dialog is a root canvas of its own (sortingOrder SORTING_ORDER) that covers the screen while
// a request is shown, so nothing below it takes the pointer. The callback runs on the main thread
// after the dialog has closed; it may share again. A sheet destroyed with its scene drops a request
// still shown without calling it.
//
// Scripts press the dialog's buttons by their operations: OPEN_OPERATION and CLOSE_OPERATION.
// Main thread only.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/platform/Result.h"

namespace bq {

class World;
class Text;
class UiImage;

enum class ShareResult { Unknown = 0, Shared = 1, NotShared = 2 };
// "Unknown", "Shared", "NotShared".
std::string_view ShareResultName(ShareResult result);

using ShareResultCallback = std::function<void(ShareResult result, const std::string& shareTarget)>;

// One request, built with the setters and handed over with Share().
class ShareRequest {
 public:
  explicit ShareRequest(World& world) : world_(&world) {}

  ShareRequest& AddFile(std::filesystem::path path);
  ShareRequest& SetTitle(std::string title);
  ShareRequest& SetText(std::string text);
  ShareRequest& SetCallback(ShareResultCallback callback);
  // Shows the request on the world's share sheet (made on first use).
  void Share();

  const std::vector<std::filesystem::path>& files() const { return files_; }
  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }
  const ShareResultCallback& callback() const { return callback_; }

 private:
  World* world_;
  std::vector<std::filesystem::path> files_;
  std::string title_;
  std::string text_;
  ShareResultCallback callback_;
};

class ShareSheet : public ComponentOf<ShareSheet> {
 public:
  static constexpr const char* OBJECT_NAME = "ShareSheet";
  static constexpr int SORTING_ORDER = 80;
  static constexpr const char* OPEN_OPERATION = "OpenSharedFile";
  static constexpr const char* CLOSE_OPERATION = "CloseShareSheet";

  using Opener = std::function<Status(const std::filesystem::path& path)>;

  ShareSheet() = default;
  // A copy (a clone of the sheet's tree) starts with no request shown; its dialog references are
  // mapped to the cloned dialog.
  ShareSheet(const ShareSheet& other);

  // Starts the desktop's opener for a file (tests replace it so that nothing is started).
  Opener opener;

  // The world's sheet: the live one, or a new one on an object of its own (a root canvas).
  static ShareSheet& In(World& world);

  // Shows the request; a request still shown is answered NotShared first.
  void Show(ShareRequest request);
  bool IsOpen() const { return current_.has_value(); }
  const ShareRequest* Current() const { return current_ ? &*current_ : nullptr; }

  // The dialog's buttons.
  void OpenSharedFile();
  void CloseShareSheet();

  void Awake() override;
  void Dump(nlohmann::json& out) const override;
  void RemapReferences(const CloneMap& map) override;

 private:
  void BuildDialog();
  void Finish(ShareResult result, const std::string& target);

  std::optional<ShareRequest> current_;
  Ref<GameObject> dialog_;
  Ref<Text> title_;
  Ref<Text> text_;
  Ref<UiImage> picture_;
};

}  // namespace bq
