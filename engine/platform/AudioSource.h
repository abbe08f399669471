#pragma once
// An audio source: a component that plays one main clip (Play, Pause, UnPause, Stop, loop,
// volume) and any number of one-shots on top (PlayOneShot).
//
// Timing is the engine's own: the AudioSystem advances every source by the frame's unscaled time
// (audio ignores the time scale), so isPlaying and time() follow the clip's length whether or not
// a device makes sound. A clip of 2 s played in frame N reports isPlaying for 2 s of frames.
//   isPlaying  the main clip is playing (not paused, not finished); one-shots do not count
//   time()     the main clip's position in seconds; 0 after Stop or the end, kept while paused
// Pause and UnPause hold and continue the one-shots too; Stop ends them as well. Disabling the
// source (or its object) stops it. A looping clip never ends.
//
// The source plays in a group of the mixer (AudioSystem::SetGroupVolume), Sounds unless set: the
// backend hears volume() times the group's volume.
//
// Errors (caller's mistakes, an [error] line each): Play without a clip, PlayOneShot without a
// clip, playing a source that is not active and enabled, a world without an AudioSystem.
// Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/platform/AudioBackend.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/AudioSystem.h"

namespace bq {

class AudioSystem;

class AudioSource : public ComponentOf<AudioSource> {
 public:
  AudioSource() = default;
  // A clone gets the clip and settings, not what is playing.
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return clip_; }
  // Changing the clip stops the main clip.
  void SetClip(AudioClipPtr clip);
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float volume() const { return volume_; }
  // 0..1; applies to what is playing at once.
  void SetVolume(float volume);
  AudioGroup group() const { return group_; }
  void SetGroup(AudioGroup group);

  // Starts the main clip from the beginning (also when it was playing or paused).
  void Play();
  void Pause();
  void UnPause();
  void Stop();
  // Plays `clip` once at volume() × volumeScale, alongside whatever plays.
  void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  float time() const { return static_cast<float>(position_); }
  int OneShotCount() const { return static_cast<int>(oneShots_.size()); }

  void OnDisable() override;

 private:
  friend class AudioSystem;
  struct OneShot {
    AudioClipPtr clip;
    double position = 0;
    float volumeScale = 1;
    VoiceId voice;
  };

  // Called by the AudioSystem once per frame while the source is registered.
  void Advance(double seconds);
  // The volume the backend gets: the source's times its group's.
  float MixedVolume() const;
  // Sends the mixed volume to what plays (after a change of the source's or the group's).
  void ApplyVolume();
  // The world's audio system, registering with it on first use; nullptr (and a line) without one.
  AudioSystem* System();
  bool CanPlay(const char* what);
  void StopMain();
  void StopOneShots();

  AudioClipPtr clip_;
  bool loop_ = false;
  float volume_ = 1;
  AudioGroup group_ = AudioGroup::Sounds;

  AudioSystem* system_ = nullptr;
  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0;
  VoiceId mainVoice_;
  bool mainVoiceLoops_ = false;
  std::vector<OneShot> oneShots_;
};

}  // namespace bq
