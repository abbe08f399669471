#pragma once
// A small scene for the pieces' tests: physics, input and a main camera (orthographic size 5 at
// (0, 0, -10), so the 540 x 960 screen spans x -2.8125..2.8125 and y -5..5), a match controller
// with no screens or sounds, and helpers to make pieces, obstacles and touches.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "pieces/Product.h"

namespace bq::test {

// One physics step per frame.
constexpr float STEP_FRAME = 0.02f;

// The match controller with its placement report counted.
class CountingGameManager : public GameManager {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CountingGameManager>(*this); }
  void OnItemPlaced(GameObject& _item) override {
    placedItems.push_back(Ref<GameObject>(&_item));
    GameManager::OnItemPlaced(_item);
  }
  std::vector<Ref<GameObject>> placedItems;
};

// Records what the physics steps leave behind: placed on an object created after the pieces,
// its FixedUpdate runs after theirs and before the step.
class StepRecorder : public ComponentOf<StepRecorder> {
 public:
  Ref<GameObject> watched;
  std::vector<float> rotations;
  std::vector<Vec2> velocities;
  void FixedUpdate() override {
    GameObject* object = watched.Get();
    if (!object) return;
    rotations.push_back(object->transform().rotation());
    if (auto* body = object->GetComponent<Rigidbody2D>()) velocities.push_back(body->velocity());
  }
};

// Collects the log's lines.
class LogCapture {
 public:
  LogCapture() {
    Log::SetQuiet(true);
    Log::SetSink(&LogCapture::Collect, this);
  }
  ~LogCapture() { Log::SetSink(nullptr, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(std::string_view text) const {
    int count = 0;
    for (const std::string& line : lines) count += line == text ? 1 : 0;
    return count;
  }
  std::vector<std::string> lines;

 private:
  static void Collect(void* context, bool /*isError*/, std::string_view text) {
    static_cast<LogCapture*>(context)->lines.emplace_back(text);
  }
};

struct PieceOptions {
  Vec2 position{0, 2};
  Vec2 size{1, 1};  // sprite and collider, world units
  bool kinematic = true;
  float mass = 1;
  float gravityScale = 1;
};

class PiecesTest : public ::testing::Test {
 protected:
  PiecesTest() {
    Log::SetQuiet(true);
    physics = &world.AddSystem(std::make_unique<PhysicsWorld>(world));
    input = &world.AddSystem(std::make_unique<Input>(world));
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    camera = &cameraObject.AddComponent<Camera>();
    GameObject& managerObject = world.CreateObject("GameManager");
    manager = &managerObject.AddComponent<CountingGameManager>();
    manager->runsStartUp = false;
    manager->gameState = GameState::Playing;
  }

  // A texture of the given world size at 100 pixels per unit.
  static Sprite SpriteOfSize(Vec2 size) {
    Sprite sprite;
    sprite.texture =
        std::make_shared<Texture>(Image(static_cast<int>(size.x * 100), static_cast<int>(size.y * 100), 4));
    return sprite;
  }

  GameObject& MakePiece(const PieceOptions& options = {}, std::string name = "Piece") {
    GameObject& piece = world.CreateObject(std::move(name));
    piece.SetLayer(6);
    piece.transform().SetPosition({options.position.x, options.position.y, 0});
    piece.AddComponent<SpriteRenderer>().sprite = SpriteOfSize(options.size);
    auto& body = piece.AddComponent<Rigidbody2D>();
    body.SetKinematic(options.kinematic);
    body.SetMass(options.mass);
    body.SetGravityScale(options.gravityScale);
    piece.AddComponent<BoxCollider2D>(options.size);
    piece.AddComponent<Product>();
    return piece;
  }

  // A static box (a trigger when asked).
  GameObject& MakeBox(std::string name, Vec2 center, Vec2 size, bool trigger = false) {
    GameObject& box = world.CreateObject(std::move(name));
    box.transform().SetPosition({center.x, center.y, 0});
    box.AddComponent<BoxCollider2D>(size).SetTrigger(trigger);
    return box;
  }

  GameObject& MakeBackground(Vec2 size) {
    GameObject& background = world.CreateObject("BackgroundImage");
    background.AddComponent<SpriteRenderer>().sprite = SpriteOfSize(size);
    return background;
  }

  StepRecorder& RecordSteps(GameObject& watched) {
    auto& recorder = world.CreateObject("StepRecorder").AddComponent<StepRecorder>();
    recorder.watched = Ref<GameObject>(&watched);
    return recorder;
  }

  Vec2 Screen(Vec2 worldPoint) const { return camera->WorldToScreenPoint({worldPoint.x, worldPoint.y, 0}).xy(); }
  // A finger event at a world point (turned into screen pixels), applied at the next frame.
  void Finger(int fingerId, TouchPhase phase, Vec2 worldPoint) {
    input->InjectTouch(fingerId, phase, Screen(worldPoint));
  }
  void FingerAtScreen(int fingerId, TouchPhase phase, Vec2 screenPoint) {
    input->InjectTouch(fingerId, phase, screenPoint);
  }

  void Frames(int count, float seconds = STEP_FRAME) {
    for (int frame = 0; frame < count; ++frame) world.Frame(seconds);
  }

  // Runs frames until `condition` holds or `maxFrames` ran; returns whether it held.
  template <class Condition>
  bool RunUntil(Condition condition, int maxFrames, float seconds = STEP_FRAME) {
    for (int frame = 0; frame < maxFrames; ++frame) {
      if (condition()) return true;
      world.Frame(seconds);
    }
    return condition();
  }

  static Product& ProductOf(GameObject& piece) { return *piece.GetComponent<Product>(); }
  static Rigidbody2D& BodyOf(GameObject& piece) { return *piece.GetComponent<Rigidbody2D>(); }
  static Vec2 PositionOf(GameObject& piece) { return piece.transform().position().xy(); }

  World world{7};
  PhysicsWorld* physics = nullptr;
  Input* input = nullptr;
  Camera* camera = nullptr;
  CountingGameManager* manager = nullptr;
};

}  // namespace bq::test
