#pragma once
// InputField: a one-line text field. A pointer down on it while interactable gives it the focus
// (the UI system starts SDL text input; the whole current text is selected, so typing replaces
// it); typing appends at the end, backspace removes the selection or the last character, return
// ends the edit, and so does a pointer down anywhere else or the field being hidden.
//
// Notification rules: value-changed listeners and bindings hear every change of the text made by
// typing or by SetText, with the new text; SetTextWithoutNotify is silent; end-edit listeners hear
// the text when an edit ends. characterLimit (code points, 0 = none) and byteLimit (UTF-8 bytes,
// 0 = none; a code point is never cut) bound the text however it is set: a field whose text goes
// to a service that counts bytes keeps to what that service takes.
//
// `textComponent` shows the text, `placeholder` shows while the text is empty; the field draws
// its caret and selection over them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/OperationBinding.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace bq {

// Controls that draw on top of their children (the UI system calls it after the subtree).
class UiOverlay {
 public:
  virtual ~UiOverlay() = default;
  virtual void DrawOverlay(const UiDrawContext& context) = 0;
};

class InputField : public SelectableOf<InputField>, public UiOverlay {
 public:
  Ref<Text> textComponent;
  Ref<Text> placeholder;
  int characterLimit = 0;
  int byteLimit = 0;
  Color caretColor = Color::Rgb(38, 38, 58);
  Color selectionColor = Color::Rgb(242, 140, 56, 90);
  float caretWidth = 2;
  float caretBlinkSeconds = 0.53f;
  // What the on-screen keyboard offers beyond digits, letters and space (see OnScreenKeyboard.h).
  std::string keyboardCharacters = "-_.";

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  void AddValueChangedListener(std::function<void(const std::string&)> listener);
  void AddEndEditListener(std::function<void(const std::string&)> listener);
  void BindValueChanged(Ref<Component> target, std::string operationName);
  void BindEndEdit(Ref<Component> target, std::string operationName);
  void RemoveAllListeners();

  // Focus (normally through the pointer; UiSystem routes typing to the focused field).
  bool IsFocused() const { return focused_; }
  void ActivateInputField();
  // Ends the edit (end-edit listeners hear the text) and drops the focus.
  void DeactivateInputField();

  // Editing, as the keyboard does it; ignored while not focused.
  void TypeText(std::string_view utf8);
  void Backspace();
  void Submit();
  // Caret position in code points (always the end of the text).
  int caretPosition() const;
  bool IsAllSelected() const { return allSelected_; }

  void OnPointerDown(const PointerEventData& event) override;
  void UpdateVisual() override;
  void DrawOverlay(const UiDrawContext& context) override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override {
    Selectable::RemapReferences(map);
    textComponent = map.Map(textComponent);
    placeholder = map.Map(placeholder);
    RemapBindings(valueBindings_, map);
    RemapBindings(endEditBindings_, map);
    focused_ = allSelected_ = false;  // a clone starts without the focus
  }

 private:
  std::string Limit(std::string text) const;
  void ChangeText(std::string text, bool notify);
  std::string text_;
  bool focused_ = false;
  bool allSelected_ = false;
  std::optional<TextAnchor> startAlignment_;  // the text's own alignment, kept while overflowing
  double focusTime_ = 0;
  std::vector<std::function<void(const std::string&)>> valueListeners_;
  std::vector<std::function<void(const std::string&)>> endEditListeners_;
  std::vector<OperationBinding> valueBindings_;
  std::vector<OperationBinding> endEditBindings_;
};

}  // namespace bq
