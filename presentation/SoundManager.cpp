/*
 * Turns match events into sounds and keeps the stored switches, the mixer groups and the music's
 * state in step. An effect runs as a coroutine that counts its copies in the shared Sound, while
 * the music goes through one source and is tracked in musicState. That state decides whether a
 * pause, a resume or a fresh start takes effect. The settings side writes the store first and then
 * has ApplyMixerVolumes read it back, so the store is the common ground of both components.
 */
#include "presentation/SoundManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/AudioSystem.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace bq {

const char* ToString(PlayingState state) {
  switch (state) {
    case PlayingState::Playing: return "Playing";
    case PlayingState::Paused: return "Paused";
    case PlayingState::Stopped: return "Stopped";
  }
  // Reached only by a number that is none of the enum's values.
  return "?";
}

// An instance whose claim fails returns before it subscribes, so it does not play the match's
// sounds a second time.
void SoundManager::Awake() {
  if (!ClaimSingleInstance(*this)) return;
  world().DontDestroyOnLoad(gameObject());
  // The order in which GetComponents yields the sources decides their roles: first the effects,
  // second the music.
  audioSources.clear();
  for (AudioSource* source : gameObject().GetComponents<AudioSource>()) audioSources.emplace_back(source);
  MatchEvents::Of(world()).Subscribe(Ref<MatchListener>(this));
  if (AudioSource* music = MusicSource()) music->SetGroup(AudioGroup::Music);
  ApplyMixerVolumes(world());
}

namespace {

// The clamp covers values stored out of range: 250 reads as 100 and -5 as 0.
int StoredVolume(World& world, const char* key) {
  return std::clamp(world.Get<Settings>().GetInt(key, SoundManager::FULL_VOLUME), 0, SoundManager::FULL_VOLUME);
}

}  // namespace

int SoundManager::MusicVolume(World& world) { return StoredVolume(world, MUSIC_VOLUME_KEY); }
int SoundManager::SfxVolume(World& world) { return StoredVolume(world, SFX_VOLUME_KEY); }

void SoundManager::ApplyMixerVolumes(World& world) {
  AudioSystem* audio = world.TryGet<AudioSystem>();
  if (audio == nullptr) return;
  Settings& settings = world.Get<Settings>();
  bool musicOn = settings.GetInt(MUSIC_PREF_KEY, MUSIC_ON) != MUSIC_OFF;
  bool sfxOn = settings.GetInt(SFX_PREF_KEY, SFX_ON) != SFX_OFF;
  audio->SetGroupVolume(AudioGroup::Music, musicOn ? MusicVolume(world) / static_cast<float>(FULL_VOLUME) : 0.0f);
  audio->SetGroupVolume(AudioGroup::Sounds, sfxOn ? SfxVolume(world) / static_cast<float>(FULL_VOLUME) : 0.0f);
}

void SoundManager::OnPieceAppeared(GameObject& /*piece*/) { PlaySFX(whoosh, true, 1.0f); }

void SoundManager::OnMatchPaused() {
  // Sampled before the pause call below changes musicState; read afterwards, it would be false
  // every time.
  musicHeldByPause_ = musicState == PlayingState::Playing;
  if (musicHeldByPause_) PauseBackgroundMusic();
}

void SoundManager::OnMatchResumed() {
  // If the switch was turned off during the pause, this call returns early and the state stays
  // Paused. ToggleMusic then resumes the music when the switch is turned on again.
  if (musicHeldByPause_) ResumeBackgroundMusic();
  musicHeldByPause_ = false;
}

void SoundManager::Dump(nlohmann::json& out) const {
  // Only the instance registered with the world reports, so a duplicate cannot overwrite the
  // entry.
  if (world().services().Is(*this)) out["musicState"] = ToString(musicState);
}

AudioSource* SoundManager::EffectsSource() const { return audioSources.size() > 0 ? audioSources[0].Get() : nullptr; }
AudioSource* SoundManager::MusicSource() const { return audioSources.size() > 1 ? audioSources[1].Get() : nullptr; }

// The switches are read from the store at every use: the settings screen writes them.
bool SoundManager::IsMusicOff() const { return world().Get<Settings>().GetInt(MUSIC_PREF_KEY, MUSIC_ON) == MUSIC_OFF; }

bool SoundManager::IsSFXoff() const { return world().Get<Settings>().GetInt(SFX_PREF_KEY, SFX_ON) == SFX_OFF; }

