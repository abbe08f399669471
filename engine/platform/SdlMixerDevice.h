#pragma once
// The one SDL_mixer device of the process (SDL_mixer itself is process-wide). Module-internal:
// AudioClip opens it for decoding, SdlMixerBackend for playing.
//
// Decoding (Mix_LoadWAV) needs an open mixer because SDL_mixer converts every clip to the device's
// format. With no sound wanted (headless runs, tests) the mixer is opened on SDL's "dummy" driver,
// which plays nothing. Both ways open the same fixed format, so a clip has the same samples and the
// same length with or without sound.
#include "engine/platform/Result.h"

namespace bq::mixer {

constexpr int FREQUENCY = 44100;
constexpr int CHANNELS = 2;
constexpr int BYTES_PER_SAMPLE = 2;  // signed 16-bit
constexpr int VOICES = 32;           // mixer channels: sounds that can play at once

// Opens the mixer on the dummy driver unless it is open already.
Status OpenForDecoding();
// Opens the mixer on SDL's chosen driver (closing a decode-only mixer first).
Status OpenForPlaying();
// Closes a playing mixer (clips decoded so far stay usable for a later open).
void ClosePlaying();
bool IsOpen();

}  // namespace bq::mixer
