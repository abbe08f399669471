#pragma once
// A subsystem of the world (physics, input, graphics, audio, ...). The world calls these hooks
// on the main thread, in the order the systems were added, at fixed points of every frame:
//
//   BeginFrame        input and window events for this frame
//   [pending Starts]
//   per physics step: FixedUpdate of components, then PhysicsStep(dt) of each system,
//                     then routines waiting for the fixed update, then deferred destruction
//   [pending Starts] Update, delayed tasks and jobs, routines, AfterUpdate, LateUpdate
//   Render            draw the frame (graphics only)
//   routines waiting for the end of the frame, deferred destruction, scene load
//   EndFrame
namespace bq {

class World;
class GameObject;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}
  virtual void PhysicsStep(float /*stepSeconds*/) {}
  virtual void AfterUpdate() {}
  virtual void Render() {}
  virtual void EndFrame() {}
  // The scene's objects are about to be destroyed for a scene load.
  virtual void OnSceneUnloading() {}
  // The player turned away from the game or came back (World::SetApplicationFocus).
  virtual void OnApplicationFocus(bool /*focused*/) {}
  // An object's layer changed (physics re-filters its contacts).
  virtual void OnLayerChanged(GameObject& /*object*/) {}
};

}  // namespace bq
