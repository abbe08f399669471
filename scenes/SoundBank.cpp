#include "scenes/SoundBank.h"

#include <fstream>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/Paths.h"
#include "presentation/SoundManager.h"

namespace bq {
namespace {

std::unordered_map<std::string, std::shared_ptr<AudioClip>>& Clips() {
  static std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips;
  return clips;
}

void LoadAll() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  std::ifstream file(GameDataFolder() / "sounds.json");
  nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
  if (document.is_discarded() || !document.is_array()) {
    Log::Error("sound: scenes/data/sounds.json is missing or not JSON");
    return;
  }
  for (const auto& entry : document) {
    std::string name = entry.value("name", "");
    auto clip = AudioClip::Load(GameDataFolder() / entry.value("file", ""));
    if (!clip) {
      Log::ErrorF("sound: {}", clip.ErrorMessage());
      continue;
    }
    Clips()[name] = clip.Value();
  }
}

}  // namespace

std::shared_ptr<AudioClip> GameSound(const std::string& name) {
  LoadAll();
  auto found = Clips().find(name);
  if (found != Clips().end()) return found->second;
  Log::ErrorF("sound: no sound named '{}'", name);
  return nullptr;
}

void FillSoundManager(SoundManager& sound) {
  sound.background->clip = GameSound("background");
  sound.coinCling->clip = GameSound("coinCling");
  sound.whoosh->clip = GameSound("whoosh");
  sound.descendLoose->clip = GameSound("descendLoose");
  sound.tadaWinner->clip = GameSound("tadaWinner");
  sound.blinkFlutter->clip = GameSound("blinkFlutter");
  sound.hitImpactRisePitch->clip = GameSound("hitImpactRisePitch");
}

}  // namespace bq
