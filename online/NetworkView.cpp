/*
 * Carries a networked object's pose and remote calls between devices through the client of its
 * RoomSession. On the owner's device LateUpdate hands over the pose; elsewhere FixedUpdate reads
 * it back and moves the copy. A view with viewId 0 does neither.
 */
#include "online/NetworkView.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "online/RoomSession.h"

namespace bq {

bool NetworkView::RPC(const std::string& method, const roomservice::ValueArray& arguments) {
  if (!session || viewId == 0) return false;
  return session->Client().RemoteCall(viewId, method, roomservice::EventReceivers::Others, arguments);
}

bool NetworkView::Dispatch(const roomservice::RemoteCallInfo& call) {
  // Only the object's owner speaks for it, and only through the calls the template accepts.
  if (call.senderActorNumber != ownerActorNumber) {
    Log::ErrorF("room service: remote call '{}' on view {} from player {}, who does not own it: dropped", call.method,
                viewId, call.senderActorNumber);
    return false;
  }
  if (!remoteMethods.contains(call.method)) {
    Log::ErrorF("room service: view {} does not accept the remote call '{}': dropped", viewId, call.method);
    return false;
  }
  // A zero from SendMessage also gives false, but without a log line.
  return gameObject().SendMessage(call.method, call) > 0;
}

void NetworkView::Start() {
  // Tested only here, so isMine and viewId must be set before Start, or a copy's body is not made
  // kinematic.
  if (isMine || viewId == 0) return;
  if (auto* body = gameObject().GetComponent<Rigidbody2D>()) body->SetKinematic(true);
}

void NetworkView::FixedUpdate() {
  if (isMine || !session || viewId == 0) return;
  std::optional<roomservice::Pose> pose = session->Client().ObjectPose(viewId);
  if (!pose) return;
  Vec2 target{pose->position.x, pose->position.y};
  if (auto* body = gameObject().GetComponent<Rigidbody2D>()) {
    body->MovePosition(target);
    body->MoveRotation(pose->rotation);
  } else {
    // Keeps the copy's own z; the z that LateUpdate sends is not read.
    transform().SetPosition({target.x, target.y, transform().position().z});
    transform().SetRotation(pose->rotation);
  }
}

void NetworkView::LateUpdate() {
  if (!isMine || !session || viewId == 0) return;
  Vec3 position = transform().position();
  session->Client().SetObjectPose(viewId, {{position.x, position.y, position.z}, transform().rotation()});
}

void NetworkView::OnDestroy() {
  // Without an isMine test, the session hears of destroyed copies too.
  if (session) session->OnViewDestroyed(*this);
}

}  // namespace bq
