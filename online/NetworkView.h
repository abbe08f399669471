#pragma once
// NetworkView: the room's view of one networked object (a piece, an explosion). The owner's
// device reports the object's pose every frame; the other device's copy is a kinematic body that
// follows the received, smoothed pose within each physics step, so it pushes what it meets and
// still enters trigger areas. Remote calls by method name reach the object's components as
// messages (Component::RegisterMessage, argument: the roomservice::RemoteCallInfo), but only for
// the names listed in `remoteMethods` and only when the object's owner sent them.
//
// The template carries the view with viewId 0; RoomSession fills in the ids of each clone.
#include <set>
#include <string>

#include "engine/Component.h"
#include "roomservice/client/RoomClient.h"

namespace bq {

class RoomSession;

// Components that want to hear when their networked object has been created on this device (the
// creator's own clone and the copies alike).
class NetworkInstantiateHandler {
 public:
  virtual ~NetworkInstantiateHandler() = default;
  virtual void OnNetworkInstantiate(const roomservice::NetworkObject& info) = 0;
};

class NetworkView : public ComponentOf<NetworkView> {
 public:
  // Set with the template: the methods other devices may call on this object.
  std::set<std::string> remoteMethods;

  // Set by RoomSession for each clone.
  int viewId = 0;
  int ownerActorNumber = 0;
  bool isMine = false;
  RoomSession* session = nullptr;
  bool removedByRoom = false;  // the room destroyed it: nothing to tell the others

  // Sends a remote call of `method` on this object to the other players; false outside a room.
  bool RPC(const std::string& method, const roomservice::ValueArray& arguments = {});
  // Delivers a received call to the object's components (see above); false when refused.
  bool Dispatch(const roomservice::RemoteCallInfo& call);

  void Start() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnDestroy() override;
};

}  // namespace bq
