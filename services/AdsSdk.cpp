// The ads layer: a thread that runs timed tasks on the game's unscaled clock, the banner strip and
// the rewarded "video" overlay.
#include "services/AdsSdk.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextSprite.h"
#include "engine/ui/UiImage.h"
#include "presentation/GameTexts.h"
#include "services/BuildSettings.h"

namespace bq::ads {
namespace {

// The ad network's public test units; the layer labels their creatives "Test Ad".
constexpr std::string_view TEST_PUBLISHER = "ca-app-pub-3940256099942544/";

// The prefix ends with the slash, so the whole publisher number has to match; the unit number
// after it does not matter.
bool IsTestUnit(const std::string& unitId) { return unitId.starts_with(TEST_PUBLISHER); }

}  // namespace

// Each field's own initial value is passed as the fallback, so a key that is not set keeps the
// default from the header, such as 5 seconds for "ads.videoSeconds".
AdsSdkOptions AdsSdkOptions::FromBuildSettings(const BuildSettings& build) {
  AdsSdkOptions options;
  options.initDelaySeconds = build.GetDouble("ads.initDelay", options.initDelaySeconds);
  options.bannerLoadDelaySeconds = build.GetDouble("ads.bannerLoadDelay", options.bannerLoadDelaySeconds);
  options.rewardedLoadDelaySeconds = build.GetDouble("ads.rewardedLoadDelay", options.rewardedLoadDelaySeconds);
  options.videoSeconds = build.GetDouble("ads.videoSeconds", options.videoSeconds);
  options.neverInitialize = build.GetBool("ads.neverInit", options.neverInitialize);
  options.failLoad = build.GetBool("ads.failLoad", options.failLoad);
  options.failShow = build.GetBool("ads.failShow", options.failShow);
  options.lockstep = build.GetBool("ads.lockstep", options.lockstep);
  return options;
}

// ---- the layer's thread ----------------------------------------------------------------------

// The thread, its clock and its timed tasks. Shared with the ads, which hold it weakly.
struct SdkCore {
  struct Task {
    double due = 0;
    std::uint64_t serial = 0;
    std::function<void()> run;
  };
  struct Later {
    // std::priority_queue keeps the greatest element on top, so the comparison is reversed to
    // bring up the earliest task. Equal due times go by serial: of two tasks due at 3.0 with
    // serials 4 and 5, number 4 runs first, which keeps events in the order they were scheduled.
    bool operator()(const Task& a, const Task& b) const { return a.due != b.due ? a.due > b.due : a.serial > b.serial; }
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::priority_queue<Task, std::vector<Task>, Later> tasks;
  std::uint64_t nextSerial = 1;
  double clock = 0;  // the game's unscaled seconds, as the main thread last reported them
  // True while a popped task is executing. Such a task is no longer in the queue, so without this
  // flag a waiting main thread would take the layer for idle too early.
  bool running = false;
  bool stopping = false;
  std::thread worker;
  std::thread::id mainThread;
  bool lockstep = true;
  AdsSdk* sdk = nullptr;  // main thread only; cleared when the layer goes

  void Start() {
    worker = std::thread([this] { Run(); });
  }

  // The flag is set under the mutex so that the worker cannot miss it between testing its
  // condition and going to sleep. A task already running is finished first, while tasks still
  // queued are dropped. A handler that waits for the main thread at this point would block the
  // join.
  void Stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }

  // Runs `run` on the layer's thread once the clock has advanced `delay` seconds from now. From
  // the main thread in lock-step, waits until everything due now has run.
  void Schedule(double delay, std::function<void()> run) {
    {
      std::lock_guard lock(mutex);
      // With the clock at 10 and a delay of 1.5 the task is due at 11.5; a negative delay counts
      // as 0. The caller must not hold this mutex, nor any lock the task needs, since the call may
      // wait for the task below.
      tasks.push(Task{clock + std::max(0.0, delay), nextSerial++, std::move(run)});
    }
    wake.notify_all();
    // The layer's own thread must not wait here: `running` stays true until its current task
    // returns, so it would be waiting for itself until the time limit.
    if (lockstep && std::this_thread::get_id() == mainThread) WaitUntilCaughtUp();
  }

