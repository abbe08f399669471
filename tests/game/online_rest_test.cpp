// The online hand-over waits for the pile to rest, against a real binquake-roomd (this process is
// the master client, a bare room client the other device). A piece of this device's that touches
// the bin's rim, teeters and falls out is this device's loss, even when the other device sends its
// turn message the moment the piece touches; a piece that rests in the bin is reported to the
// other device only once the pile rests, is praised, and the turn passes as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "core/PieceWatch.h"
#include "e2e/support/OnlineWorld.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Input.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Text.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineProduct.h"
#include "online/OnlineUIManager.h"
#include "pieces/RewardText.h"

namespace bq::test {
namespace {

using roomservice::Value;
using roomservice::ValueArray;

class RemoteCallRecorder : public roomservice::RoomClientListener {
 public:
  void OnRemoteCall(const roomservice::RemoteCallInfo& call) override { calls.push_back(call); }
  int Count(const std::string& method) const {
    int count = 0;
    for (const auto& call : calls) count += call.method == method ? 1 : 0;
    return count;
  }
  std::vector<roomservice::RemoteCallInfo> calls;
};

// The frame, of each six, at which a drag begins.
constexpr std::int64_t DRAG_STEP_PHASE = 3;

class OnlineRestTest : public OnlineMatchFixture {
 protected:
  void SetUp() override {
    OnlineMatchFixture::SetUp();
    bob.client.AddListener(&bobsCalls);
  }
  void TearDown() override {
    bob.client.RemoveListener(&bobsCalls);
    OnlineMatchFixture::TearDown();
  }

  // This device's piece, dragged through the input from where it waits to `to` in `seconds`.
  Product& DropOwnPiece(Vec2 to, double seconds) {
    // The rim drops below were placed for a bottle: the order of pieces goes on from where one
    // comes (the room's own order may begin with any piece).
    PieceDraw& draw = Match().pieceDraw;
    EXPECT_EQ(draw.CatalogueSize(), static_cast<int>(Match().itemList.size())) << "the match has seeded its draw";
    std::uint64_t bottleAt = 0;
    while (bottleAt < 1000 && Match().itemList[static_cast<std::size_t>(draw.PieceAt(bottleAt))].itemName != "bottle") {
      ++bottleAt;
    }
    draw.SetTaken(bottleAt);
    StartPlaying();
    EXPECT_TRUE(game->RunUntil([&] { return Match().IsTochControlActive(); }, {&bob}));
    GameObject& piece = *Match().itemsInScene.back().item.Get();
    World& world = game->world();
    // The drag begins at the same point of the physics steps in every run (six frames of 1/60 s
    // are five steps of 0.02 s), however many frames the network took: a piece dropped on the
    // rim falls one way or the other on less than that. The rim drops below were placed with
    // this point of the steps.
    while (world.time.frameCount % 6 != DRAG_STEP_PHASE) game->Frame({&bob});
    Camera& camera = *Camera::Main(world);
    Input& input = world.Get<Input>();
    auto screen = [&](Vec2 at) { return camera.WorldToScreenPoint({at.x, at.y, 0}).xy(); };
    const Vec2 from = piece.transform().position().xy();
    input.InjectTouch(0, TouchPhase::Began, screen(from));
    game->Frame({&bob});
    const int frames = static_cast<int>(seconds * 60);
    for (int frame = 1; frame <= frames; ++frame) {
      Vec2 at = from + (to - from) * (static_cast<float>(frame) / frames);
      input.InjectTouch(0, frame == frames ? TouchPhase::Ended : TouchPhase::Moved, screen(at));
      game->Frame({&bob});
      if (frame < frames && piece.GetComponent<Product>()->hasCollidet) {
        input.InjectTouch(0, TouchPhase::Ended, screen(at));
        game->Frame({&bob});
        break;
      }
    }
    return *piece.GetComponent<Product>();
  }

  // The other device sends its turn message (player 1 has placed) the moment `piece` touches.
  void TapTheMomentItTouches(const Product& piece) {
    ASSERT_TRUE(game->RunUntil([&] { return piece.hasCollidet || Match().gameState != GameState::Playing; }, {&bob}));
    ASSERT_TRUE(piece.hasCollidet);
    ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE, Value(ValueArray{Value(1)}),
                                      roomservice::EventReceivers::All));
  }

  // The praise texts on the screen now.
  int PraiseShown() { return static_cast<int>(game->world().FindObjectsOfType<RewardText>().size()); }
  // Frames for `seconds` of game time, calling `watch` after each.
  void WatchFor(double seconds, const std::function<void()>& watch) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
      game->Frame({&bob});
      watch();
    }
  }

  RemoteCallRecorder bobsCalls;
};

