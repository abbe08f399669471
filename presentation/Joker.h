#pragma once
// Joker: the joke presenter, the reward of the rewarded ad. ShowAJoke picks a joke at random
// among those told in the player's language (the English ones when it has none), shows its text on the overlay, plays
// its recorded voice and, when the voice ends, the closing drum sting; then it calls the caller's callback with false
// and hides the overlay. CancleJoke (the overlay's cancel control) stops the voice without a sting, hides the overlay
// and calls the callback with true. One joke at a time.
//
// Threads: ShowAJoke and CancleJoke may be called from any thread; they only queue a job on the
// main-thread job queue (through the world's MainThreadDoor, taken at Awake), and everything else happens in that job,
// on the main thread, from the next drain on. The voice and the sting play in the mixer's Sounds group, so the sounds
// switch and the sounds volume govern them (SoundManager::ApplyMixerVolumes); a joke lasts as long as its voice whether
// or not it is heard.
//
// One per world (the world's Joker service), not kept across scene loads. The jokes come from
// scenes/data/jokes.json (LoadJokes); the overlay from BuildOverlay.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/platform/AudioClip.h"
#include "engine/platform/Result.h"
#include "presentation/MainThread.h"
#include "presentation/SoundManager.h"

namespace bq {

class Canvas;
class Text;
class Button;
class AudioSource;
class Texture;
class Transform;
class World;

struct Joke {
  std::int32_t jokeNr = 0;
  std::string locale = "en";  // the language the joke is told in
  std::string jokeTxt;
  std::shared_ptr<Sound> jokeAudio = std::make_shared<Sound>();  // only its clip is used
};

// Called once per joke: true when the player cancelled it, false when it played to the end.
using OnJokeFinished = std::function<void(bool _userCancle)>;

class Joker : public ComponentOf<Joker> {
 public:
  static constexpr const char* CANCEL_OPERATION = "CancleJoke";

  // Set by the scene.
  Ref<Canvas> canvas;  // the overlay; enabled while a joke shows
  Ref<Text> jokeText;
  Ref<AudioSource> audioSource;
  AudioClipPtr badumz;
  std::vector<Joke> jokes;

  Joke joke;                  // the joke now shown
  OnJokeFinished onFinished;  // the callback of the joke now shown; never cleared
  RoutineHandle jokeRoutin;

  // Any thread: queues the show job.
  void ShowAJoke(OnJokeFinished _onFinished);
  // Any thread: queues the cancel job.
  void CancleJoke();
  // Main thread: the overlay is up.
  bool IsShowing() const;

  void Awake() override;
  void Dump(nlohmann::json& out) const override;

  // Reads a jokes file: a JSON array of {"jokeNr", "locale", "jokeTxt", "voice"} with the voice's
  // path relative to the file's folder; a joke without "locale" is told in English. A malformed file is an error; a
  // voice that cannot be loaded is an [error] line and that joke is left out.
  static Result<std::vector<Joke>> LoadJokes(const std::filesystem::path& jokesFile);

  // The overlay's look; unset textures draw the toolkit's flat shapes.
  struct OverlayLook {
    std::shared_ptr<Texture> panel;
    int panelBorder = 0;  // nine-slice border of the panel texture, in texture pixels
    float spriteScale = 0.5f;
    std::shared_ptr<Texture> closeIcon;
    int sortingOrder = 500;  // above the game's screens
  };
  struct Overlay {
    GameObject* root = nullptr;
    Canvas* canvas = nullptr;
    Text* jokeText = nullptr;
    Button* cancelButton = nullptr;
  };
  // Builds the overlay under `canvasParent` (the scene's root when null): a canvas, hidden, with a
  // dimmed backdrop, a panel with the joke's text and a cancel button bound to `joker`'s
  // "CancleJoke"; sets joker.canvas and joker.jokeText.
  static Overlay BuildOverlay(World& world, Transform* canvasParent, Joker& joker, const OverlayLook& look);
  static Overlay BuildOverlay(World& world, Transform* canvasParent, Joker& joker) {
    return BuildOverlay(world, canvasParent, joker, OverlayLook{});
  }

 private:
  MainThreadDoor mainThread_;  // the world's, from Awake
  std::vector<const Joke*> JokesInThePlayersLanguage() const;
  void RunShowJob(OnJokeFinished callback);
  void RunCancelJob();
  Routine Joking();
  void SetCanvasEnabled(bool enabled);
};

}  // namespace bq