  // The worker sleeps without a timeout, so a task with a delay becomes due only when this moves
  // the clock on and wakes it.
  void SetClock(double now) {
    {
      std::lock_guard lock(mutex);
      clock = now;
    }
    wake.notify_all();
  }

  // Reads the queue and the clock without locking; the caller must hold `mutex`, as the wait
  // conditions and Run do.
  bool HasDueTask() const { return !tasks.empty() && tasks.top().due <= clock; }

  void WaitUntilCaughtUp() {
    std::unique_lock lock(mutex);
    // Bounded, so that a handler stuck on the layer's thread cannot freeze the game.
    if (!idle.wait_for(lock, std::chrono::seconds(2), [this] { return stopping || (!running && !HasDueTask()); })) {
      Log::Error("ads: the ads layer's thread did not catch up within 2 s");
    }
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || HasDueTask(); });
      if (stopping) break;
      // top() gives a const reference, so the task is copied before pop destroys the original.
      Task task = tasks.top();
      tasks.pop();
      running = true;
      // Tasks run unlocked because a handler may schedule further work, which takes this same
      // mutex, and because the main thread must be able to move the clock meanwhile.
      lock.unlock();
      task.run();
      task.run = nullptr;  // whatever the task held goes here, on this thread, outside the lock
      lock.lock();
      running = false;
      // The main thread is woken only when the last due task is done, including tasks that a
      // handler added with no delay.
      if (!HasDueTask()) idle.notify_all();
    }
    running = false;
    idle.notify_all();
  }
};

// ---- banners -----------------------------------------------------------------------------------

struct BannerView::State {
  std::weak_ptr<SdkCore> core;
  std::string adUnitId;
  AdSize size = AdSize::SmartBanner;
  AdPosition position = AdPosition::Bottom;
  std::atomic<bool> loaded{false};
  std::atomic<bool> loading{false};
};

// What the banner drawer draws; main thread only. Shared with the drawer so that it stays valid
// whichever of Graphics and the layer goes first.
struct BannerDrawList {
  const World* world = nullptr;  // for the texts in the player's language; the world outlives its drawers
  std::vector<std::weak_ptr<BannerView::State>> banners;
  bool hidden = false;  // a full-screen ad covers everything
  TextSprite label;
  TextSprite tag;

  std::string Localized(const char* key) const { return world ? GameText(*world, key) : std::string(key); }

  void Draw(Painter& painter, float screenWidth, float screenHeight) {
    if (hidden) return;
    std::erase_if(banners, [](const auto& banner) { return banner.expired(); });
    for (const auto& weak : banners) {
      auto banner = weak.lock();
      if (!banner || !banner->loaded.load(std::memory_order_acquire)) continue;
      // The bottom strip starts at y = 0, so y grows upwards; on a 960-pixel screen a top banner
      // starts at 960 - 80 = 880.
      float y = banner->position == AdPosition::Bottom ? 0 : screenHeight - BANNER_HEIGHT_PIXELS;
      Rect strip{0, y, screenWidth, BANNER_HEIGHT_PIXELS};
      painter.FillRect(strip, Color::Rgb(38, 38, 58));
      // An accent line along the strip's upper edge, covering its top 3 pixels.
      painter.FillRect({0, y + BANNER_HEIGHT_PIXELS - 3, screenWidth, 3}, Color::Rgb(242, 140, 56));
      // The badge takes the longest word of the five languages ("Anuncio") at its size.
      Rect badge{12, y + BANNER_HEIGHT_PIXELS * 0.5f - 14, 74, 28};
      painter.FillRoundedRect(badge, 6, Color::Rgb(255, 209, 102));
      TextLook badgeLook;
      badgeLook.fontSize = 16;
      badgeLook.bold = true;
      badgeLook.wordWrap = false;
      badgeLook.autoSize = true;
      badgeLook.fontSizeMin = 10;
      tag.Draw(painter, Localized("AD_BADGE"), badgeLook, badge, 1, painter.PixelScale(), Color::Rgb(38, 38, 58));
      TextLook look;
      look.fontSize = 22;
      look.bold = true;
      look.alignment = TextAnchor::MiddleLeft;
      look.wordWrap = false;
      look.autoSize = true;
      std::string text = Localized(IsTestUnit(banner->adUnitId) ? "AD_BANNER_TEST" : "AD_BANNER_HOUSE");
      // The badge ends at 12 + 74 = 86, so the text starts 12 pixels after it. On a 540-pixel
      // screen its width is 430, ending at 528 and leaving the same 12 pixels on the right.
      label.Draw(painter, text, look, {98, y, screenWidth - 110, BANNER_HEIGHT_PIXELS}, 1, painter.PixelScale(),
                 Color::White());
    }
  }
};

