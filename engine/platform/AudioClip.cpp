/*
 * Decodes sound files into shared clips and works out their length, or makes clips that have a
 * length but no samples.
 */
#include "engine/platform/AudioClip.h"

#include <SDL_mixer.h>

#include <algorithm>

#include <fmt/format.h>

#include "engine/platform/SdlMixerDevice.h"

namespace bq {

Result<AudioClipPtr> AudioClip::Load(const std::filesystem::path& path) {
  // Mix_LoadWAV converts to the opened mixer's format, so the mixer must be open first.
  Status opened = mixer::OpenForDecoding();
  if (!opened) return Error{fmt::format("cannot decode {}: {}", path.string(), opened.ErrorMessage())};
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return Error{fmt::format("cannot load {}: {}", path.string(), Mix_GetError())};
  constexpr double BYTES_PER_SECOND = double(mixer::FREQUENCY) * mixer::CHANNELS * mixer::BYTES_PER_SAMPLE;
  // The decoded size gives the length: at 192000 bytes per second, 96000 bytes last 0.5 s.
  float length = static_cast<float>(chunk->alen / BYTES_PER_SECOND);
  return AudioClipPtr(new AudioClip(path.stem().string(), length, chunk));
}

AudioClipPtr AudioClip::CreateSilent(std::string name, float lengthSeconds) {
  return AudioClipPtr(new AudioClip(std::move(name), std::max(0.0f, lengthSeconds), nullptr));
}

// SDL_mixer stops any channel still playing the chunk before freeing it.
AudioClip::~AudioClip() {
  if (chunk_) Mix_FreeChunk(chunk_);
}

}  // namespace bq
