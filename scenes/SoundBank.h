#pragma once
// SoundBank: the game's sounds (scenes/data/sounds.json), loaded at the first look and shared by
// every scene of the world (a world system, so the clips outlive the scenes and go with the
// world). Main thread only.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/EngineSystem.h"

namespace bq {

class AudioClip;
class SoundManager;
class World;

class SoundBank : public EngineSystem {
 public:
  // The world's sounds, read from the game's data at the first look.
  static SoundBank& Of(World& world);

  // The clip of a sound by its name in sounds.json (nullptr, with an error line, when missing).
  std::shared_ptr<AudioClip> Clip(const std::string& name) const;
  // Puts every named sound of the sound player on its clip.
  void FillSoundManager(SoundManager& sound) const;

 private:
  void LoadAll();

  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
};

}  // namespace bq
