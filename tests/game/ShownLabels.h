#pragma once
// What a player can read on screen now: every label that is drawn, by the path of its object
// ("HomeCanvas/playScreen/Player1/tmpPlayer1"), with its text. A second label on the same path
// gets "#2", and so on.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace bq::test {

using Labels = std::map<std::string, std::string>;

// Active, enabled and under no disabled canvas.
inline bool IsShown(const Text& label) {
  if (!label.isActiveAndEnabled()) return false;
  for (const Transform* at = &label.transform(); at; at = at->parent()) {
    const Canvas* canvas = at->gameObject().GetComponent<Canvas>();
    if (canvas && !canvas->enabled()) return false;
  }
  return true;
}

inline std::string PathOf(const Transform& transform) {
  std::string path(transform.gameObject().name());
  for (const Transform* at = transform.parent(); at; at = at->parent())
    path = std::string(at->gameObject().name()) + "/" + path;
  return path;
}

inline Labels ShownLabels(const World& world) {
  Labels labels;
  for (Text* label : world.FindObjectsOfType<Text>()) {
    if (!IsShown(*label) || label->text().empty()) continue;
    std::string path = PathOf(label->transform());
    std::string key = path;
    for (int repeat = 2; labels.count(key); ++repeat) key = path + "#" + std::to_string(repeat);
    labels[key] = label->text();
  }
  return labels;
}

// Digits, signs and glyphs (scores, the rating stars, the close cross) read the same in every
// language; a text with a Latin letter is words.
inline bool HasLetters(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

// A text that is the same as in English on purpose in `language`: German and Italian call the
// computer "Computer" too.
inline bool SameAsEnglishOnPurpose(const std::string& language, const std::string& text) {
  static const std::map<std::string, std::set<std::string>> same = {{"de", {"Computer"}}, {"it", {"Computer"}}};
  auto found = same.find(language);
  return found != same.end() && found->second.count(text) > 0;
}

}  // namespace bq::test
