/*
 * Builds a grid of keys from the field's extra characters, works out each key's rectangle from the
 * screen size on demand, and turns presses into edits of the field. Opening comes first: it builds
 * the keys, clears shift and sets the focus, and the moves, presses and drawing then work on that
 * state. Whether the keyboard is open is not stored but asked of the field each time, so losing
 * the focus closes it without a call. Layout, hit test, movement and drawing share one rectangle
 * calculation, so what is drawn is also what is hit.
 */
#include "engine/ui/OnScreenKeyboard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/graphics/Painter.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLook.h"

namespace bq {
namespace {

const char* const CHARACTER_ROWS[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Must equal the number of strings in CHARACTER_ROWS, since Build indexes the array by it.
constexpr int LETTER_ROWS = 4;

Color Ink() { return Color::Rgb(38, 38, 58); }

}  // namespace

// Appends the keys row by row, left to right. PanelRect and Move read the last key's row as the
// number of the bottom row, so the bottom row has to be added last.
void OnScreenKeyboard::Build(const std::string& extras) {
  keys_.clear();
  for (int row = 0; row < LETTER_ROWS; ++row) {
    std::string characters = CHARACTER_ROWS[row];
    // Centres a short row in the ten columns: the nine keys of "asdfghjkl" start at column 0.5,
    // the seven of "zxcvbnm" at 1.5.
    float offset = (COLUMNS - static_cast<float>(characters.size())) / 2;
    for (std::size_t index = 0; index < characters.size(); ++index) {
      keys_.push_back(
          {KeyKind::Character, std::string(1, characters[index]), row, offset + static_cast<float>(index), 1});
    }
  }
  // The field's extra characters: a row of their own under the letters (at most one row).
  std::string extra = extras.substr(0, std::min<std::size_t>(extras.size(), COLUMNS));
  // The bottom row is row 4, or row 5 when the extra characters take row 4.
  int row = LETTER_ROWS;
  if (!extra.empty()) {
    float offset = (COLUMNS - static_cast<float>(extra.size())) / 2;
    for (std::size_t index = 0; index < extra.size(); ++index)
      keys_.push_back({KeyKind::Character, std::string(1, extra[index]), row, offset + static_cast<float>(index), 1});
    ++row;
  }
  // The four widths add up to the ten columns (1.5 + 4.5 + 1.5 + 2.5), each key starting where the
  // one before it ends.
  keys_.push_back({KeyKind::Shift, {}, row, 0, 1.5f});
  keys_.push_back({KeyKind::Space, {}, row, 1.5f, 4.5f});
  keys_.push_back({KeyKind::Backspace, {}, row, 6, 1.5f});
  keys_.push_back({KeyKind::Done, {}, row, 7.5f, 2.5f});
  // One text sprite for each key at the same index, as Draw expects; clearing first drops the
  // sprites of the former layout.
  sprites_.clear();
  sprites_.resize(keys_.size());
}

void OnScreenKeyboard::Open(InputField& field) {
  if (!field.IsFocused()) return;
  field_ = Ref<Component>(static_cast<Component*>(&field));
  Build(field.keyboardCharacters);
  shifted_ = false;
  // The first letter: where a typist's eye goes first.
  focused_ = 0;
  // Row 0 holds the ten digits, so this stops at index 10, the "q".
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    if (keys_[index].row == 1) {
      focused_ = static_cast<int>(index);
      break;
    }
  }
}

void OnScreenKeyboard::Close() { field_.Reset(); }

// The one test of being open: the reference must still lead to an input field, and that field must
// have the focus. After Close or a loss of focus this gives nullptr, though the keys stay built.
InputField* OnScreenKeyboard::Field() const {
  auto* field = dynamic_cast<InputField*>(field_.Get());
  return field != nullptr && field->IsFocused() ? field : nullptr;
}

bool OnScreenKeyboard::IsOpen() const { return Field() != nullptr; }

// PressKey types what this returns for a character key, so the key's face and the typed text
// cannot differ.
std::string OnScreenKeyboard::Label(const Key& key) const {
  switch (key.kind) {
    case KeyKind::Character: {
      std::string shown = key.character;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF. Digits come back unchanged.
      if (shifted_) shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
      return shown;
    }
    // Names the case the next press switches to, not the present one.
    case KeyKind::Shift: return shifted_ ? "abc" : "ABC";
    case KeyKind::Space: return {};
    case KeyKind::Backspace: return "<";
    case KeyKind::Done: return "OK";
  }
  return {};
}

Rect OnScreenKeyboard::PanelRect(Vec2 screen) const {
  int rows = keys_.empty() ? 0 : keys_.back().row + 1;
  // Each row brings one gap and the last one is taken off again: five rows give 5 * 64 - 6 + 20 =
  // 334, six give 398.
  float height = static_cast<float>(rows) * (KEY_HEIGHT + GAP) - GAP + 2 * MARGIN;
  return {0, 0, screen.x, height};
}

Rect OnScreenKeyboard::KeyRect(const Key& key, Vec2 screen) const {
  Rect panel = PanelRect(screen);
  // A unit is one column with the gap to its right. The last column's gap falls outside the
  // margins, so it is added to the width before dividing: a screen 1014 wide gives units of 100
  // and single keys 94 wide.
  float unit = (panel.width - 2 * MARGIN + GAP) / COLUMNS;
  // Rows count downwards from the top while y grows upwards, hence the subtraction.
  float top = panel.y + panel.height - MARGIN - static_cast<float>(key.row) * (KEY_HEIGHT + GAP);
  return {panel.x + MARGIN + key.column * unit, top - KEY_HEIGHT, key.width * unit - GAP, KEY_HEIGHT};
}

// A point in a gap or margin belongs to no key and gives -1, which PressKey ignores.
int OnScreenKeyboard::KeyAt(Vec2 point, Vec2 screen) const {
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    if (KeyRect(keys_[index], screen).Contains(point)) return static_cast<int>(index);
  }
  return -1;
}