BannerView::BannerView(AdsSdk& sdk, std::string adUnitId, AdSize size, AdPosition position)
    : state_(std::make_shared<State>()) {
  state_->core = sdk.Core();
  state_->adUnitId = std::move(adUnitId);
  state_->size = size;
  state_->position = position;
  // Creates the draw list on first use, so it has to come before the list is read on the next
  // line.
  sdk.EnsureBannerDrawer();
  if (auto list = sdk.bannerList_) list->banners.push_back(state_);
}

BannerView::~BannerView() = default;

void BannerView::LoadAd(const AdRequest& /*request*/) {
  auto core = state_->core.lock();
  // The exchange tests and sets in one step, so of two calls made at once only one schedules a
  // load. The flag is cleared when the load ends, whether it succeeded or failed, so a later call
  // can try again.
  if (!core || state_->loading.exchange(true)) return;
  bool fail = false;
  double delay = 1;
  {
    std::lock_guard lock(core->mutex);
    // The layer's destructor clears `sdk` under this mutex, so the pointer stays valid while the
    // options are read. The lock ends before Schedule, which takes the same mutex.
    if (core->sdk) fail = core->sdk->options_.failLoad, delay = core->sdk->options_.bannerLoadDelaySeconds;
  }
  core->Schedule(delay, [weak = std::weak_ptr<State>(state_), fail] {
    auto state = weak.lock();
    if (!state) return;
    state->loading = false;
    if (fail) return;  // the banner's load result is not reported; a failed banner never shows
    state->loaded.store(true, std::memory_order_release);
  });
}

bool BannerView::IsLoaded() const { return state_->loaded.load(std::memory_order_acquire); }
const std::string& BannerView::AdUnitId() const { return state_->adUnitId; }
AdPosition BannerView::Position() const { return state_->position; }

// ---- rewarded ads -------------------------------------------------------------------------------

RewardedAd::RewardedAd(AdsSdk& sdk, std::string adUnitId) : core_(sdk.Core()), adUnitId_(std::move(adUnitId)) {}

RewardedAd::~RewardedAd() = default;

template <class Args>
void RewardedAd::Raise(Handlers<Args> RewardedAd::*handlers, const Args& args) {
  // The handlers are copied so that they run without the lock: a handler may call IsLoaded or
  // connect another handler, and both take this mutex. A handler connected during the event is
  // first called for the next one.
  Handlers<Args> copy;
  {
    std::lock_guard lock(mutex_);
    copy = this->*handlers;
  }
  for (auto& handler : copy) {
    if (handler) handler(args);
  }
}