// The first piece (a bottle) dropped on the bin's right rim: it touches the rim, teeters and falls
// out of the bin; dropped a little further in, it teeters and falls inside.
constexpr Vec2 ON_THE_RIM_FALLING_OUT{0.8f, 1.6f};
constexpr Vec2 ON_THE_RIM_FALLING_IN{0.7f, 1.6f};
constexpr double DROP_SECONDS = 0.5;

TEST_F(OnlineRestTest, APieceThatTeetersOutAfterItsContactLosesForThisDeviceThoughTheOtherTappedAtOnce) {
  Product& piece = DropOwnPiece(ON_THE_RIM_FALLING_OUT, DROP_SECONDS);
  int praiseSeen = 0;
  TapTheMomentItTouches(piece);
  bool offeredWhileMoving = false;
  ASSERT_TRUE(game->RunUntil(
      [&] {
        if (Match().gameState == GameState::GameOver) return true;
        offeredWhileMoving |= Match().isHandOverPending || Match().currentPlayer != PlayerState::Player1;
        praiseSeen = std::max(praiseSeen, PraiseShown());
        return false;
      },
      {&bob}))
      << "the bottle was to fall out of the bin";
  WatchFor(0.5, [&] { praiseSeen = std::max(praiseSeen, PraiseShown()); });
  // The loss report travels through the service in wall time; anything sent before it (a
  // placement) would have arrived with it.
  game->RunUntil([&] { return bobsCalls.Count(OnlineProduct::ONLINE_TRIGGER_ENTER) >= 1; }, {&bob});
  EXPECT_FALSE(offeredWhileMoving) << "the turn passed while the bottle still teetered";
  EXPECT_EQ(Match().player2Score, 1) << "this device's player dropped it and loses";
  EXPECT_EQ(Match().player1Score, 0);
  EXPECT_EQ(Screens().winnerInfo->text().rfind("You lost!\n", 0), 0u);
  EXPECT_EQ(bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED), 0) << "the other device was offered the turn";
  ASSERT_EQ(bobsCalls.Count(OnlineProduct::ONLINE_TRIGGER_ENTER), 1);
  for (const auto& call : bobsCalls.calls) {
    if (call.method == OnlineProduct::ONLINE_TRIGGER_ENTER) {
      EXPECT_EQ(call.arguments, ValueArray{Value(1)});
    }
  }
  EXPECT_EQ(praiseSeen, 0) << "a piece that fell out was praised";
  EXPECT_EQ(Match().itemsInScene.size(), 1u) << "no further piece was made";
}

struct RestingDrop {
  const char* name;
  Vec2 to;
  bool tapAtOnce;  // the other device's turn message comes the moment the piece touches
};
void PrintTo(const RestingDrop& drop, std::ostream* out) { *out << drop.name; }

class OnlineRestingDropTest : public OnlineRestTest, public ::testing::WithParamInterface<RestingDrop> {};

INSTANTIATE_TEST_SUITE_P(Drops, OnlineRestingDropTest,
                         ::testing::Values(RestingDrop{"IntoTheMiddleTappedOnceOffered", {0.0f, 1.4f}, false},
                                           RestingDrop{"OverTheRimIntoTheBinTappedAtOnce", ON_THE_RIM_FALLING_IN,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case plays the first turn of a fresh match.
TEST_P(OnlineRestingDropTest, APieceThatComesToRestInTheBinIsReportedThenPraisedAndTheTurnPasses) {
  const RestingDrop& testCase = GetParam();
  Product& piece = DropOwnPiece(testCase.to, DROP_SECONDS);
  if (testCase.tapAtOnce) TapTheMomentItTouches(piece);
  auto* body = piece.gameObject().GetComponent<Rigidbody2D>();
  ASSERT_NE(body, nullptr);
  bool offeredWhileMoving = false;
  int praiseSeen = 0;
  ASSERT_TRUE(game->RunUntil(
      [&] {
        praiseSeen = std::max(praiseSeen, PraiseShown());
        if (!IsBodyAtRest(*body)) {
          offeredWhileMoving |= Match().isHandOverPending || Match().currentPlayer != PlayerState::Player1 ||
                                bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED) > 0;
        }
        return bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED) > 0;
      },
      {&bob}))
      << "the other device never learnt of the placement";
  EXPECT_FALSE(offeredWhileMoving) << "the hand-over came while the piece still moved";
  EXPECT_EQ(bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED), 1);
  EXPECT_EQ(Match().gameState, GameState::Playing);
  if (!testCase.tapAtOnce) {
    // Offered here too: the screen names the other player, whose device taps.
    EXPECT_TRUE(Match().isHandOverPending);
    EXPECT_TRUE(TapButton().gameObject().activeInHierarchy());
    EXPECT_FALSE(TapButton().enabled());
    ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::CONTINEU_NEXT_PLAYER_EVENT_CODE, Value(ValueArray{Value(1)}),
                                      roomservice::EventReceivers::All));
  }
  // The turn message (held while the piece moved, or sent now) passes the turn.
  ASSERT_TRUE(game->RunUntil(
      [&] {
        praiseSeen = std::max(praiseSeen, PraiseShown());
        return Match().currentPlayer == PlayerState::Player2;
      },
      {&bob}));
  EXPECT_FALSE(Match().isHandOverPending);
  WatchFor(0.5, [&] { praiseSeen = std::max(praiseSeen, PraiseShown()); });
  EXPECT_EQ(Match().gameState, GameState::Playing);
  EXPECT_EQ(Match().player1Score + Match().player2Score, 0);
  EXPECT_EQ(praiseSeen, 1) << "a piece at rest in the bin is praised once";
  EXPECT_EQ(Match().itemsInScene.size(), 1u) << "the other device makes the next piece, not this one";
}

