/*
 * Holds the loaded languages, tracks the selected one and produces localized texts from it,
 * falling back on the default language. The constructors fill locales_ in a fixed order and then
 * pick a start locale; SelectLocale changes it later and tells the listeners. A text can be asked
 * for at once or queued: queued look-ups wait in pending_ until BeginFrame resolves them through
 * the same GetLocalizedString and runs their callbacks. Missing languages, entries or arguments
 * are logged and answered with a fallback, so callers still get a text.
 */
#include "engine/platform/Localization.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/platform/PluralRules.h"

namespace bq {

const std::vector<std::string>& Localization::SupportedLocales() {
  // The order matters: locales_ is kept in it, so it sets the order of AvailableLocales and which
  // language is the last resort at the start.
  static const std::vector<std::string> codes{"en", "de", "es", "fr", "it"};
  return codes;
}

// Reduces the environment's locale to a bare lower-case language code: "de_DE.UTF-8" gives "de".
// The result may be a language the game does not have; SelectStartLocale checks that.
std::string Localization::SystemLanguage(const EnvironmentLookup& lookup) {
  // POSIX order of precedence for the messages category.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(variable);
    // An empty variable counts as unset, so the next one is tried.
    if (!value || !*value) continue;
    std::string_view locale(value);
    // This ends the search instead of trying the next variable: LC_ALL=C with LANG=fr_FR gives an
    // empty code, not "fr".
    if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return {};
    // A value with none of these characters gives npos, and substr then keeps all of it.
    std::size_t end = locale.find_first_of("_.@-");
    std::string code(locale.substr(0, end));
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code;
  }
  return {};
}

// A language that fails to load is logged and left out, and the others stay usable.
Localization::Localization(const std::filesystem::path& localesDir, std::string startLocale) {
  for (const std::string& code : SupportedLocales()) {
    Result<LocaleTable> table = LocaleTable::Load(localesDir / (code + ".json"), code);
    if (!table) {
      Log::ErrorF("localization: locale {} not available: {}", code, table.ErrorMessage());
      continue;
    }
    locales_.push_back(std::move(table.Value()));
  }
  SelectStartLocale(std::move(startLocale));
}

Localization::Localization(std::vector<LocaleTable> locales, std::string startLocale) {
  const auto& supported = SupportedLocales();
  auto rank = [&supported](const LocaleTable& table) {
    // A code that is not in the list ranks one past the last, here 5, so it sorts behind the
    // supported ones; the stable sort keeps such tables in the order given.
    return std::find(supported.begin(), supported.end(), table.code) - supported.begin();
  };
  std::stable_sort(locales.begin(), locales.end(),
                   [&rank](const LocaleTable& a, const LocaleTable& b) { return rank(a) < rank(b); });
  locales_ = std::move(locales);
  SelectStartLocale(std::move(startLocale));
}

// Tries the requested code, then DEFAULT_LOCALE, then the first loaded language. The system
// language is consulted only when no code was requested: asking for a language that is not loaded
// goes straight to the default. With no languages loaded, selected_ is left untouched.
void Localization::SelectStartLocale(std::string startLocale) {
  if (startLocale.empty()) startLocale = SystemLanguage();
  if (HasLocale(startLocale)) {
    selected_ = startLocale;
  } else if (HasLocale(DEFAULT_LOCALE)) {
    selected_ = DEFAULT_LOCALE;
  } else if (!locales_.empty()) {
    selected_ = locales_.front().code;
  }
  Log::InfoF("localization: selected locale {}", selected_.empty() ? "(none)" : selected_);
}

// The pointer refers into locales_ and would dangle if that vector were changed. If two tables had
// the same code, the first would win.
const LocaleTable* Localization::Locale(std::string_view code) const {
  for (const LocaleTable& table : locales_) {
    if (table.code == code) return &table;
  }
  return nullptr;
}

std::vector<std::string> Localization::AvailableLocales() const {
  std::vector<std::string> codes;
  for (const LocaleTable& table : locales_) codes.push_back(table.code);
  return codes;
}

bool Localization::HasLocale(std::string_view code) const { return Locale(code) != nullptr; }

std::string Localization::LocaleName(std::string_view code) const {
  const LocaleTable* table = Locale(code);
  return table ? table->name : std::string();
}

bool Localization::SelectLocale(std::string_view code) {
  if (!HasLocale(code)) {
    Log::ErrorF("localization: no locale \"{}\"; keeping {}", code, selected_);
    return false;
  }
  // Selecting the current language again succeeds without calling the listeners.
  if (selected_ == code) return true;
  selected_ = std::string(code);
  Log::InfoF("localization: selected locale {}", selected_);
  // Listeners may add or remove listeners: walk a snapshot of ids, call those still registered.
  std::vector<ListenerId> ids;
  for (const auto& [id, listener] : listeners_) ids.push_back(id);
  // A copy, so a listener that itself calls SelectLocale does not change the value this walk
  // passes on.
  std::string changedTo = selected_;
  for (ListenerId id : ids) {
    auto found =
        std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& entry) { return entry.first == id; });
    if (found == listeners_.end()) continue;
    LocaleChanged listener = found->second;  // a copy: the listener may remove itself
    listener(changedTo);
  }
  return true;
}

