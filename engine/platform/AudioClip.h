#pragma once
// An audio clip: a name, a length in seconds and, for clips loaded from a file, the decoded
// samples (SDL_mixer, WAV and OGG Vorbis, converted to the mixer's format; see SdlMixerDevice.h).
// Clips are shared (AudioClipPtr) by the sources and records that play them; the samples are
// freed with the last reference. Main thread only.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/Result.h"

struct Mix_Chunk;

namespace bq {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioClip {
 public:
  // Decodes the file; the clip's name is the file's stem ("whoosh" for sounds/whoosh.ogg).
  static Result<AudioClipPtr> Load(const std::filesystem::path& path);
  // A clip without samples that lasts `lengthSeconds` (tests; plays as silence with full timing).
  static AudioClipPtr CreateSilent(std::string name, float lengthSeconds);

  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;
  ~AudioClip();

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  bool HasSamples() const { return chunk_ != nullptr; }
  // For the SDL backend.
  Mix_Chunk* Chunk() const { return chunk_; }

 private:
  AudioClip(std::string name, float length, Mix_Chunk* chunk)
      : name_(std::move(name)), length_(length), chunk_(chunk) {}

  std::string name_;
  float length_ = 0;
  Mix_Chunk* chunk_ = nullptr;
};

}  // namespace bq