// Sideways steps stay in the row and wrap at its ends; up and down wrap between the first and last
// rows. Needs focused_ to be a valid index, which Open sets.
void OnScreenKeyboard::Move(NavDirection direction, Vec2 screen) {
  if (keys_.empty()) return;
  const Key& from = keys_[static_cast<std::size_t>(focused_)];
  if (direction == NavDirection::Left || direction == NavDirection::Right) {
    std::vector<int> row;
    for (std::size_t index = 0; index < keys_.size(); ++index) {
      if (keys_[index].row == from.row) row.push_back(static_cast<int>(index));
    }
    auto at = std::find(row.begin(), row.end(), focused_) - row.begin();
    auto count = static_cast<std::ptrdiff_t>(row.size());
    // Adding count - 1 steps left without going negative: from place 0 in a row of ten, (0 + 9) %
    // 10 is 9.
    at = (at + (direction == NavDirection::Right ? 1 : count - 1)) % count;
    focused_ = row[static_cast<std::size_t>(at)];
    return;
  }
  int lastRow = keys_.back().row;
  int target = from.row + (direction == NavDirection::Down ? 1 : -1);
  if (target < 0) target = lastRow;
  if (target > lastRow) target = 0;
  // The key of that row nearest below or above the middle of this one.
  float centre = KeyRect(from, screen).Center().x;
  float best = std::numeric_limits<float>::max();
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    if (keys_[index].row != target) continue;
    float distance = std::abs(KeyRect(keys_[index], screen).Center().x - centre);
    // The strict comparison keeps the earlier, more leftward key when two are equally near.
    if (distance < best) {
      best = distance;
      focused_ = static_cast<int>(index);
    }
  }
}

void OnScreenKeyboard::PressKey(int index) {
  InputField* field = Field();
  if (field == nullptr || index < 0 || index >= static_cast<int>(keys_.size())) return;
  const Key& key = keys_[static_cast<std::size_t>(index)];
  switch (key.kind) {
    case KeyKind::Character: field->TypeText(Label(key)); break;
    // Shift stays on until pressed again; typing a character does not release it.
    case KeyKind::Shift: shifted_ = !shifted_; break;
    case KeyKind::Space: field->TypeText(" "); break;
    case KeyKind::Backspace: field->Backspace(); break;
    case KeyKind::Done: Done(); break;
  }
}

void OnScreenKeyboard::BackOrClose() {
  InputField* field = Field();
  if (field == nullptr) return;
  // Nothing typed yet (the text as it was, wholly selected) or nothing left: B leaves the field,
  // so that A and B by mistake cost a player nothing of their text.
  if (field->text().empty() || field->IsAllSelected()) {
    Done();
  } else {
    field->Backspace();
  }
}

// Submits before letting go of the field, because Field() finds nothing once the reference is
// reset. When the field has already lost its focus, just the reference is cleared.
void OnScreenKeyboard::Done() {
  if (InputField* field = Field()) field->Submit();
  Close();
}

void OnScreenKeyboard::Draw(Painter& painter, Vec2 screen, float textDensity, float textScale) {
  if (!IsOpen()) return;
  Rect panel = PanelRect(screen);
  // A dark edge above the panel sets it off from the screen it covers.
  painter.FillRect({panel.x, panel.y + panel.height, panel.width, 3}, Ink());
  painter.FillRect(panel, Color::Rgb(222, 214, 196));
  TextLook look;
  look.fontSize = LABEL_SIZE * textScale;
  look.bold = true;
  look.wordWrap = false;
  // A label too big for its key may shrink down to fontSizeMin, as wrapping is off.
  look.autoSize = true;
  look.fontSizeMin = 12;
  for (std::size_t index = 0; index < keys_.size(); ++index) {
    const Key& key = keys_[index];
    Rect rect = KeyRect(key, screen);
    bool lit = key.kind == KeyKind::Done || (key.kind == KeyKind::Shift && shifted_);
    // The same shape three units lower, drawn first, shows as a darker lower edge under the key.
    painter.FillRoundedRect({rect.x, rect.y - 3, rect.width, rect.height}, 10, Color::Rgb(150, 140, 122));
    painter.FillRoundedRect(rect, 10, lit ? Color::Rgb(255, 209, 102) : Color::Rgb(255, 250, 240));
    if (key.kind == KeyKind::Space) {
      // The space bar's sign: an open bracket lying on its back.
      Vec2 middle = rect.Center();
      float half = std::min(40.0f, rect.width / 4);
      painter.FillRect({middle.x - half, middle.y - 8, 2 * half, 3}, Ink());
      painter.FillRect({middle.x - half, middle.y - 8, 3, 12}, Ink());
      painter.FillRect({middle.x + half - 3, middle.y - 8, 3, 12}, Ink());
      continue;
    }
    Rect inner{rect.x + 4, rect.y + 4, rect.width - 8, rect.height - 8};
    sprites_[index].Draw(painter, Label(key), look, inner, 1, textDensity, Ink());
  }
}

}  // namespace bq
