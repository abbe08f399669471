/*
 * Chooses the audio backend and drives the registered sources from the frame loop. BeginFrame
 * passes the frame's seconds to each source's Advance, and a new group volume reaches that group's
 * sources through ApplyVolume. The source list holds plain pointers that the system does not own,
 * so a source has to leave the list before it is destroyed.
 */
#include "engine/platform/AudioSystem.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/SdlMixerBackend.h"

namespace bq {
namespace {

std::unique_ptr<AudioBackend> ChooseBackend(const AudioOptions& options) {
  if (options.silent) return std::make_unique<SilentBackend>();
  Result<std::unique_ptr<AudioBackend>> device = SdlMixerBackend::Open();
  if (!device) {
    Log::ErrorF("audio: {}; playing silently", device.ErrorMessage());
    return std::make_unique<SilentBackend>();
  }
  return std::move(device.Value());
}

}  // namespace

AudioSystem::AudioSystem(World& world, AudioOptions options) : AudioSystem(world, ChooseBackend(options)) {}

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioBackend> backend)
    : world_(world), backend_(std::move(backend)) {
  // The parameter has been moved from by now, so the name is read through backend_, which must not
  // be null.
  Log::InfoF("audio: backend {}", backend_->Name());
}

// The world destroys its objects before its systems; a source that outlives the system anyway
// must not call back into it.
AudioSystem::~AudioSystem() {
  for (AudioSource* source : sources_) source->system_ = nullptr;
}

void AudioSystem::BeginFrame() {
  double seconds = world_.time.unscaledDeltaTime;
  if (seconds <= 0) return;
  // Advance never adds or removes sources, so the list is stable while we walk it.
  for (AudioSource* source : sources_) source->Advance(seconds);
}

void AudioSystem::SetGroupVolume(AudioGroup group, float volume) {
  // Clamped before it is stored, so a request for 1.5 is kept, applied and reported by GroupVolume
  // as 1.
  volume = std::clamp(volume, 0.0f, 1.0f);
  (group == AudioGroup::Music ? musicVolume_ : soundsVolume_) = volume;
  for (AudioSource* source : sources_) {
    if (source->group() == group) source->ApplyVolume();
  }
}

float AudioSystem::GroupVolume(AudioGroup group) const {
  return group == AudioGroup::Music ? musicVolume_ : soundsVolume_;
}

void AudioSystem::OnApplicationFocus(bool focused) {
  // Equality means the backend already has this state, so a repeated focus event does not reach
  // it.
  if (muted_ == !focused) return;
  muted_ = !focused;
  backend_->SetMuted(muted_);
}

void AudioSystem::Register(AudioSource& source) {
  // A source listed twice would be advanced twice per frame and its clip would run at double
  // speed.
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void AudioSystem::Unregister(AudioSource& source) { std::erase(sources_, &source); }

}  // namespace bq
