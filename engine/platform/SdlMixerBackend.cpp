#include "engine/platform/SdlMixerBackend.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/AudioClip.h"
#include "engine/platform/SdlMixerDevice.h"

namespace bq {
namespace {

int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

}  // namespace

Result<std::unique_ptr<AudioBackend>> SdlMixerBackend::Open() {
  Status opened = mixer::OpenForPlaying();
  if (!opened) return Error{opened.ErrorMessage()};
  return std::unique_ptr<AudioBackend>(new SdlMixerBackend());
}

SdlMixerBackend::SdlMixerBackend() : channelSerial_(mixer::VOICES, 0) {}

SdlMixerBackend::~SdlMixerBackend() { mixer::ClosePlaying(); }

VoiceId SdlMixerBackend::Start(const AudioClip& clip, bool loop, float volume) {
  if (!clip.HasSamples()) return {};
  // Pick the channel first so its volume is right from the first sample.
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0 || channel >= static_cast<int>(channelSerial_.size())) return {};
  Mix_Volume(channel, MixerVolume(volume));
  if (Mix_PlayChannel(channel, clip.Chunk(), loop ? -1 : 0) < 0) return {};
  VoiceId voice{channel, nextSerial_++};
  channelSerial_[channel] = voice.serial;
  return voice;
}

// A channel that finished on its own may already carry another voice: act only on our own.
bool SdlMixerBackend::IsCurrent(VoiceId voice) const {
  return voice.IsValid() && voice.channel < static_cast<int>(channelSerial_.size()) &&
         channelSerial_[voice.channel] == voice.serial;
}

void SdlMixerBackend::Pause(VoiceId voice) {
  if (IsCurrent(voice)) Mix_Pause(voice.channel);
}

void SdlMixerBackend::Resume(VoiceId voice) {
  if (IsCurrent(voice)) Mix_Resume(voice.channel);
}

void SdlMixerBackend::Stop(VoiceId voice) {
  if (!IsCurrent(voice)) return;
  Mix_HaltChannel(voice.channel);
  channelSerial_[voice.channel] = 0;
}

// The mixer's master volume scales every channel's own one, which the sources keep setting.
void SdlMixerBackend::SetMuted(bool muted) { Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME); }

void SdlMixerBackend::SetVolume(VoiceId voice, float volume) {
  if (IsCurrent(voice)) Mix_Volume(voice.channel, MixerVolume(volume));
}

}  // namespace bq
