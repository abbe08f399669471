#include "engine/platform/LocalizedString.h"

#include "engine/Log.h"
#include "engine/World.h"

namespace bq {

LocalizedString::LocalizedString(const LocalizedString& other)
    : ComponentOf<LocalizedString>(other),
      table(other.table),
      key(other.key),
      arguments(other.arguments),
      onStringChanged(other.onStringChanged) {}

// The world destroys its objects before its systems, so the Localization is still there.
LocalizedString::~LocalizedString() { StopListening(); }

void LocalizedString::SetEntry(std::string tableName, std::string entryKey) {
  table = std::move(tableName);
  key = std::move(entryKey);
  if (isActiveAndEnabled()) RefreshString();
}

void LocalizedString::RefreshString() {
  // A binding added by code is enabled before its entry is named; nothing to show yet.
  if (key.empty()) return;
  Localization* localization = world().TryGet<Localization>();
  if (!localization) {
    Log::ErrorF("localization: binding {}/{} on \"{}\" has no Localization system", table, key, gameObject().name());
    return;
  }
  text_ = localization->GetLocalizedString(table, key, arguments ? arguments() : LocalizedArguments{});
  if (onStringChanged) onStringChanged(text_);
}

void LocalizedString::OnEnable() {
  if (Localization* localization = world().TryGet<Localization>(); localization && !listeningTo_) {
    listeningTo_ = localization;
    listenerId_ = localization->AddLocaleChangedListener([this](const std::string&) { RefreshString(); });
  }
  RefreshString();
}

void LocalizedString::OnDisable() { StopListening(); }

void LocalizedString::StopListening() {
  if (listeningTo_) listeningTo_->RemoveLocaleChangedListener(listenerId_);
  listeningTo_ = nullptr;
  listenerId_ = 0;
}

}  // namespace bq
