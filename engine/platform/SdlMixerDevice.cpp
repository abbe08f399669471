#include "engine/platform/SdlMixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fmt/format.h>

namespace bq::mixer {
namespace {

enum class Mode { Closed, Decoding, Playing };
Mode mode = Mode::Closed;

// The chunk size only sets the latency of the playing device; 1024 frames is about 23 ms.
constexpr int CHUNK_FRAMES = 1024;

Status Open(Mode wanted) {
  if (wanted == Mode::Decoding) {
    // An override hint beats $SDL_AUDIODRIVER; it is reset right after, so a later real open
    // sees the user's choice again.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  int initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (wanted == Mode::Decoding) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (initialised != 0) return Error{fmt::format("SDL audio: {}", SDL_GetError())};
  Mix_Init(MIX_INIT_OGG);
  // No format changes allowed: SDL converts for the device, and every clip has the same format.
  if (Mix_OpenAudioDevice(FREQUENCY, AUDIO_S16SYS, CHANNELS, CHUNK_FRAMES, nullptr, 0) != 0) {
    std::string message = fmt::format("cannot open the audio device: {}", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Error{message};
  }
  Mix_AllocateChannels(VOICES);
  mode = wanted;
  return Success();
}

void Close() {
  if (mode == Mode::Closed) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mode = Mode::Closed;
}

}  // namespace

Status OpenForDecoding() {
  if (mode != Mode::Closed) return Success();
  return Open(Mode::Decoding);
}

Status OpenForPlaying() {
  if (mode == Mode::Playing) return Success();
  Close();
  return Open(Mode::Playing);
}

void ClosePlaying() {
  if (mode == Mode::Playing) Close();
}

bool IsOpen() { return mode != Mode::Closed; }

}  // namespace bq::mixer
