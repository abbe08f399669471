// Letting a piece go: by the player (only a piece being dragged), by the computer (always makes
// the body dynamic with the release values, once), and the release values applied at most once.
#include <gtest/gtest.h>

#include "pieces_fixture.h"

namespace bq::test {
namespace {

constexpr float EPS = 1e-4f;

class PieceReleaseTest : public PiecesTest {
 protected:
  PieceReleaseTest()
      : piece(MakePiece({.mass = 1, .gravityScale = 1})), product(ProductOf(piece)), body(BodyOf(piece)) {
    product.resignMass = 0.7f;
    product.resignGravityScale = 2.5f;
  }
  GameObject& piece;
  Product& product;
  Rigidbody2D& body;
};

TEST_F(PieceReleaseTest, OnUntouchedDoesNothingUnlessThePieceIsBeingDragged) {
  Frames(1);
  product.OnUntouched();
  EXPECT_FALSE(product.hasUntouched);
  EXPECT_TRUE(product.enabled());
  EXPECT_TRUE(body.isKinematic());

  product.OnTouched();
  EXPECT_TRUE(product.isTouching);
  EXPECT_FALSE(body.isKinematic());
  product.OnUntouched();
  EXPECT_TRUE(product.hasUntouched);
  EXPECT_FALSE(product.isTouching);
  EXPECT_FALSE(product.enabled());
  // Dynamic since it was taken up: the mass and gravity scale of its creation stay.
  EXPECT_FALSE(product.isRigidbodyValuesSettet);
  EXPECT_NEAR(body.mass(), 1.0f, EPS);
  EXPECT_NEAR(body.gravityScale(), 1.0f, EPS);

  // Released: taking it up again does nothing.
  product.OnTouched();
  EXPECT_FALSE(product.isTouching);
}

TEST_F(PieceReleaseTest, OnUntouchedOfAHangingPieceAppliesTheReleaseValues) {
  Frames(1);
  // A hanging piece marked as dragged (what the online first contact does).
  product.isTouching = true;
  body.SetAngularVelocity(45);
  product.OnUntouched();
  EXPECT_TRUE(product.hasUntouched);
  EXPECT_TRUE(product.isRigidbodyValuesSettet);
  EXPECT_NEAR(body.mass(), 0.7f, EPS);
  EXPECT_NEAR(body.gravityScale(), 2.5f, EPS);
  EXPECT_NEAR(body.angularVelocity(), 0.0f, EPS);
  // The player's release does not switch the body type itself.
  EXPECT_TRUE(body.isKinematic());
}

TEST_F(PieceReleaseTest, OnAIUntoucheMakesTheBodyDynamicWithTheReleaseValuesOnce) {
  Frames(1);
  body.SetVelocity({1, 1});
  body.SetAngularVelocity(30);
  product.OnAIUntouche();
  EXPECT_FALSE(body.isKinematic());
  EXPECT_NEAR(body.mass(), 0.7f, EPS);
  EXPECT_NEAR(body.gravityScale(), 2.5f, EPS);
  EXPECT_NEAR(body.velocity().x, 0.0f, EPS);
  EXPECT_NEAR(body.velocity().y, 0.0f, EPS);
  EXPECT_NEAR(body.angularVelocity(), 0.0f, EPS);
  EXPECT_TRUE(product.hasUntouched);
  EXPECT_FALSE(product.isTouching);
  EXPECT_FALSE(product.enabled());

  // A second call does nothing, whatever the body's state now.
  body.SetKinematic(true);
  product.resignMass = 1.4f;
  product.OnAIUntouche();
  EXPECT_TRUE(body.isKinematic());
  EXPECT_NEAR(body.mass(), 0.7f, EPS);

  // And the released piece falls from then on.
  body.SetKinematic(false);
  float height = PositionOf(piece).y;
  Frames(10);
  EXPECT_LT(PositionOf(piece).y, height - 0.1f);
}

TEST_F(PieceReleaseTest, OnAIUntoucheOfAPieceThePlayerReleasedDoesNothing) {
  Frames(1);
  product.OnTouched();
  product.OnUntouched();
  body.SetKinematic(true);
  product.OnAIUntouche();
  EXPECT_TRUE(body.isKinematic());
  EXPECT_FALSE(product.isRigidbodyValuesSettet);
  EXPECT_NEAR(body.mass(), 1.0f, EPS);
}

TEST_F(PieceReleaseTest, ReleaseValuesAreAppliedAtMostOnce) {
  // Before set-up the piece has no body reference yet: its own body is taken.
  product.SetRigigdbodyValues();
  EXPECT_TRUE(product.isRigidbodyValuesSettet);
  EXPECT_EQ(product.mrigidbody.Get(), &body);
  EXPECT_NEAR(body.mass(), 0.7f, EPS);
  EXPECT_NEAR(body.gravityScale(), 2.5f, EPS);

  product.resignMass = 1.2f;
  product.resignGravityScale = 0.5f;
  body.SetAngularVelocity(90);
  product.SetRigigdbodyValues();
  EXPECT_NEAR(body.angularVelocity(), 90.0f, EPS);
  EXPECT_NEAR(body.mass(), 0.7f, EPS);
  Frames(1);
  // The computer's release still makes it dynamic, but the values stay the first ones.
  product.OnAIUntouche();
  EXPECT_FALSE(body.isKinematic());
  EXPECT_NEAR(body.mass(), 0.7f, EPS);
  EXPECT_NEAR(body.gravityScale(), 2.5f, EPS);
}

}  // namespace
}  // namespace bq::test
