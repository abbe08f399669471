#pragma once
// A localized label binding: a component naming an entry (table, key), a provider of the named
// values the entry may show, and a callback that receives the text. The game connects the
// callback to a text label; this module knows nothing of the UI.
//
//   auto& binding = label.gameObject().AddComponent<LocalizedString>();
//   binding.table = "UI"; binding.key = "TAP_IF_READY";
//   binding.arguments = [this] { return LocalizedArguments{{"currentPlayer", currentPlayer}}; };
//   binding.onStringChanged = [&label](const std::string& text) { label.SetText(text); };
//
// RefreshString looks the entry up at once (Localization::GetLocalizedString) with the values the
// provider gives now and passes the text to the callback. The binding refreshes when it is
// enabled and, while enabled, whenever the selected locale changes.
//
// Cloning copies table, key, provider and callback as they are: a clone's callback still writes
// wherever the original's did until the clone is given its own.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/platform/Localization.h"

namespace bq {

class LocalizedString : public ComponentOf<LocalizedString> {
 public:
  LocalizedString() = default;
  LocalizedString(const LocalizedString& other);
  ~LocalizedString() override;

  std::string table;
  std::string key;
  std::function<LocalizedArguments()> arguments;
  std::function<void(const std::string& text)> onStringChanged;

  // Names another entry and refreshes when enabled.
  void SetEntry(std::string tableName, std::string entryKey);
  // Does nothing while no key is set.
  void RefreshString();
  // The last text produced by a refresh.
  const std::string& text() const { return text_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void StopListening();

  Localization* listeningTo_ = nullptr;
  Localization::ListenerId listenerId_ = 0;
  std::string text_;
};

}  // namespace bq