void RewardedAd::LoadAd(const AdRequest& /*request*/) {
  auto core = core_.lock();
  if (!core) return;
  {
    std::lock_guard lock(mutex_);
    // A failed load may be tried again on the same object, but once an ad has been loaded or shown
    // a new RewardedAd is needed. A call made while a load is pending is ignored.
    if (phase_ != Phase::Created && phase_ != Phase::LoadFailed) return;  // one load per ad
    phase_ = Phase::Loading;
  }
  // Options are read here, on the caller's thread; the layer's options never change after start.
  bool fail = false;
  double delay = 1.5;
  {
    std::lock_guard lock(core->mutex);
    if (core->sdk) fail = core->sdk->options_.failLoad, delay = core->sdk->options_.rewardedLoadDelaySeconds;
  }
  // The ad must be owned by a shared_ptr; otherwise the weak pointer is empty and the result is
  // lost. Holding it weakly lets the owner drop the ad during the load, in which case no event is
  // raised.
  core->Schedule(delay, [weak = weak_from_this(), fail] {
    auto ad = weak.lock();
    if (!ad) return;
    {
      std::lock_guard lock(ad->mutex_);
      // The phase changes before the event is raised, so a loaded handler already sees IsLoaded()
      // return true, and a failure handler may call LoadAd again.
      ad->phase_ = fail ? Phase::LoadFailed : Phase::Loaded;
    }
    if (fail) {
      ad->Raise(&RewardedAd::failedToLoad_, AdErrorEventArgs{"No fill"});
    } else {
      ad->Raise(&RewardedAd::loaded_, EventArgs{});
    }
  });
}

bool RewardedAd::IsLoaded() const {
  std::lock_guard lock(mutex_);
  return phase_ == Phase::Loaded;
}

void RewardedAd::Show() {
  auto core = core_.lock();
  if (!core || !core->sdk) return;
  AdsSdk& sdk = *core->sdk;
  std::string failure;
  {
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::Loaded) {
      failure = "The ad is not ready to be shown";
    } else if (sdk.options_.failShow) {
      failure = "The ad could not be shown";
      // This failure uses the ad up. When another ad is in the way the phase stays Loaded instead,
      // so the same ad can be shown later.
      phase_ = Phase::Shown;
    } else if (sdk.IsShowingAd()) {
      failure = "Another ad is showing";
    } else {
      phase_ = Phase::Showing;
    }
  }
  // The queued events hold the ad strongly, so they still arrive if the owner lets go of it in the
  // meantime.
  auto self = shared_from_this();
  if (!failure.empty()) {
    core->Schedule(0, [self, failure] { self->Raise(&RewardedAd::failedToShow_, AdErrorEventArgs{failure}); });
    return;
  }
  sdk.Present(self);
  // In lock-step the opening handlers have normally run by the time Show returns. Both Schedule
  // calls in this method come after `mutex_` is released, because Raise needs it on the other
  // thread while this one waits.
  core->Schedule(0, [self] { self->Raise(&RewardedAd::opening_, EventArgs{}); });
}

#define BQ_CONNECT(Operation, Args, list)                                \
  void RewardedAd::Operation(std::function<void(const Args&)> handler) { \
    std::lock_guard lock(mutex_);                                        \
    (list).push_back(std::move(handler));                                \
  }
BQ_CONNECT(OnAdLoaded, EventArgs, loaded_)
BQ_CONNECT(OnAdFailedToLoad, AdErrorEventArgs, failedToLoad_)
BQ_CONNECT(OnAdOpening, EventArgs, opening_)
BQ_CONNECT(OnAdFailedToShow, AdErrorEventArgs, failedToShow_)
BQ_CONNECT(OnUserEarnedReward, Reward, earnedReward_)
BQ_CONNECT(OnAdClosed, EventArgs, closed_)
#undef BQ_CONNECT

// ---- the layer ---------------------------------------------------------------------------------

