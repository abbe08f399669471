#pragma once
// SoundManager: the background music and the short effects, with the two stored switches
// ("MusicPreference", "SfxPreference"; a missing key reads as on). At most seven copies of one
// effect sound at once, each extra copy quieter. Asked to play the piece that is already looping,
// the music goes on where it is. Kept across scene loads; found as the world's SoundManager. It hears the
// match's events (MatchEvents) for the sounds of play. SoundSettings shows the switches as the
// settings screen's toggles and the two stored volumes ("MusicVolume", "SfxVolume", 0..100, a
// missing key reads as 100) as its sliders.
//
// The mixer: the music plays in the Music group, the effects and the spoken jokes in the Sounds
// group; each group's volume is its stored volume, or 0 while its switch is off, whatever the
// slider says (ApplyMixerVolumes, at start and at every change on the settings screen).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MatchEvents.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace bq {

class AudioClip;
class AudioSource;
class Toggle;
class Slider;
class World;

enum class PlayingState : std::int32_t { Playing = 0, Paused = 1, Stopped = 2 };
const char* ToString(PlayingState state);

// One sound, shared by reference: its clip and how many copies of it are playing now.
struct Sound {
  std::shared_ptr<AudioClip> clip;
  std::int32_t simultaneousPlayCount = 0;
};

class SoundManager : public ComponentOf<SoundManager>, public MatchListener {
 public:
  static constexpr const char* SFX_PREF_KEY = "SfxPreference";
  static constexpr int SFX_ON = 1;
  static constexpr int SFX_OFF = 0;
  static constexpr const char* MUSIC_PREF_KEY = "MusicPreference";
  static constexpr int MUSIC_ON = 1;
  static constexpr int MUSIC_OFF = 0;
  static constexpr const char* MUSIC_VOLUME_KEY = "MusicVolume";
  static constexpr const char* SFX_VOLUME_KEY = "SfxVolume";
  static constexpr int FULL_VOLUME = 100;
  // At most this many copies of one sound play at once.
  static constexpr int MAX_SIMULTANEOUS_COPIES = 7;

  std::shared_ptr<Sound> background = std::make_shared<Sound>();
  std::shared_ptr<Sound> coinCling = std::make_shared<Sound>();
  std::shared_ptr<Sound> whoosh = std::make_shared<Sound>();
  std::shared_ptr<Sound> descendLoose = std::make_shared<Sound>();
  std::shared_ptr<Sound> tadaWinner = std::make_shared<Sound>();
  std::shared_ptr<Sound> blinkFlutter = std::make_shared<Sound>();
  std::shared_ptr<Sound> hitImpactRisePitch = std::make_shared<Sound>();
  // Index 0 plays the effects, index 1 the music.
  std::vector<Ref<AudioSource>> audioSources;
  PlayingState musicState = PlayingState::Stopped;

  bool IsMusicOff() const;
  bool IsSFXoff() const;
  // The stored volumes, 0..100.
  static int MusicVolume(World& world);
  static int SfxVolume(World& world);
  // Sets the mixer's groups from the stored switches and volumes.
  static void ApplyMixerVolumes(World& world);
  void PlaySFX(const std::shared_ptr<Sound>& sound, bool autoScaleVolume, float maxVolumeScale);
  void PlayBackgroundMusic(const std::shared_ptr<Sound>& music, bool loop);
  void PauseBackgroundMusic();
  void ResumeBackgroundMusic();
  void StopBackgroundMusic();

  // Match events.
  void OnHomeStarted() override;
  void OnGameStarted() override { ResumeBackgroundMusic(); }
  void OnPieceAppeared(GameObject& piece) override;
  void OnPiecePlaced(GameMode mode, PlayerState player) override;
  void OnScoresChanged(GameMode mode, PlayerState scorer, std::int32_t player1Score,
                       std::int32_t player2Score) override;
  void OnGameLost(GameMode mode, PlayerState loser, std::int32_t player1Score, std::int32_t player2Score) override;
  void OnWentHome(GameMode /*mode*/) override { ResumeBackgroundMusic(); }
  // A pause holds the music that plays; the resume brings back only music the pause held.
  void OnMatchPaused() override;
  void OnMatchResumed() override;
  void OnPausedMatchLeft() override { musicHeldByPause_ = false; }

  void Awake() override;
  void Dump(nlohmann::json& out) const override;

 private:
  Routine CRPlaySFX(std::shared_ptr<Sound> sound, bool autoScaleVolume, float maxVolumeScale);
  AudioSource* EffectsSource() const;
  AudioSource* MusicSource() const;

  bool musicHeldByPause_ = false;
};

class SoundSettings : public ComponentOf<SoundSettings> {
 public:
  Ref<Toggle> backgroundMusic;
  Ref<Toggle> sfx;
  Ref<Slider> musicVolume;
  Ref<Slider> sfxVolume;

  void ToggleMusic();
  void ToggleSFX();
  void OnBackgroundMusicValueChanged() { ToggleMusic(); }
  void OnSFXValueChanged() { ToggleSFX(); }
  // Stores a slider's new volume and applies it.
  void SetMusicVolume(int volume);
  void SetSfxVolume(int volume);

  void Awake() override;
  void Start() override;
};

}  // namespace bq