namespace {

// The count a plural entry names, as a number; nullopt when the value is missing or a string.
std::optional<double> CountOf(const PluralEntry& plural, const LocalizedArguments& arguments) {
  auto found = arguments.find(plural.count);
  if (found == arguments.end()) return std::nullopt;
  // Whole and fractional counts both become a double, the form in which PluralCategory gets them.
  if (const int* whole = std::get_if<int>(&found->second)) return *whole;
  if (const float* number = std::get_if<float>(&found->second)) return *number;
  return std::nullopt;
}

}  // namespace

// Searches the same languages in the same order as GetLocalizedString, but does not fill the text
// in, so true does not promise that the arguments fit.
bool Localization::HasEntry(std::string_view table, std::string_view key) const {
  for (std::string_view code : {std::string_view(selected_), std::string_view(DEFAULT_LOCALE)}) {
    const LocaleTable* locale = Locale(code);
    if (locale && (locale->Find(table, key) || locale->FindPlural(table, key))) return true;
  }
  return false;
}

std::string Localization::GetLocalizedString(std::string_view table, std::string_view key,
                                             const LocalizedArguments& arguments) const {
  // The selected language's entry, else the default language's; the plural rules are those of
  // the language the entry comes from.
  const std::string* entry = nullptr;
  const LocaleTable* source = nullptr;
  for (std::string_view code : {std::string_view(selected_), std::string_view(DEFAULT_LOCALE)}) {
    const LocaleTable* locale = Locale(code);
    if (!locale) continue;
    if (const std::string* text = locale->Find(table, key)) {
      entry = text;
    } else if (const PluralEntry* plural = locale->FindPlural(table, key)) {
      std::optional<double> count = CountOf(*plural, arguments);
      // A missing count does not stop the look-up: it is logged and the "other" form is used.
      if (!count) {
        Log::ErrorF("localization: entry {}/{} in {} needs the number {{{}}}", table, key, code, plural->count);
      }
      entry = &plural->Form(count ? PluralCategory(code, *count) : std::string_view("other"));
    }
    if (entry) {
      source = locale;
      break;
    }
  }
  if (!entry) {
    Log::ErrorF("localization: no entry {}/{} in {} or {}", table, key, selected_, DEFAULT_LOCALE);
    // The key itself stands in for the missing text, so the caller has something to show.
    return std::string(key);
  }
  Result<std::string> text = FormatLocalized(*entry, arguments);
  if (!text) {
    Log::ErrorF("localization: entry {}/{} in {} cannot be filled: {}", table, key, source->code, text.ErrorMessage());
    // The text goes out unfilled, with its replacement fields still in it.
    return *entry;
  }
  return std::move(text.Value());
}

// The look-up and the caller share one operation: BeginFrame writes to it, while the caller gets a
// const view to poll. The second pointer is taken before the look-up is moved into the queue.
std::shared_ptr<const LocalizedStringOperation> Localization::Queue(PendingLookup lookup) {
  lookup.operation = std::make_shared<LocalizedStringOperation>();
  std::shared_ptr<const LocalizedStringOperation> operation = lookup.operation;
  pending_.push_back(std::move(lookup));
  return operation;
}

std::shared_ptr<const LocalizedStringOperation> Localization::GetLocalizedStringAsync(std::string table,
                                                                                      std::string key,
                                                                                      LocalizedArguments arguments,
                                                                                      TextCallback callback) {
  // The false marks a look-up without an owner. BeginFrame needs that flag because the empty life
  // given here would read as expired and suppress the callback.
  return Queue(
      {std::move(table), std::move(key), std::move(arguments), std::move(callback), false, {}, nullptr, nullptr});
}

std::shared_ptr<const LocalizedStringOperation> Localization::GetLocalizedStringAsync(
    std::string table, std::string key, LocalizedArguments arguments, TextCallback callback, const Component& owner) {
  // The owner is held by plain pointer and is not kept alive, so its life goes along for
  // BeginFrame to test first.
  return Queue({std::move(table), std::move(key), std::move(arguments), std::move(callback), true, owner.Life(), &owner,
                nullptr});
}

void Localization::BeginFrame() {
  // Look-ups made by the callbacks below wait for the next frame.
  std::vector<PendingLookup> due;
  due.swap(pending_);
  for (PendingLookup& lookup : due) {
    // Resolved now and not when queued, so a language selected in between is the one used.
    lookup.operation->text_ = GetLocalizedString(lookup.table, lookup.key, lookup.arguments);
    // Set after the text and before the owner check, so anyone polling the operation sees it
    // finish even when the owner is gone and the callback is skipped.
    lookup.operation->done_ = true;
    // The order of the tests matters: once the life has expired the owner pointer may dangle, so
    // it is followed only after that check.
    if (lookup.hasOwner && (lookup.ownerLife.expired() || lookup.owner->IsDestroyed())) continue;
    if (lookup.callback) lookup.callback(lookup.operation->text_);
  }
}

// Each listener gets a new id from a counter, which is what RemoveLocaleChangedListener takes. A
// listener added while SelectLocale is calling the others is not in its snapshot and first hears
// of the next change.
Localization::ListenerId Localization::AddLocaleChangedListener(LocaleChanged listener) {
  ListenerId id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

// An id that is not registered removes nothing, so removing a listener twice does no harm.
void Localization::RemoveLocaleChangedListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace bq
