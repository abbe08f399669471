// The home scene's start-up: music, the banner wait, analytics, the language choice and the store
// rating request on the third start; the screens, the sound, analytics and the rating dialog act on
// what it reports.
#include <array>
#include <string_view>

#include "core/GameManager.h"
#include "core/MatchAds.h"
#include "core/MatchEvents.h"
#include "core/ReleaseManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Dropdown.h"

namespace bq {
namespace {

// The language dropdown's options, by position.
constexpr std::array<std::string_view, 5> LANGUAGE_CODES{"en", "de", "es", "fr", "it"};

int LanguagePosition(std::string_view code) {
  for (std::size_t position = 0; position < LANGUAGE_CODES.size(); ++position) {
    if (LANGUAGE_CODES[position] == code) return static_cast<int>(position);
  }
  return -1;
}

// The banner wait gives up at this many seconds.
constexpr int BANNER_WAIT_SECONDS = 120;

}  // namespace

void GameManager::StartUp() {
  // The music starts and the analytics run their check (when the release has them on).
  MatchEvents::HomeStarted(world());
  if (ReleaseManager::Of(world()).withAds) StartCoroutine(LoadBannerTiemout());
  if (auto* localization = world().TryGet<Localization>()) lang = localization->SelectedLocale();
  SetupLanguage();
  RateMyApp();
}

void GameManager::SetupLanguage() {
  Settings* settings = world().TryGet<Settings>();
  Localization* localization = world().TryGet<Localization>();
  if (settings && settings->HasKey(LANGUAGE_SETTING_KEY)) {
    lang = settings->GetString(LANGUAGE_SETTING_KEY);
    // A stored code the tables do not offer leaves the start-up language selected.
    if (localization && localization->HasLocale(lang)) localization->SelectLocale(lang);
  }
  Log::Info("the language where selectet is: " + lang);

  // The screens show the language in their dropdown and hand its changes back.
  MatchEvents::LanguageSetUp(world(), LanguagePosition(lang));
}

void GameManager::OnLanguageValueChanged(Dropdown& _target) {
  Settings* settings = world().TryGet<Settings>();
  if (!settings) return;
  int value = _target.value();
  std::string code = "en";
  if (value >= 0 && value < static_cast<int>(LANGUAGE_CODES.size())) {
    code = std::string(LANGUAGE_CODES[static_cast<std::size_t>(value)]);
    if (auto* localization = world().TryGet<Localization>(); localization && localization->HasLocale(code)) {
      localization->SelectLocale(code);
    }
  }
  // Outside 0 to 4 "en" is stored and the current language stays.
  settings->SetString(LANGUAGE_SETTING_KEY, code);
  if (auto saved = settings->Save(); !saved)
    Log::ErrorF("settings: the language was not saved: {}", saved.ErrorMessage());
}

void GameManager::RateMyApp() {
  Settings* settings = world().TryGet<Settings>();
  if (!settings) return;
  int starts = settings->GetInt(APP_OPEN_COUNTS, 0);
  if (starts == 2) MatchEvents::RatingDue(world());
  settings->SetInt(APP_OPEN_COUNTS, starts + 1);
  if (auto saved = settings->Save(); !saved)
    Log::ErrorF("settings: the start count was not saved: {}", saved.ErrorMessage());
}

Routine GameManager::LoadBannerTiemout() {
  int timer = 0;
  for (;;) {
    MatchAds* ads = world().TryGet<MatchAds>();
    bool initialized = ads && ads->IsInitialized();
    if (initialized && timer < BANNER_WAIT_SECONDS) {
      ads->RequestBanner();
      co_return;
    }
    if (!initialized && timer <= BANNER_WAIT_SECONDS - 1) {
      ++timer;
      co_await WaitForSeconds{1};
      continue;
    }
    Log::Error("The ads SDK failed to initialise: the time ran out");
    co_return;
  }
}

}  // namespace bq