// The close button's operation, so that the video's close button works like any other control
// (and scripts can press it by name).
class RewardedOverlayControls : public ComponentOf<RewardedOverlayControls> {
 public:
  AdsSdk* sdk = nullptr;
  void Awake() override {
    // `sdk` is read when the button is pressed, not here, because BuildOverlay assigns it only
    // after AddComponent has returned.
    RegisterOperation(AdsSdk::CLOSE_OPERATION, [this] {
      if (sdk) sdk->CloseShownAd();
    });
  }
};

AdsSdk::AdsSdk(World& world, AdsSdkOptions options)
    : world_(world), options_(options), core_(std::make_shared<SdkCore>()) {
  // The constructing thread is recorded as the main thread, the one that waits in lock-step, so
  // the first AdsSdk::Of call for a world belongs there. All these fields are set before Start,
  // since the worker and its tasks read them.
  core_->mainThread = std::this_thread::get_id();
  core_->lockstep = options_.lockstep;
  core_->sdk = this;
  core_->clock = world.time.unscaledTime;
  core_->Start();
}

// `sdk` is cleared first so that ads stop using the layer, then the thread is joined while the
// members its tasks refer to still exist.
AdsSdk::~AdsSdk() {
  {
    std::lock_guard lock(core_->mutex);
    core_->sdk = nullptr;
  }
  core_->Stop();
  DestroyOverlay();
}

AdsSdk& AdsSdk::Of(World& world) {
  if (AdsSdk* sdk = world.TryGet<AdsSdk>()) return *sdk;
  return world.AddSystem(std::make_unique<AdsSdk>(world, AdsSdkOptions::FromBuildSettings(BuildSettings::Of(world))));
}

void AdsSdk::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  if (options_.neverInitialize) {
    Log::Info("ads: initialisation will never complete (ads.neverInit)");
    return;
  }
  core_->Schedule(options_.initDelaySeconds, [this, onComplete = std::move(onComplete)] {
    // The layer outlives its tasks: Stop joins this thread before the layer goes.
    initialized_.store(true, std::memory_order_release);
    if (onComplete) onComplete(InitializationStatus{"binquake house adapter: ready"});
  });
}

// With a 5-second video started at 20.0 and the clock at 22.4, this gives 5 - 2.4 = 2.6.
double AdsSdk::SecondsLeft() const {
  if (!showing_ || rewardRaised_) return 0;
  return std::max(0.0, options_.videoSeconds - (world_.time.unscaledTime - showStartedAt_));
}

// The clock moves first so that everything due this frame can run. The wait comes last so that it
// also covers a reward event that UpdateOverlay has just queued.
void AdsSdk::BeginFrame() {
  core_->SetClock(world_.time.unscaledTime);
  UpdateOverlay();
  if (options_.lockstep) core_->WaitUntilCaughtUp();
}

void AdsSdk::EnsureBannerDrawer() {
  if (bannerList_) return;
  bannerList_ = std::make_shared<BannerDrawList>();
  bannerList_->world = &world_;
  auto* graphics = world_.TryGet<Graphics>();
  if (!graphics) return;  // nothing to draw on (tests of logic)
  float width = static_cast<float>(graphics->ScreenWidth());
  float height = static_cast<float>(graphics->ScreenHeight());
  bannerDrawer_ = graphics->AddDrawer(
      DRAW_ORDER, [list = bannerList_, width, height](Painter& painter) { list->Draw(painter, width, height); });
}

void AdsSdk::Present(const std::shared_ptr<RewardedAd>& ad) {
  // Set before the overlay is built: BuildOverlay takes the title from this ad's unit id, and
  // UpdateOverlay does nothing without a shown ad.
  showing_ = ad;
  showStartedAt_ = world_.time.unscaledTime;
  rewardRaised_ = false;
  if (bannerList_) bannerList_->hidden = true;
  // A full-screen ad sends the game to the background, as on a phone, until it is closed.
  world_.SetApplicationPaused(true);
  BuildOverlay();
  // Fills in the countdown text and the progress bar at once, instead of leaving them empty until
  // the next frame.
  UpdateOverlay();
}

