#pragma once
// OnScreenKeyboard: typing into an input field with a game pad alone. Opened on a focused field, it
// shows a grid of keys across the bottom of the screen (digits, letters, the field's extra
// characters, then shift, space, backspace and done); the UI navigation moves the focus ring over
// the keys and presses them, and a pointer may press them too. Every key goes through the field's
// own editing (TypeText, Backspace, Submit), so its limits and its end-edit listeners hold as for
// the keyboard. It is open while that field keeps the focus: whatever ends the edit closes it.
//
// Drawn by the UI system above every canvas (with the open dropdown list); no scene objects.
// Main thread only.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/graphics/ControlSource.h"
#include "engine/ui/TextSprite.h"

namespace bq {

class Component;
class InputField;
class Painter;

class OnScreenKeyboard {
 public:
  enum class KeyKind { Character, Shift, Space, Backspace, Done };
  struct Key {
    KeyKind kind = KeyKind::Character;
    std::string character;  // Character keys: what it types (lower case; shift gives upper)
    int row = 0;
    float column = 0;  // left edge, in key widths
    float width = 1;   // in key widths
  };

  static constexpr int COLUMNS = 10;
  static constexpr float KEY_HEIGHT = 58;
  static constexpr float GAP = 6;
  static constexpr float MARGIN = 10;
  static constexpr float LABEL_SIZE = 26;

  // Opens on a focused field (nothing when it is not), the ring on the first letter.
  void Open(InputField& field);
  void Close();
  bool IsOpen() const;
  InputField* Field() const;

  const std::vector<Key>& Keys() const { return keys_; }
  int FocusedKey() const { return focused_; }
  bool Shifted() const { return shifted_; }
  // What a key shows (the character as it would type now, or the key's sign).
  std::string Label(const Key& key) const;

  // Layout on a logical screen of `screen` size (origin bottom-left).
  Rect PanelRect(Vec2 screen) const;
  Rect KeyRect(const Key& key, Vec2 screen) const;
  // The key under a screen point, or -1.
  int KeyAt(Vec2 point, Vec2 screen) const;

  // The pad's controls while open: the directions move over the grid (wrapping within a row),
  // confirm presses the key under the ring, B deletes the last character (or, before anything was
  // typed or with nothing left to delete, ends the edit), Start ends the edit.
  void Move(NavDirection direction, Vec2 screen);
  void PressKey(int index);
  void PressFocused() { PressKey(focused_); }
  void BackOrClose();
  void Done();

  void Draw(Painter& painter, Vec2 screen, float textDensity, float textScale);

 private:
  void Build(const std::string& extras);

  Ref<Component> field_;
  std::vector<Key> keys_;
  std::vector<TextSprite> sprites_;
  int focused_ = 0;
  bool shifted_ = false;
};

}  // namespace bq
