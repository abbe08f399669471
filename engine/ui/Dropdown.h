#pragma once
// Dropdown: a choice among option texts. The caption (`captionText`) shows the chosen option. A
// click while interactable opens the option list over everything else; choosing an option sets
// the value and closes the list; a pointer anywhere outside the list closes it and does nothing
// else. The list is drawn by the dropdown itself (no scene objects), below the control, or above
// it when there is more room there.
//
// Value rules: SetValue and a choice in the list notify the value-changed listeners and bindings
// when the value changes; SetValueWithoutNotify never does; a listener added after a value was set
// hears nothing of it. Values are clamped to the options (0 with no options).
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/OperationBinding.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLook.h"
#include "engine/ui/TextSprite.h"

namespace bq {

class Dropdown : public SelectableOf<Dropdown> {
 public:
  Ref<Text> captionText;

  // The open list's look. itemHeight 0 uses the control's own height.
  float itemHeight = 0;
  float listPadding = 6;
  float listCornerRadius = 14;
  float listOutlineWidth = 2.5f;
  Color listColor = Color::Rgb(255, 246, 227);
  Color listOutlineColor = Color::Rgb(38, 38, 58);
  Color itemPressedColor = Color::Rgb(242, 140, 56, 110);
  Color itemSelectedColor = Color::Rgb(255, 209, 102);
  Color itemTextColor = Color::Rgb(38, 38, 58);
  TextLook itemLook = DefaultItemLook();

  // What the caption and the list show for an option (unset: the option itself). Options stay
  // the values the program works with, such as codes, while the player reads names.
  std::function<std::string(const std::string& option)> optionText;
  std::string ShownText(const std::string& option) const { return optionText ? optionText(option) : option; }

  const std::vector<std::string>& options() const { return options_; }
  void SetOptions(std::vector<std::string> options);
  void AddOptions(const std::vector<std::string>& options);
  void ClearOptions();

  int value() const { return value_; }
  void SetValue(int value);
  void SetValueWithoutNotify(int value);
  // Writes the chosen option's text into the caption.
  void RefreshShownValue();

  void AddValueChangedListener(std::function<void(int)> listener);
  void BindValueChanged(Ref<Component> target, std::string operationName);
  void RemoveAllListeners();
  const std::vector<OperationBinding>& ValueChangedBindings() const { return bindings_; }

  // The option list.
  bool IsExpanded() const { return expanded_; }
  void Show();
  void Hide();
  // Screen rectangles of the open list and of each option in it (empty when closed).
  Rect ListScreenRect() const;
  std::vector<Rect> ItemScreenRects() const;
  // The option under a screen point in the open list, or -1.
  int ItemAt(Vec2 screenPoint) const;
  // A choice in the list: sets the value (notifying) and closes the list.
  void ChooseItem(int index);
  // Draws the open list; `pressedItem` is the option under a pressing pointer (-1: none).
  void DrawList(Painter& painter, float textDensity, int pressedItem);

  void UpdateVisual() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override {
    Selectable::RemapReferences(map);
    captionText = map.Map(captionText);
    RemapBindings(bindings_, map);
    expanded_ = false;  // a clone starts with its list closed
  }

 protected:
  void OnClicked() override { Show(); }

 private:
  static TextLook DefaultItemLook() {
    TextLook look;
    look.fontSize = 26;
    look.alignment = TextAnchor::MiddleLeft;
    look.wordWrap = false;
    look.autoSize = true;
    return look;
  }
  int Clamp(int value) const;
  void Notify();
  std::vector<Rect> Layout(Rect* listRect) const;

  std::vector<std::string> options_;
  int value_ = 0;
  bool expanded_ = false;
  std::vector<std::function<void(int)>> listeners_;
  std::vector<OperationBinding> bindings_;
  std::vector<TextSprite> itemSprites_;
};

}  // namespace bq
