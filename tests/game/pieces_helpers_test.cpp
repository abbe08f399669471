// The small piece components: RigidCalmer (no residual motion in a still frame), SelfDestroyer
// (objects that fell out of the scene) and RewardText (a text drawn from the list, floating up,
// then gone).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "pieces/RewardText.h"
#include "pieces/RigidCalmer.h"
#include "pieces/SelfDestroyer.h"
#include "pieces_fixture.h"

namespace bq::test {
namespace {

constexpr float EPS = 1e-4f;

class PieceHelpersTest : public PiecesTest {
 protected:
  GameObject& CalmedBody(Vec2 position) {
    GameObject& object = world.CreateObject("Calmed");
    object.transform().SetPosition({position.x, position.y, 0});
    auto& body = object.AddComponent<Rigidbody2D>();
    body.SetGravityScale(0);
    object.AddComponent<BoxCollider2D>(Vec2{1, 1});
    object.AddComponent<RigidCalmer>();
    return object;
  }

  GameObject& Faller(float y) {
    GameObject& object = world.CreateObject("Faller");
    object.transform().SetPosition({0, y, 0});
    object.AddComponent<SelfDestroyer>();
    return object;
  }

  // The reward-text template: the component on the root, the label on a child.
  GameObject& RewardTemplate(std::vector<std::string> texts) {
    GameObject& root = world.CreateTemplate("RewardText");
    GameObject& label = world.CreateObject("Label", &root.transform());
    label.AddComponent<RectTransform>();
    auto& reward = root.AddComponent<RewardText>();
    reward.text = Ref<Text>(&label.AddComponent<Text>());
    reward.rewardTexts = std::move(texts);
    return root;
  }
};

TEST_F(PieceHelpersTest, RigidCalmerStopsABodyThatPhysicsDidNotMove) {
  GameObject& object = CalmedBody({0, 0});
  Rigidbody2D& body = BodyOf(object);
  Frames(1);
  body.SetVelocity({1, 0});
  body.SetAngularVelocity(90);
  // A physics step runs: the body moves and keeps its velocity.
  Frames(1);
  EXPECT_GT(PositionOf(object).x, 0.01f);
  EXPECT_NEAR(body.velocity().x, 1.0f, EPS);
  EXPECT_GT(body.angularVelocity(), 80.0f);  // less a little angular damping
  // A short frame runs no physics step: nothing could move, and the motion is left alone.
  Frames(1, 0.005f);
  EXPECT_NEAR(body.velocity().x, 1.0f, EPS);
  // A creeping body that a step leaves in place (within 1e-5) is stopped.
  body.SetVelocity({1e-5f, 0});
  body.SetAngularVelocity(0);
  Frames(1);
  EXPECT_NEAR(body.velocity().x, 0.0f, 1e-9);
  EXPECT_NEAR(body.velocity().y, 0.0f, 1e-9);
  float x = PositionOf(object).x;
  Frames(5);
  EXPECT_NEAR(PositionOf(object).x, x, EPS);
}

TEST_F(PieceHelpersTest, RigidCalmerLeavesAFallingBodyAlone) {
  GameObject& object = CalmedBody({0, 0});
  Rigidbody2D& body = BodyOf(object);
  body.SetGravityScale(1);
  Frames(10);
  EXPECT_LT(body.velocity().y, -1.0f);
  EXPECT_EQ(object.GetComponent<RigidCalmer>()->savePos, object.transform().position());
}

TEST_F(PieceHelpersTest, RigidCalmerDoesNotBrakeAFallAtAFrameRateAboveThePhysicsRate) {
  GameObject& object = CalmedBody({0, 0});
  Rigidbody2D& body = BodyOf(object);
  body.SetGravityScale(1);
  // 60 frames of 1/60 s hold 50 physics steps; ten frames run none.
  Frames(60, 1.0f / 60.0f);
  EXPECT_LT(body.velocity().y, -9.0f) << "a second of free fall at full speed";
}

TEST_F(PieceHelpersTest, SelfDestroyerRemovesObjectsBelowMinusFifteen) {
  struct Case {
    float y;
    bool destroyed;
  };
  const Case cases[] = {{-14.99f, false}, {-15.0f, false}, {-15.01f, true}, {-40.0f, true}, {3.0f, false}};
  std::vector<Ref<GameObject>> objects;
  for (const Case& entry : cases) objects.push_back(Ref<GameObject>(&Faller(entry.y)));
  Frames(1);
  for (std::size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(objects[index] == nullptr, cases[index].destroyed) << "y = " << cases[index].y;
  }
}

TEST_F(PieceHelpersTest, SelfDestroyerGoesThroughTheNetworkedDestroyOnline) {
  std::vector<GameObject*> networkDestroyed;
  auto session = std::make_shared<LifeToken>();
  NetworkedDestroy::Of(world).Set([&](GameObject& object) { networkDestroyed.push_back(&object); }, session);
  manager->gameMode = GameMode::Online;
  GameObject& object = Faller(-20);
  Frames(3);
  ASSERT_EQ(networkDestroyed.size(), 1u);
  EXPECT_EQ(networkDestroyed[0], &object);
  EXPECT_FALSE(object.IsDestroyed());
  EXPECT_EQ(object.GetComponent<SelfDestroyer>()->currentGamemode, GameMode::Online);
}

TEST_F(PieceHelpersTest, SelfDestroyerDestroysLocallyInLocalModesOrWithoutARoomService) {
  int networkDestroyed = 0;
  manager->gameMode = GameMode::TwoPlayer;
  auto session = std::make_shared<LifeToken>();
  NetworkedDestroy::Of(world).Set([&](GameObject&) { ++networkDestroyed; }, session);
  Ref<GameObject> local(&Faller(-20));
  Frames(1);
  EXPECT_EQ(local, nullptr);
  EXPECT_EQ(networkDestroyed, 0);

  // The mode is the one at set-up; online once the session that set the destroy has ended, the
  // object still goes.
  session.reset();
  manager->gameMode = GameMode::Online;
  Ref<GameObject> online(&Faller(-20));
  Frames(1);
  EXPECT_EQ(online, nullptr);
  EXPECT_EQ(networkDestroyed, 0);
}

TEST_F(PieceHelpersTest, RewardTextShowsOneOfItsTextsFloatsUpFadesAndGoes) {
  GameObject& source = RewardTemplate({"Great!", "Super!", "Wow!"});
  GameObject& clone = world.Instantiate(source, {0.5f, 1.0f, 0}, 0);
  Ref<GameObject> cloneRef(&clone);
  Frames(1, 0.02f);
  RewardText& reward = *clone.GetComponent<RewardText>();
  ASSERT_NE(reward.text, nullptr);
  Text& label = *reward.text;
  EXPECT_EQ(&label.gameObject().transform().parent()->gameObject(), &clone) << "the clone writes its own label";
  EXPECT_TRUE(label.text() == "Great!" || label.text() == "Super!" || label.text() == "Wow!") << label.text();
  EXPECT_EQ(source.GetComponent<RewardText>()->text->text(), "") << "the template's label is untouched";

  // Halfway: risen about half way, about half faded, and the label kept on the object's screen point.
  Frames(25, 0.02f);
  ASSERT_NE(cloneRef, nullptr);
  EXPECT_NEAR(clone.transform().position().y, 1.0f + reward.riseUnits * 0.5f, 0.05f);
  EXPECT_NEAR(label.color.a, 0.5f, 0.05f);
  RectTransform& rect = *label.gameObject().GetComponent<RectTransform>();
  Vec2 screen = Screen(clone.transform().position().xy());
  EXPECT_NEAR(rect.ScreenPosition().x, screen.x, 2.0f);
  EXPECT_NEAR(rect.ScreenPosition().y, screen.y, 2.0f);

  // After its display time the text destroys itself.
  Frames(30, 0.02f);
  EXPECT_EQ(cloneRef, nullptr);
}

TEST_F(PieceHelpersTest, RewardTextDrawsItsTextUniformly) {
  GameObject& source = RewardTemplate({"A", "B", "C"});
  std::vector<RewardText*> clones;
  for (int index = 0; index < 300; ++index) {
    clones.push_back(world.Instantiate(source, {0, 0, 0}, 0).GetComponent<RewardText>());
  }
  Frames(1);
  std::map<std::string, int> counts;
  for (RewardText* reward : clones) ++counts[reward->text->text()];
  ASSERT_EQ(counts.size(), 3u);
  for (const auto& [text, count] : counts) {
    EXPECT_GT(count, 70) << text;
    EXPECT_LT(count, 130) << text;
  }
}

TEST_F(PieceHelpersTest, RewardTextWithoutTextsOrLabelStillGoes) {
  GameObject& source = world.CreateTemplate("Bare");
  source.AddComponent<RewardText>();
  Ref<GameObject> clone(&world.Instantiate(source, {0, 0, 0}, 0));
  Frames(60, 0.02f);
  EXPECT_EQ(clone, nullptr);
}

}  // namespace
}  // namespace bq::test
