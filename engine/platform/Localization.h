#pragma once
// Localized texts: one LocaleTable per language (en, de, es, fr, it), loaded at start from
// <gameDataDir>/locales/<code>.json, one of them selected.
//
// Look-up of (table, key) in the selected language: a key the selected language lacks takes the
// DEFAULT_LOCALE's entry ("en"); a key missing everywhere gives an [error] line and the key itself
// as the text; an entry whose named values cannot be filled (bad braces, a value not given) gives
// an [error] line and the entry as it stands. A plural entry takes the form of its count's plural
// category in the language it comes from (PluralRules.h); without a number for the count it
// takes the "other" form, with an [error] line.
//
// The start-up selection is the system language ($LC_ALL, $LC_MESSAGES, then $LANG; "fr_FR.UTF-8"
// gives "fr") when it is one of the available locales, else "en". The program may pass a fixed
// one instead (tests do).
//
// Main thread only. Asynchronous look-ups complete at the beginning of the next frame (BeginFrame),
// in the order they were made, with the language selected at that moment.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Ref.h"
#include "engine/platform/LocaleTable.h"
#include "engine/platform/LocalizedFormat.h"
#include "engine/platform/Paths.h"

namespace bq {

class Component;

// The state of one asynchronous look-up; a waiting routine polls IsDone once per frame.
class LocalizedStringOperation {
 public:
  bool IsDone() const { return done_; }
  // The text, once done.
  const std::string& Text() const { return text_; }

 private:
  friend class Localization;
  bool done_ = false;
  std::string text_;
};

class Localization : public EngineSystem {
 public:
  static constexpr const char* DEFAULT_LOCALE = "en";
  using ListenerId = std::uint64_t;
  using LocaleChanged = std::function<void(const std::string& code)>;
  using TextCallback = std::function<void(const std::string& text)>;

  // The locales the game offers, in menu order: en, de, es, fr, it.
  static const std::vector<std::string>& SupportedLocales();
  // The system language's code ("fr" from "fr_FR.UTF-8"), "" when unset or "C"/"POSIX".
  static std::string SystemLanguage(const EnvironmentLookup& lookup = ProcessEnvironment());

  // Loads every supported locale from `localesDir`; a missing or malformed file is an [error]
  // line and that language is not available. `startLocale` empty: the system language.
  explicit Localization(const std::filesystem::path& localesDir, std::string startLocale = {});
  // Tables given directly (tests, tools); available in SupportedLocales order, others after.
  Localization(std::vector<LocaleTable> locales, std::string startLocale);

  // Codes of the loaded locales, in SupportedLocales order.
  std::vector<std::string> AvailableLocales() const;
  bool HasLocale(std::string_view code) const;
  // The language's own name ("Français"), "" for an unknown code.
  std::string LocaleName(std::string_view code) const;
  const std::string& SelectedLocale() const { return selected_; }
  // Selects an available locale and tells the listeners (when it changed). An unknown code is an
  // [error] line and changes nothing; returns whether `code` is now selected.
  bool SelectLocale(std::string_view code);

  // Whether the selected or the default language has the entry (a plain or a plural one).
  bool HasEntry(std::string_view table, std::string_view key) const;
  std::string GetLocalizedString(std::string_view table, std::string_view key,
                                 const LocalizedArguments& arguments = {}) const;
  // Completes on the next frame: the operation turns done and then `callback` (if any) gets the
  // text. With an owner, the callback is skipped when the owner was destroyed meanwhile (or its
  // destruction was requested).
  std::shared_ptr<const LocalizedStringOperation> GetLocalizedStringAsync(std::string table, std::string key,
                                                                          LocalizedArguments arguments = {},
                                                                          TextCallback callback = {});
  std::shared_ptr<const LocalizedStringOperation> GetLocalizedStringAsync(std::string table, std::string key,
                                                                          LocalizedArguments arguments,
                                                                          TextCallback callback,
                                                                          const Component& owner);

  // Called after every change of the selected locale, in the order they were added. A listener
  // may add or remove listeners; one removed during the notification is not called.
  ListenerId AddLocaleChangedListener(LocaleChanged listener);
  void RemoveLocaleChangedListener(ListenerId id);

  void BeginFrame() override;

 private:
  struct PendingLookup {
    std::string table;
    std::string key;
    LocalizedArguments arguments;
    TextCallback callback;
    bool hasOwner = false;
    std::weak_ptr<LifeToken> ownerLife;
    const Component* owner = nullptr;  // read only while ownerLife holds
    std::shared_ptr<LocalizedStringOperation> operation;
  };

  void SelectStartLocale(std::string startLocale);
  const LocaleTable* Locale(std::string_view code) const;
  std::shared_ptr<const LocalizedStringOperation> Queue(PendingLookup lookup);

  std::vector<LocaleTable> locales_;
  std::string selected_;
  std::vector<PendingLookup> pending_;
  std::vector<std::pair<ListenerId, LocaleChanged>> listeners_;
  ListenerId nextListenerId_ = 1;
};

}  // namespace bq
