#pragma once
// The game's sounds (scenes/data/sounds.json): loaded once per run and shared by every scene.
#include <memory>
#include <string>

namespace bq {

class AudioClip;
class SoundManager;

// The clip of a sound by its name in sounds.json (nullptr, with an error line, when missing).
std::shared_ptr<AudioClip> GameSound(const std::string& name);
// Puts every named sound of the sound player on its clip.
void FillSoundManager(SoundManager& sound);

}  // namespace bq