void SoundManager::PlaySFX(const std::shared_ptr<Sound>& sound, bool autoScaleVolume, float maxVolumeScale) {
  if (IsSFXoff() || !sound) return;
  StartCoroutine(CRPlaySFX(sound, autoScaleVolume, maxVolumeScale));
}

void SoundManager::OnHomeStarted() {
  if (!IsMusicOff()) PlayBackgroundMusic(background, true);
}

void SoundManager::OnPiecePlaced(GameMode /*mode*/, PlayerState /*player*/) { PlaySFX(hitImpactRisePitch, true, 1.0f); }

// An online match plays neither sound from here.
void SoundManager::OnScoresChanged(GameMode mode, PlayerState scorer, std::int32_t /*player1Score*/,
                                   std::int32_t /*player2Score*/) {
  // A win of the player (or of either player of two) is cheered; the computer's is mourned.
  if (scorer == PlayerState::Player1 && mode != GameMode::Online) {
    PlaySFX(tadaWinner, true, 1.0f);
  } else if (scorer == PlayerState::Player2 && mode == GameMode::TwoPlayer) {
    PlaySFX(tadaWinner, true, 1.0f);
  } else if (scorer == PlayerState::Player2 && mode == GameMode::OnePlayer) {
    PlaySFX(descendLoose, true, 1.0f);
  }
}

void SoundManager::OnGameLost(GameMode /*mode*/, PlayerState /*loser*/, std::int32_t /*player1Score*/,
                              std::int32_t /*player2Score*/) {
  // The music is paused, not stopped, so that OnGameStarted or OnWentHome can resume it where it
  // was.
  PauseBackgroundMusic();
}

// The pointer is taken by value, so the coroutine keeps the Sound alive until it has lowered the
// count again.
Routine SoundManager::CRPlaySFX(std::shared_ptr<Sound> sound, bool autoScaleVolume, float maxVolumeScale) {
  int playing = sound->simultaneousPlayCount;
  // With six copies counted a seventh still starts; with seven the request is dropped.
  if (playing > MAX_SIMULTANEOUS_COPIES - 1) co_return;
  sound->simultaneousPlayCount = playing + 1;
  float volumeScale = maxVolumeScale;
  // With a maximum of 1.0 the first copy plays at 1, the second at 1/2 and the seventh at 1/7.
  // Copies already started keep the volume they were given.
  if (playing >= 0 && autoScaleVolume) volumeScale = maxVolumeScale / static_cast<float>(playing + 1);
  // A clip of two seconds holds its place in the count for 1.4 seconds. Without a clip the length
  // is 0, nothing is played and the count still rises and falls.
  float length = sound->clip ? sound->clip->length() : 0.0f;
  if (AudioSource* effects = EffectsSource(); effects && sound->clip) effects->PlayOneShot(sound->clip, volumeScale);
  // A copy counts as playing for 70 % of its length.
  co_await WaitForSeconds{length * 0.7};
  // Balances the increment above. A return added between the two would leave the count too high,
  // and seven of those would silence the sound for good.
  --sound->simultaneousPlayCount;
}

void SoundManager::PlayBackgroundMusic(const std::shared_ptr<Sound>& music, bool loop) {
  // With the switch off musicState is left as it was. If that is Stopped, ToggleMusic knows it has
  // to start the piece, not resume it.
  if (IsMusicOff() || !music) return;
  AudioSource* source = MusicSource();
  if (!source) {
    Log::Error("sound: the sound object has no music source");
    return;
  }
  // Asked again for the piece already looping (the home scene starting up once more after a
  // lobby or an online match): it goes on. Starting it over would cut in mid-bar with the
  // piece's loud opening.
  bool alreadyLooping = musicState == PlayingState::Playing && loop && source->isPlaying() && source->loop() &&
                        source->clip() == music->clip;
  // musicState alone is not enough: a source that has fallen silent, does not loop or holds
  // another clip is started afresh.
  if (alreadyLooping) return;
  source->SetClip(music->clip);
  source->SetLoop(loop);
  source->Play();
  musicState = PlayingState::Playing;
}

void SoundManager::PauseBackgroundMusic() {
  // Acts only on playing music. Otherwise Stopped could turn into Paused, and a later resume would
  // unpause a source that was never started.
  if (musicState != PlayingState::Playing) return;
  if (AudioSource* source = MusicSource()) source->Pause();
  musicState = PlayingState::Paused;
}

void SoundManager::ResumeBackgroundMusic() {
  // Stopped music is not started here, so the match events may call this at any time.
  if (IsMusicOff() || musicState != PlayingState::Paused) return;
  if (AudioSource* source = MusicSource()) source->UnPause();
  musicState = PlayingState::Playing;
}

