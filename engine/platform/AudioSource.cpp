/*
 * Plays one main clip and overlapping one-shots, keeping their time itself: Advance adds the
 * elapsed seconds and decides when each ends, while the backend only sounds the voices. The first
 * play finds the world's AudioSystem and registers with it; before that, volume and pause calls
 * reach no backend. One pause flag holds the main voice and the one-shots together.
 */
#include "engine/platform/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AudioSystem.h"

namespace bq {

// Only the clip and settings are copied, not voices or registration, so a copy never controls the
// original's sounds.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf<AudioSource>(other),
      clip_(other.clip_),
      loop_(other.loop_),
      volume_(other.volume_),
      group_(other.group_) {}

AudioSource::~AudioSource() {
  if (!system_) return;
  StopMain();
  StopOneShots();
  system_->Unregister(*this);
}

// A failed lookup is not remembered, so the next play tries again and logs again.
AudioSystem* AudioSource::System() {
  if (system_) return system_;
  system_ = world().TryGet<AudioSystem>();
  if (!system_) {
    Log::ErrorF("audio: source on \"{}\": the world has no AudioSystem", gameObject().name());
    return nullptr;
  }
  system_->Register(*this);
  return system_;
}

bool AudioSource::CanPlay(const char* what) {
  if (!isActiveAndEnabled()) {
    Log::ErrorF("audio: {} on \"{}\": the source is not active and enabled", what, gameObject().name());
    return false;
  }
  return System() != nullptr;
}

void AudioSource::SetClip(AudioClipPtr clip) {
  // Setting the same clip again leaves it playing; a different one stops the main voice but not
  // the one-shots, which hold their own clips.
  if (clip == clip_) return;
  if (playing_) StopMain();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolume();
}

void AudioSource::SetGroup(AudioGroup group) {
  group_ = group;
  ApplyVolume();
}

float AudioSource::MixedVolume() const { return system_ ? volume_ * system_->GroupVolume(group_) : volume_; }

void AudioSource::ApplyVolume() {
  if (!system_) return;
  float mixed = MixedVolume();
  system_->backend().SetVolume(mainVoice_, mixed);
  // Each one-shot keeps its own scale: volume 0.5, group 1 and scale 0.8 give 0.4.
  for (OneShot& shot : oneShots_) system_->backend().SetVolume(shot.voice, mixed * shot.volumeScale);
}

void AudioSource::Play() {
  if (!clip_) {
    Log::ErrorF("audio: Play on \"{}\" without a clip", gameObject().name());
    return;
  }
  if (!CanPlay("Play")) return;
  if (playing_) StopMain();
  // A paused source plays again as a whole: its held one-shots continue.
  if (paused_) {
    for (OneShot& shot : oneShots_) system_->backend().Resume(shot.voice);
    paused_ = false;
  }
  playing_ = true;
  position_ = 0;
  // Remembers how the voice was started, since loop_ may change while it sounds; Advance compares
  // the two.
  mainVoiceLoops_ = loop_;
  mainVoice_ = system_->backend().Start(*clip_, loop_, MixedVolume());
}

void AudioSource::Pause() {
  // With nothing playing the flag stays unset, so a later one-shot is not held.
  if (paused_ || (!playing_ && oneShots_.empty()) || !system_) return;
  paused_ = true;
  system_->backend().Pause(mainVoice_);
  for (OneShot& shot : oneShots_) system_->backend().Pause(shot.voice);
}

void AudioSource::UnPause() {
  if (!paused_ || !system_) return;
  paused_ = false;
  system_->backend().Resume(mainVoice_);
  for (OneShot& shot : oneShots_) system_->backend().Resume(shot.voice);
}

void AudioSource::Stop() {
  StopMain();
  StopOneShots();
  paused_ = false;
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
  if (!clip) {
    Log::ErrorF("audio: PlayOneShot on \"{}\" without a clip", gameObject().name());
    return;
  }
  if (!CanPlay("PlayOneShot")) return;
  OneShot shot;
  shot.volumeScale = std::max(0.0f, volumeScale);
  shot.voice = system_->backend().Start(*clip, false, MixedVolume() * shot.volumeScale);
  // A one-shot started during a pause is held at its beginning, as Advance does not move positions
  // while paused.
  if (paused_) system_->backend().Pause(shot.voice);
  shot.clip = std::move(clip);
  oneShots_.push_back(std::move(shot));
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::StopMain() {
  if (system_) system_->backend().Stop(mainVoice_);
  mainVoice_ = {};
  playing_ = false;
  position_ = 0;
}

void AudioSource::StopOneShots() {
  if (system_) {
    for (OneShot& shot : oneShots_) system_->backend().Stop(shot.voice);
  }
  oneShots_.clear();
}

void AudioSource::Advance(double seconds) {
  if (paused_) return;
  if (playing_ && clip_) {
    double length = clip_->length();
    position_ += seconds;
    if (position_ >= length) {
      if (!loop_) {
        StopMain();
      } else {
        // The overshoot carries into the next round: a 2 s clip at 1.9 advanced by 0.3 continues
        // at 0.2. A zero length would make fmod return NaN, so the position stays 0.
        position_ = length > 0 ? std::fmod(position_, length) : 0;
        // Looping was switched on after the voice started without it: start it again for the
        // next round.
        if (!mainVoiceLoops_) {
          system_->backend().Stop(mainVoice_);
          mainVoice_ = system_->backend().Start(*clip_, true, MixedVolume());
          mainVoiceLoops_ = true;
        }
      }
    }
  }
  for (OneShot& shot : oneShots_) shot.position += seconds;
  // Engine time ends a one-shot even if its voice is still sounding or never started.
  std::erase_if(oneShots_, [this](OneShot& shot) {
    if (shot.position < shot.clip->length()) return false;
    system_->backend().Stop(shot.voice);
    return true;
  });
}

}  // namespace bq