// Closing before the countdown ends forfeits the reward, because UpdateOverlay no longer sees a
// shown ad. `showing_` is emptied first, so a second press does nothing and closed handlers
// already find IsShowingAd() false.
void AdsSdk::CloseShownAd() {
  if (!showing_) return;
  auto ad = std::move(showing_);
  showing_.reset();
  DestroyOverlay();
  if (bannerList_) bannerList_->hidden = false;
  world_.SetApplicationPaused(false);
  {
    std::lock_guard lock(ad->mutex_);
    ad->phase_ = RewardedAd::Phase::Shown;
  }
  core_->Schedule(0, [ad] { ad->Raise(&RewardedAd::closed_, EventArgs{}); });
}

void AdsSdk::UpdateOverlay() {
  if (!showing_) return;
  double left = SecondsLeft();
  // The flag limits the reward to one event per showing. This comes before the overlay lookup, so
  // the reward does not depend on the overlay objects being there.
  if (!rewardRaised_ && left <= 0) {
    rewardRaised_ = true;
    core_->Schedule(0, [ad = showing_] { ad->Raise(&RewardedAd::earnedReward_, Reward{}); });
  }
  GameObject* root = overlay_.Get();
  if (!root) return;
  // The children are found by the names BuildOverlay gives them, so a name has to change in both
  // places; a child that is not found is simply skipped.
  if (Transform* countdown = root->transform().Find("Countdown")) {
    if (auto* text = countdown->gameObject().GetComponent<Text>()) {
      // Rounding up shows 2.6 seconds left as 3 and 0.2 as 1, so the countdown does not read 0
      // before the reward is earned.
      text->SetText(rewardRaised_
                        ? GameText(world_, "AD_REWARD_EARNED")
                        : GameText(world_, "AD_REWARD_COUNTDOWN", {{"seconds", static_cast<int>(std::ceil(left))}}));
    }
  }
  // The "video": a slow colour cycle behind the title.
  if (Transform* video = root->transform().Find("Video")) {
    if (auto* image = video->gameObject().GetComponent<UiImage>()) {
      double phase = world_.time.unscaledTime - showStartedAt_;
      // `wave` runs between 0 and 1, about one cycle in 3.7 seconds (2π / 1.7). Red goes from 0.18
      // to 0.68 while green falls from 0.60 to 0.35.
      float wave = static_cast<float>(0.5 + 0.5 * std::sin(phase * 1.7));
      image->color = Color{0.18f + 0.5f * wave, 0.35f + 0.25f * (1 - wave), 0.55f, 1};
    }
  }
  Transform* track = root->transform().Find("ProgressTrack");
  if (Transform* bar = track ? track->Find("Progress") : nullptr) {
    if (auto* rect = bar->gameObject().GetComponent<RectTransform>()) {
      // With 2 of 5 seconds left, `done` is 1 - 0.4 = 0.6 and the bar covers 60% of its track. A
      // video length of 0 counts as finished, which also avoids dividing by zero.
      double done = options_.videoSeconds > 0 ? 1.0 - left / options_.videoSeconds : 1.0;
      rect->anchorMax = {static_cast<float>(std::clamp(done, 0.0, 1.0)), rect->anchorMax.y};
    }
  }
}

namespace {

// Adds the RectTransform itself, which is why BuildOverlay uses that component on each child
// without a null check.
GameObject& UiChild(World& world, GameObject& parent, const char* name) {
  GameObject& child = world.CreateObject(name, &parent.transform());
  child.AddComponent<RectTransform>();
  return child;
}

}  // namespace

