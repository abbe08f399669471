/*
 * Loads the sound table into a map from name to shared clip, kept as a system of the world. Of
 * creates and fills the bank on the first call and returns the same one afterwards; Clip and
 * FillSoundManager only read the map.
 */
#include "scenes/SoundBank.h"

#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/Paths.h"
#include "presentation/SoundManager.h"

namespace bq {

SoundBank& SoundBank::Of(World& world) {
  if (SoundBank* bank = world.TryGet<SoundBank>()) return *bank;
  // The bank stays registered even when loading fails, so the files are tried once per world.
  SoundBank& bank = world.AddSystem(std::make_unique<SoundBank>());
  bank.LoadAll();
  return bank;
}

void SoundBank::LoadAll() {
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
    // A repeated name replaces the earlier clip.
    clips_[name] = clip.Value();
  }
}

std::shared_ptr<AudioClip> SoundBank::Clip(const std::string& name) const {
  auto found = clips_.find(name);
  if (found != clips_.end()) return found->second;
  Log::ErrorF("sound: no sound named '{}'", name);
  return nullptr;
}

void SoundBank::FillSoundManager(SoundManager& sound) const {
  // The player's sources must be set beforehand, as each is dereferenced here. A missing name
  // leaves its source with a null clip.
  sound.background->clip = Clip("background");
  sound.coinCling->clip = Clip("coinCling");
  sound.whoosh->clip = Clip("whoosh");
  sound.descendLoose->clip = Clip("descendLoose");
  sound.tadaWinner->clip = Clip("tadaWinner");
  sound.blinkFlutter->clip = Clip("blinkFlutter");
  sound.hitImpactRisePitch->clip = Clip("hitImpactRisePitch");
}

}  // namespace bq
