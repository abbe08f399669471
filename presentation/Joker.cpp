/*
 * Tells a random joke over an overlay: text, spoken clip, closing sound, then a callback that gets
 * false when the joke has ended and true when it was cancelled. ShowAJoke and CancleJoke only post
 * work to the main thread, where RunShowJob picks the joke and starts the Joking routine, and
 * RunCancelJob stops it. Both ways share onFinished, jokeRoutin and the canvas, whose enabled
 * state is what IsShowing reports. LoadJokes and BuildOverlay prepare the jokes and the objects a
 * Joker works with.
 */
#include "presentation/Joker.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "presentation/MainThread.h"

namespace bq {

void Joker::Awake() {
  // Fetched before the claim, so an instance that fails the claim and returns early still has a
  // door to post through.
  mainThread_ = MainThread::DoorOf(world());
  if (!ClaimSingleInstance(*this)) return;
  RegisterOperation(CANCEL_OPERATION, [this] { CancleJoke(); });
}

void Joker::ShowAJoke(OnJokeFinished _onFinished) {
  // Holds a Ref rather than a plain pointer: if the joker is gone when the job runs, the job does
  // nothing and the callback is dropped uncalled.
  mainThread_.Post([self = Ref<Joker>(this), callback = std::move(_onFinished)]() mutable {
    if (Joker* joker = self.Get()) joker->RunShowJob(std::move(callback));
  });
}

void Joker::CancleJoke() {
  mainThread_.Post([self = Ref<Joker>(this)] {
    if (Joker* joker = self.Get()) joker->RunCancelJob();
  });
}

void Joker::RunShowJob(OnJokeFinished callback) {
  onFinished = std::move(callback);
  SetCanvasEnabled(true);
  if (jokes.empty()) {
    // The scene always brings jokes. Without any, the joke ends at once, so that the caller's
    // callback still runs and the game does not wait behind an empty overlay.
    Log::Error("joker: there are no jokes to show");
    if (onFinished) onFinished(false);
    SetCanvasEnabled(false);
    return;
  }
  // jokes is not empty here, so told has at least one entry to draw from. Its pointers lead into
  // jokes, while the joke member is a copy that does not depend on them.
  const std::vector<const Joke*> told = JokesInThePlayersLanguage();
  int index = world().random.Range(0, static_cast<int>(told.size()));
  joke = *told[static_cast<std::size_t>(index)];
  if (Text* label = jokeText.Get()) label->SetText(joke.jokeTxt);
  if (AudioSource* source = audioSource.Get()) source->SetClip(joke.jokeAudio ? joke.jokeAudio->clip : nullptr);
  jokeRoutin = StartCoroutine(Joking());
}

std::vector<const Joke*> Joker::JokesInThePlayersLanguage() const {
  const Localization* localization = world().TryGet<Localization>();
  std::string language = localization ? localization->SelectedLocale() : std::string(Localization::DEFAULT_LOCALE);
  std::vector<const Joke*> told;
  // The first language with a joke wins and the two are not mixed: with two jokes in the selected
  // locale only those two can come up, with none the default locale's are taken.
  for (const std::string& code : {language, std::string(Localization::DEFAULT_LOCALE)}) {
    for (const Joke& candidate : jokes) {
      if (candidate.locale == code) told.push_back(&candidate);
    }
    if (!told.empty()) return told;
  }
  // Jokes in none of the two: any of them rather than none.
  for (const Joke& candidate : jokes) told.push_back(&candidate);
  return told;
}

// Without a source the loop ends at once and the joke is reported as finished on the first run.
// The Ref is looked up again after each wait, since the source may have gone between frames.
Routine Joker::Joking() {
  AudioSource* source = audioSource.Get();
  if (source) source->Play();
  while (audioSource && audioSource->isPlaying()) co_await NextFrame{};
  if (AudioSource* sting = audioSource.Get(); sting && badumz) sting->PlayOneShot(badumz);
  if (onFinished) onFinished(false);
  SetCanvasEnabled(false);
}

void Joker::RunCancelJob() {
  // A routine left running would take the silenced source for the end of the clip, then play the
  // sting and report false after the true below.
  if (jokeRoutin.IsValid()) StopCoroutine(jokeRoutin);
  if (AudioSource* source = audioSource.Get(); source && source->isPlaying()) source->Stop();
  SetCanvasEnabled(false);
  if (onFinished) onFinished(true);
}

bool Joker::IsShowing() const {
  Canvas* overlay = canvas.Get();
  return overlay && overlay->enabled();
}

void Joker::SetCanvasEnabled(bool enabled) {
  if (Canvas* overlay = canvas.Get()) overlay->SetEnabled(enabled);
}

void Joker::Dump(nlohmann::json& out) const {
  if (!world().services().Is(*this)) return;
  out["jokeShowing"] = IsShowing();
  // joke keeps the last one told after the overlay closes, so its number is written only while it
  // shows.
  if (IsShowing()) out["jokeNr"] = joke.jokeNr;
}

// One malformed entry fails the whole file, while a voice clip that does not load costs just its
// own joke. Three entries with one bad clip give two jokes, and a file whose clips all fail gives
// an empty list, not an error.
Result<std::vector<Joke>> Joker::LoadJokes(const std::filesystem::path& jokesFile) {
  auto text = ReadWholeFile(jokesFile);
  if (!text) return Error{text.ErrorMessage()};
  // With exceptions off, text that does not parse becomes a discarded value, which is no array, so
  // the next check catches both cases.
  auto parsed = nlohmann::json::parse(text.Value(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return Error{jokesFile.string() + ": not a JSON array of jokes"};
  std::vector<Joke> loaded;
  for (std::size_t index = 0; index < parsed.size(); ++index) {
    const auto& entry = parsed[index];
    // is_object comes first because value() throws on anything else; a missing key yields null,
    // which is not a string.
    if (!entry.is_object() || !entry.value("jokeTxt", nlohmann::json()).is_string() ||
        !entry.value("voice", nlohmann::json()).is_string()) {
      return Error{jokesFile.string() + ": joke " + std::to_string(index) + " lacks jokeTxt or voice"};
    }
    Joke joke;
    if (auto number = entry.find("jokeNr"); number != entry.end() && number->is_number_integer()) {
      joke.jokeNr = number->get<std::int32_t>();
    }
    if (auto locale = entry.find("locale"); locale != entry.end() && locale->is_string()) {
      joke.locale = locale->get<std::string>();
    }
    joke.jokeTxt = entry["jokeTxt"].get<std::string>();
    auto clip = AudioClip::Load(jokesFile.parent_path() / entry["voice"].get<std::string>());
    if (!clip) {
      Log::ErrorF("joker: joke {} is left out: {}", joke.jokeNr, clip.ErrorMessage());
      continue;
    }
    joke.jokeAudio->clip = std::move(clip.Value());
    loaded.push_back(std::move(joke));
  }
  return loaded;
}

namespace {

GameObject& UiChild(World& world, Transform& parent, const char* name) {
  GameObject& child = world.CreateObject(name, &parent);
  child.AddComponent<RectTransform>();
  return child;
}

}  // namespace

// Makes the canvas, backdrop, panel, label and cancel button, and sets the joker's canvas and
// jokeText; its jokes and sounds are left to the caller. The pointers returned are for access
// only, as the world creates the objects.
Joker::Overlay Joker::BuildOverlay(World& world, Transform* canvasParent, Joker& joker, const OverlayLook& look) {
  Overlay overlay;
  GameObject& root = world.CreateObject("JokeCanvas", canvasParent);
  root.AddComponent<RectTransform>().Stretch();
  Canvas& canvas = root.AddComponent<Canvas>();
  canvas.sortingOrder = look.sortingOrder;

  // The backdrop takes the pointer, so nothing under the joke reacts while it shows.
  GameObject& backdrop = UiChild(world, root.transform(), "JokeBackdrop");
  backdrop.GetComponent<RectTransform>()->Stretch();
  backdrop.AddComponent<UiImage>().color = Color::Rgb(38, 38, 58, 179);

  GameObject& panel = UiChild(world, root.transform(), "JokePanel");
  panel.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {460, 420}, {0, 40});
  UiImage& panelImage = panel.AddComponent<UiImage>();
  if (look.panel) {
    panelImage.sprite = look.panel;
    panelImage.border = {look.panelBorder, look.panelBorder, look.panelBorder, look.panelBorder};
    panelImage.spriteScale = look.spriteScale;
  } else {
    panelImage.color = Color::Rgb(255, 246, 227);
    panelImage.cornerRadius = 24;
    panelImage.outlineWidth = 3;
    panelImage.outlineColor = Color::Rgb(38, 38, 58);
    panelImage.lipHeight = 8;
  }

  GameObject& label = UiChild(world, panel.transform(), "JokeText");
  label.GetComponent<RectTransform>()->Stretch(36, 36, 70, 40);
  Text& text = label.AddComponent<Text>();
  text.color = Color::Rgb(38, 38, 58);
  text.look.fontSize = 30;
  text.look.bold = true;
  text.look.autoSize = true;
  text.look.fontSizeMin = 16;

  GameObject& cancel = UiChild(world, panel.transform(), "JokeCancel");
  cancel.GetComponent<RectTransform>()->Place({1, 1}, {64, 64}, {-8, -8});
  UiImage& cancelImage = cancel.AddComponent<UiImage>();
  if (look.closeIcon) {
    cancelImage.sprite = look.closeIcon;
    cancelImage.preserveAspect = true;
    cancelImage.spriteScale = look.spriteScale;
  } else {
    cancelImage.color = Color::Rgb(242, 140, 56);
    cancelImage.cornerRadius = 32;
    cancelImage.lipHeight = 5;
    GameObject& cross = UiChild(world, cancel.transform(), "JokeCancelLabel");
    cross.GetComponent<RectTransform>()->Stretch();
    Text& crossText = cross.AddComponent<Text>("\u2715");
    crossText.look.fontSize = 30;
    crossText.look.bold = true;
    crossText.color = Color::White();
  }
  Button& button = cancel.AddComponent<Button>();
  button.BindClick(Ref<Component>(&joker), CANCEL_OPERATION);
  button.backsOut = true;

  canvas.SetEnabled(false);
  joker.canvas = Ref<Canvas>(&canvas);
  joker.jokeText = Ref<Text>(&text);
  overlay.root = &root;
  overlay.canvas = &canvas;
  overlay.jokeText = &text;
  overlay.cancelButton = &button;
  return overlay;
}

}  // namespace bq