void AdsSdk::BuildOverlay() {
  // Removes an overlay left from an earlier showing, so that `overlay_` never loses track of one
  // that still exists.
  DestroyOverlay();
  GameObject& root = world_.CreateObject("RewardedAdOverlay");
  // The ad stays on screen across a scene change; CloseShownAd or the layer's destructor removes
  // it.
  world_.DontDestroyOnLoad(root);
  root.AddComponent<RectTransform>();
  auto& canvas = root.AddComponent<Canvas>();
  canvas.sortingOrder = OVERLAY_SORTING_ORDER;
  root.AddComponent<RewardedOverlayControls>().sdk = this;

  // A backdrop that takes every pointer, so nothing under the ad reacts.
  GameObject& backdrop = UiChild(world_, root, "Backdrop");
  backdrop.GetComponent<RectTransform>()->Stretch();
  backdrop.AddComponent<UiImage>().color = Color::Rgb(12, 12, 20);

  GameObject& video = UiChild(world_, root, "Video");
  video.GetComponent<RectTransform>()->Stretch(0, 0, 120, 160);
  video.AddComponent<UiImage>().color = Color::Rgb(47, 156, 138);

  GameObject& title = UiChild(world_, root, "Title");
  title.GetComponent<RectTransform>()->Stretch(30, 30, 300, 400);
  auto& titleText = title.AddComponent<Text>(GameText(
      world_, IsTestUnit(showing_ ? showing_->AdUnitId() : std::string()) ? "AD_REWARDED_TEST" : "AD_REWARDED_HOUSE"));
  titleText.look.fontSize = 40;
  titleText.look.bold = true;
  titleText.color = Color::White();

  GameObject& countdown = UiChild(world_, root, "Countdown");
  countdown.GetComponent<RectTransform>()->Place({0.5f, 0}, {500, 60}, {0, 80});
  auto& countdownText = countdown.AddComponent<Text>();
  countdownText.look.fontSize = 28;
  countdownText.look.wordWrap = false;
  countdownText.look.autoSize = true;
  countdownText.color = Color::White();

  GameObject& track = UiChild(world_, root, "ProgressTrack");
  track.GetComponent<RectTransform>()->Place({0.5f, 0}, {480, 10}, {0, 140});
  track.AddComponent<UiImage>().color = Color{1, 1, 1, 0.25f};
  GameObject& progress = UiChild(world_, track, "Progress");
  auto* progressRect = progress.GetComponent<RectTransform>();
  progressRect->anchorMin = {0, 0};
  // The bar starts with no width. Its size comes from the anchors alone, and UpdateOverlay widens
  // it by moving the right anchor.
  progressRect->anchorMax = {0, 1};
  progressRect->pivot = {0, 0.5f};
  progressRect->sizeDelta = {0, 0};
  progress.AddComponent<UiImage>().color = Color::Rgb(255, 209, 102);

  GameObject& close = UiChild(world_, root, "CloseButton");
  close.GetComponent<RectTransform>()->Place({1, 1}, {72, 72}, {-50, -60});
  auto& closeImage = close.AddComponent<UiImage>();
  closeImage.color = Color{1, 1, 1, 0.9f};
  // Half of the button's 72 pixels, which makes the square a circle.
  closeImage.cornerRadius = 36;
  auto& button = close.AddComponent<Button>();
  // The click reaches CloseShownAd through the operation that RewardedOverlayControls registers on
  // the root, so both sides must use the same CLOSE_OPERATION name.
  button.BindClick(Ref<Component>(root.GetComponent<RewardedOverlayControls>()), CLOSE_OPERATION);
  button.backsOut = true;
  GameObject& cross = UiChild(world_, close, "Label");
  cross.GetComponent<RectTransform>()->Stretch();
  auto& crossText = cross.AddComponent<Text>("\u2715");
  crossText.look.fontSize = 34;
  crossText.look.bold = true;
  crossText.color = Color::Rgb(38, 38, 58);

  overlay_ = root.ref();
}

// Does nothing when there is no overlay or it is already destroyed, so BuildOverlay and the
// destructor can call it without checking.
void AdsSdk::DestroyOverlay() {
  if (GameObject* root = overlay_.Get(); root && !root->IsDestroyed()) world_.Destroy(*root);
  overlay_.Reset();
}

}  // namespace bq::ads