// The room keeps a dropped player's seat, long enough for any machine's rejoin.
class OnlineSettlingDropTest : public OnlineRestTest {
 protected:
  OnlineSettlingDropTest() { playerTtlMs = 20000; }
};

// This device's connection drops while its piece settles, and the pile comes to rest before the
// device is back in the room: the placement could not be reported then. Back in the room, the
// other device's match state still shows the piece in play, and this device reports the placement
// again, so the other device offers the hand-over instead of waiting for ever.
TEST_F(OnlineSettlingDropTest, APlacementThatRestedWhileTheConnectionWasDownReachesTheOtherDeviceAfterTheRejoin) {
  Product& piece = DropOwnPiece({0.0f, 1.4f}, DROP_SECONDS);
  ASSERT_TRUE(game->RunUntil([&] { return piece.hasCollidet; }, {&bob}));
  ASSERT_TRUE(Match().isOwnPlacementSettling);
  // This device stops for longer than the service waits for it (a second) and than its own
  // connection waits (two).
  const auto frozenAt = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - frozenAt < std::chrono::milliseconds(2300)) {
    bob.client.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The service holds the rejoin until the pile has come to rest here.
  ASSERT_TRUE(roomd.Pause());
  ASSERT_TRUE(game->RunUntil([&] { return Match().isReconnecting; }, {}));
  ASSERT_TRUE(game->RunUntil([&] { return !Match().isOwnPlacementSettling; }, {}));
  EXPECT_TRUE(Match().isHandOverPending);
  EXPECT_TRUE(Match().isReconnecting);
  roomd.Resume();
  ASSERT_TRUE(game->RunUntil([&] { return !Match().isReconnecting && game->client().InRoom(); }, {&bob}));
  ASSERT_TRUE(
      game->RunUntil([&] { return bob.EventCount(OnlineGameManager::MATCH_STATE_REQUEST_EVENT_CODE) == 1; }, {&bob}));
  EXPECT_EQ(bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED), 0) << "reported while the connection was down";

  // The other device answers as it stands: this device's piece still in play.
  ValueArray state{Value(static_cast<std::int32_t>(OnlineGameManager::MatchPhase::PieceInPlay)),
                   Value(static_cast<std::int32_t>(PlayerState::Player1)), Value(0), Value(0),
                   Value(static_cast<std::int32_t>(PlayerState::Idle))};
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::MATCH_STATE_EVENT_CODE, Value(state)));
  ASSERT_TRUE(game->RunUntil([&] { return bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED) > 0; }, {&bob}))
      << "the other device never learnt of the placement";
  game->RunFor(0.3, {&bob});
  EXPECT_EQ(bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED), 1);
  EXPECT_TRUE(Match().isHandOverPending) << "still waiting for the other player's tap";
  EXPECT_EQ(Match().currentPlayer, PlayerState::Player1);

  // An answer that shows the placement already asks for nothing more.
  state[0] = Value(static_cast<std::int32_t>(OnlineGameManager::MatchPhase::HandOver));
  ASSERT_TRUE(bob.client.RaiseEvent(OnlineGameManager::MATCH_STATE_EVENT_CODE, Value(state)));
  game->RunFor(0.5, {&bob});
  EXPECT_EQ(bobsCalls.Count(OnlineProduct::ONLINE_PRODUCT_COLLIDED), 1);
}

}  // namespace
}  // namespace bq::test
