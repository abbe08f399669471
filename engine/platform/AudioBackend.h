#pragma once
// What makes the sound. The engine keeps the playing state and the timing of every source itself
// (AudioSource, from the clips' lengths and the frame time); a backend only starts, pauses,
// resumes and stops voices, so a run with or without sound has exactly the same timing.
//   SdlMixerBackend  SDL_mixer on the audio device
//   SilentBackend    nothing (headless runs, or when no device can be opened)
#include <cstdint>
#include <memory>

namespace bq {

class AudioClip;

// One sounding play of a clip. Stale ids (the voice ended, its channel reused) are ignored by the
// backend. A default id is "no voice".
struct VoiceId {
  int channel = -1;
  std::uint64_t serial = 0;
  bool IsValid() const { return channel >= 0; }
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // True when voices are heard.
  virtual bool MakesSound() const = 0;
  // Starts the clip from its beginning at `volume` (0..1), looping forever when `loop`. An invalid
  // id when nothing sounds (no samples, no free channel, a silent backend).
  virtual VoiceId Start(const AudioClip& clip, bool loop, float volume) = 0;
  virtual void Pause(VoiceId voice) = 0;
  virtual void Resume(VoiceId voice) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  // While muted nothing is heard, but every voice plays on (its timing is the engine's).
  virtual void SetMuted(bool /*muted*/) {}
};

// Implements nothing on purpose: every call is accepted and nothing sounds.
class SilentBackend final : public AudioBackend {
 public:
  const char* Name() const override { return "silent"; }
  bool MakesSound() const override { return false; }
  VoiceId Start(const AudioClip&, bool, float) override { return {}; }
  void Pause(VoiceId) override {}
  void Resume(VoiceId) override {}
  void Stop(VoiceId) override {}
  void SetVolume(VoiceId, float) override {}
};

}  // namespace bq