void SoundManager::StopBackgroundMusic() {
  if (IsMusicOff()) return;
  if (AudioSource* source = MusicSource()) source->Stop();
  musicState = PlayingState::Stopped;
}

void SoundSettings::Awake() {
  RegisterOperation("ToggleMusic", [this] { ToggleMusic(); });
  RegisterOperation("ToggleSFX", [this] { ToggleSFX(); });
  RegisterOperation("OnBackgroundMusicValueChanged", [this] { OnBackgroundMusicValueChanged(); });
  RegisterOperation("OnSFXValueChanged", [this] { OnSFXValueChanged(); });
}

void SoundSettings::Start() {
  Settings& settings = world().Get<Settings>();
  bool musicOn = settings.GetInt(SoundManager::MUSIC_PREF_KEY, SoundManager::MUSIC_ON) != SoundManager::MUSIC_OFF;
  bool sfxOn = settings.GetInt(SoundManager::SFX_PREF_KEY, SoundManager::SFX_ON) != SoundManager::SFX_OFF;
  // Set first, connect after: setting the initial state must not flip the switches.
  if (Toggle* toggle = backgroundMusic.Get()) {
    // The listener ignores the value it is handed and flips the stored switch. The control must
    // therefore start equal to the store, or the two would stay opposite.
    toggle->SetIsOnWithoutNotify(musicOn);
    toggle->AddValueChangedListener([this](bool) { ToggleMusic(); });
  }
  if (Toggle* toggle = sfx.Get()) {
    toggle->SetIsOnWithoutNotify(sfxOn);
    toggle->AddValueChangedListener([this](bool) { ToggleSFX(); });
  }
  if (Slider* slider = musicVolume.Get()) {
    slider->SetValueWithoutNotify(SoundManager::MusicVolume(world()));
    slider->AddValueChangedListener([this](int volume) { SetMusicVolume(volume); });
  }
  if (Slider* slider = sfxVolume.Get()) {
    slider->SetValueWithoutNotify(SoundManager::SfxVolume(world()));
    slider->AddValueChangedListener([this](int volume) { SetSfxVolume(volume); });
  }
}

void SoundSettings::SetMusicVolume(int volume) {
  world().Get<Settings>().SetInt(SoundManager::MUSIC_VOLUME_KEY, std::clamp(volume, 0, SoundManager::FULL_VOLUME));
  SoundManager::ApplyMixerVolumes(world());
}

void SoundSettings::SetSfxVolume(int volume) {
  world().Get<Settings>().SetInt(SoundManager::SFX_VOLUME_KEY, std::clamp(volume, 0, SoundManager::FULL_VOLUME));
  SoundManager::ApplyMixerVolumes(world());
}

void SoundSettings::ToggleMusic() {
  Settings& settings = world().Get<Settings>();
  SoundManager* sound = world().TryGet<SoundManager>();
  bool musicOff = settings.GetInt(SoundManager::MUSIC_PREF_KEY, SoundManager::MUSIC_ON) == SoundManager::MUSIC_OFF;
  if (musicOff) {
    // Stored before the calls below, because resuming and playing both return early while the
    // store says off.
    settings.SetInt(SoundManager::MUSIC_PREF_KEY, SoundManager::MUSIC_ON);
    if (!sound) return;
    if (sound->musicState == PlayingState::Paused) sound->ResumeBackgroundMusic();
    // After a successful resume the state is Playing, so this test fails and the piece is not
    // started over.
    if (sound->musicState == PlayingState::Stopped) sound->PlayBackgroundMusic(sound->background, true);
  } else {
    settings.SetInt(SoundManager::MUSIC_PREF_KEY, SoundManager::MUSIC_OFF);
    if (sound && sound->musicState == PlayingState::Playing) sound->PauseBackgroundMusic();
  }
  SoundManager::ApplyMixerVolumes(world());
}

// Effects already sounding are muted through their group's volume, and PlaySFX refuses new ones
// while the switch is off.
void SoundSettings::ToggleSFX() {
  Settings& settings = world().Get<Settings>();
  bool sfxOff = settings.GetInt(SoundManager::SFX_PREF_KEY, SoundManager::SFX_ON) == SoundManager::SFX_OFF;
  settings.SetInt(SoundManager::SFX_PREF_KEY, sfxOff ? SoundManager::SFX_ON : SoundManager::SFX_OFF);
  SoundManager::ApplyMixerVolumes(world());
}

}  // namespace bq
