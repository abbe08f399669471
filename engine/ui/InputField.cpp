/*
 * Keeps a one-line text and its edit state, and passes the text to the component that shows it.
 * Typing, backspace and the setters all end in ChangeText, which limits the text, ignores one
 * equal to the current text, updates the shown text and then notifies. An edit runs from
 * ActivateInputField to DeactivateInputField; typing and backspace outside it do nothing.
 * UpdateVisual sets alignment and placeholder, and DrawOverlay places the selection or the caret
 * by the shown text's sprite.
 */
#include "engine/ui/InputField.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Painter.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"

namespace bq {

std::string InputField::Limit(std::string text) const {
  // Characters first, then bytes: the byte cut only shortens, so both limits hold afterwards. With
  // limits of 5 characters and 4 bytes, five two-byte letters pass the first test, and their 10
  // bytes are then cut to two letters.
  if (characterLimit > 0 && utf8::Length(text) > static_cast<std::size_t>(characterLimit)) {
    text = utf8::Truncate(text, static_cast<std::size_t>(characterLimit));
  }
  if (byteLimit > 0 && text.size() > static_cast<std::size_t>(byteLimit)) {
    text = utf8::TruncateBytes(text, static_cast<std::size_t>(byteLimit));
  }
  return text;
}

void InputField::ChangeText(std::string text, bool notify) {
  text = Limit(std::move(text));
  if (text == text_) return;
  text_ = std::move(text);
  if (Text* shown = textComponent.Get()) shown->SetText(text_);
  if (!notify) return;
  // Handlers run from copies, so one that adds or removes listeners, or sets the text again,
  // cannot upset these loops, and each listener here gets the same text.
  auto bindings = valueBindings_;
  auto listeners = valueListeners_;
  std::string current = text_;
  for (const auto& binding : bindings) binding.Invoke();
  for (const auto& listener : listeners) listener(current);
}

void InputField::SetText(std::string text) { ChangeText(std::move(text), true); }

void InputField::SetTextWithoutNotify(std::string text) { ChangeText(std::move(text), false); }

void InputField::AddValueChangedListener(std::function<void(const std::string&)> listener) {
  valueListeners_.push_back(std::move(listener));
}

void InputField::AddEndEditListener(std::function<void(const std::string&)> listener) {
  endEditListeners_.push_back(std::move(listener));
}

void InputField::BindValueChanged(Ref<Component> target, std::string operationName) {
  valueBindings_.push_back({std::move(target), std::move(operationName)});
}

void InputField::BindEndEdit(Ref<Component> target, std::string operationName) {
  endEditBindings_.push_back({std::move(target), std::move(operationName)});
}

void InputField::RemoveAllListeners() {
  valueListeners_.clear();
  endEditListeners_.clear();
}

void InputField::ActivateInputField() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  allSelected_ = !text_.empty();
  focusTime_ = world().time.unscaledTime;
  if (UiSystem* system = System()) system->SetFocus(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before anything is called, so a nested call returns at the guard and the end of the
  // edit is heard once.
  focused_ = false;
  allSelected_ = false;
  if (UiSystem* system = System()) system->SetFocus(nullptr, this);
  auto bindings = endEditBindings_;
  auto listeners = endEditListeners_;
  std::string current = text_;
  for (const auto& binding : bindings) binding.Invoke();
  for (const auto& listener : listeners) listener(current);
}

void InputField::TypeText(std::string_view utf8Text) {
  if (!focused_) return;
  // Control characters (newlines, tabs) have no place in a one-line field.
  std::string typed;
  for (char character : utf8Text) {
    // The cast keeps bytes from 0x80 up, which are parts of UTF-8 characters and would be
    // negative, and so dropped, where char is signed.
    if (static_cast<unsigned char>(character) >= 0x20 && character != 0x7F) typed.push_back(character);
  }
  if (typed.empty()) return;
  std::string base = allSelected_ ? std::string() : text_;
  allSelected_ = false;
  ChangeText(base + typed, true);
  focusTime_ = world().time.unscaledTime;
}

void InputField::Backspace() {
  if (!focused_) return;
  if (allSelected_) {
    allSelected_ = false;
    ChangeText({}, true);
    return;
  }
  std::string shorter = text_;
  utf8::PopBack(shorter);
  ChangeText(std::move(shorter), true);
  focusTime_ = world().time.unscaledTime;
}

void InputField::Submit() { DeactivateInputField(); }

int InputField::caretPosition() const { return static_cast<int>(utf8::Length(text_)); }

void InputField::OnPointerDown(const PointerEventData& event) {
  Selectable::OnPointerDown(event);
  ActivateInputField();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::UpdateVisual() {
  Selectable::UpdateVisual();
  if (Text* shown = textComponent.Get()) {
    if (shown->text() != text_) shown->SetText(text_);
    shown->clipToRect = true;
    // A text wider than the field shows its end, where the caret is.
    if (!startAlignment_) startAlignment_ = shown->look.alignment;
    RectTransform* rect = shown->rectTransform();
    bool overflowing = rect != nullptr && shown->sprite().BlockRect().width > rect->ScreenRect().width + 0.5f;
    int vertical = VerticalIndex(*startAlignment_);
    // Anchors run three to a row with the right one last, so row 1 gives 1 * 3 + 2 = 5.
    shown->look.alignment = overflowing ? static_cast<TextAnchor>(vertical * 3 + 2) : *startAlignment_;
  }
  if (Text* hint = placeholder.Get()) hint->SetStateTint({1, 1, 1, text_.empty() ? 1.0f : 0.0f});
}

void InputField::DrawOverlay(const UiDrawContext& context) {
  if (!focused_) return;
  Text* shown = textComponent.Get();
  if (shown == nullptr) return;
  const TextSprite& sprite = shown->sprite();
  float scale = context.unitScale;
  if (allSelected_) {
    Rect block = sprite.BlockRect();
    context.painter.FillRect({block.x - 2 * scale, block.y, block.width + 4 * scale, block.height}, selectionColor);
    return;
  }
  // The caret blinks, and stays lit for a moment after each key.
  double since = world().time.unscaledTime - focusTime_;
  // Each period is lit, then dark: with 0.53, a caret 0.8 seconds after focusTime_ is dark, while
  // 1.2 leaves 0.14 and is lit. Zero or less keeps it lit.
  if (caretBlinkSeconds > 0 && std::fmod(since, 2.0 * caretBlinkSeconds) >= caretBlinkSeconds) return;
  Vec2 end = sprite.LastLineEnd();
  float height = sprite.LineHeight();
  context.painter.FillRect({end.x + 1 * scale, end.y, caretWidth * scale, height}, caretColor);
}

}  // namespace bq
