#pragma once
// SDL_mixer backend: every voice is a mixer channel (SdlMixerDevice.h: 32 of them).
// [x] start with loop and volume, pause, resume, stop, volume changes
// [ ] pitch, panning, effects, streaming music (the game's clips are short enough to decode whole)
#include <memory>
#include <vector>

#include "engine/platform/AudioBackend.h"
#include "engine/platform/Result.h"

namespace bq {

class SdlMixerBackend final : public AudioBackend {
 public:
  // Opens the audio device; an error when there is none.
  static Result<std::unique_ptr<AudioBackend>> Open();
  ~SdlMixerBackend() override;

  const char* Name() const override { return "sdl-mixer"; }
  bool MakesSound() const override { return true; }
  VoiceId Start(const AudioClip& clip, bool loop, float volume) override;
  void Pause(VoiceId voice) override;
  void Resume(VoiceId voice) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  void SetMuted(bool muted) override;

 private:
  SdlMixerBackend();
  bool IsCurrent(VoiceId voice) const;

  std::vector<std::uint64_t> channelSerial_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace bq
