#pragma once
// The audio system: owns the backend (SdlMixerBackend or SilentBackend) and advances the timing of
// every AudioSource at the beginning of each frame by the frame's unscaled seconds.
//
// Choosing the backend: AudioOptions::silent (headless runs) gives the silent backend; otherwise
// the audio device is opened, and when that fails an [error] line says so and the game goes on
// silent. Clips decode either way (AudioClip::Load), with the same lengths.
//
// The mixer's groups: every source belongs to one (AudioSource::SetGroup), and what reaches the
// backend is the source's volume times its group's (1 until set). Setting a group's volume
// applies at once to everything of that group that plays.
// Main thread only.
#include <memory>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/platform/AudioBackend.h"

namespace bq {

class AudioSource;
class World;

enum class AudioGroup { Sounds, Music };

struct AudioOptions {
  bool silent = false;
};

class AudioSystem : public EngineSystem {
 public:
  AudioSystem(World& world, AudioOptions options);
  // With a backend of the caller's (tests record what reaches the backend).
  AudioSystem(World& world, std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  AudioBackend& backend() { return *backend_; }
  bool MakesSound() const { return backend_->MakesSound(); }

  void BeginFrame() override;
  // The game is muted while the player has turned away from it (focus lost, minimised).
  void OnApplicationFocus(bool focused) override;
  bool IsMuted() const { return muted_; }

  // 0..1 (clamped).
  void SetGroupVolume(AudioGroup group, float volume);
  float GroupVolume(AudioGroup group) const;

 private:
  friend class AudioSource;
  void Register(AudioSource& source);
  void Unregister(AudioSource& source);

  World& world_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<AudioSource*> sources_;
  float soundsVolume_ = 1;
  float musicVolume_ = 1;
  bool muted_ = false;
};

}  // namespace bq
