#pragma once
// One room of a game server: its seats (actors), master client, property tables, networked
// objects and the scene loaded through it, and the rules of every room operation. A room
// lives on one listener thread and is only touched there; it talks to its players through
// the RoomHost (the listener) and keeps the shared directory entry up to date.
//
// Rules, in short:
// - actor numbers count up from 1 and are never reused in a room;
// - an actor who leaves with becomeInactive, or whose connection drops, keeps the seat for
//   the player time-to-live (0: gone at once, -1: for the room's life); a rejoin needs the
//   same user id and the rejoin token handed out at the first join;
// - the master client is the lowest-numbered active actor whenever the master is not active;
// - a player changes only its own properties and nickname, destroys only its own objects
//   (the master client any), and moves only its own objects;
// - a room without active actors is removed once the empty-room time-to-live has passed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "roomservice/protocol/Messages.h"
#include "roomservice/protocol/ReturnCode.h"
#include "roomservice/server/RoomDirectory.h"
#include "roomservice/server/ServerConfig.h"
#include "roomservice/server/Session.h"

namespace roomservice::server {

class RoomHost {
 public:
  virtual ~RoomHost() = default;
  virtual void Send(Session& to, const protocol::Message& message, bool reliable) = 0;
  // Encodes once and sends the same packet to every receiver.
  virtual void Broadcast(const std::vector<Session*>& to, const protocol::Message& message, bool reliable) = 0;
  virtual void SendError(Session& to, std::uint32_t requestId, protocol::MessageType requestType,
                         protocol::ReturnCode code, const std::string& text) = 0;
  virtual void Disconnect(Session& session, protocol::DisconnectReason reason) = 0;
  virtual const ServerConfig& Config() const = 0;
  virtual RoomDirectory& Directory() = 0;
};

struct Refusal {
  protocol::ReturnCode code = protocol::ReturnCode::Ok;
  std::string text;
  explicit operator bool() const { return code != protocol::ReturnCode::Ok; }
};

class Room {
 public:
  Room(RoomHost& host, std::string scope, std::string name, const protocol::RoomOptionsRecord& options,
       int listenerIndex, std::uint64_t nowMs);

  const std::string& Scope() const { return scope; }
  const std::string& Name() const { return name; }
  int ActiveCount() const;
  int SeatCount() const { return static_cast<int>(actors.size()); }

  // Seats the session (create, join or rejoin as the request says). On success the session
  // points at the room, the joiner gets GameJoined and the others PlayerJoined.
  Refusal Enter(Session& session, const protocol::JoinGame& request, bool created);

  // The player leaves on purpose; it keeps its seat when becomeInactive and the room keeps
  // seats at all (player time-to-live not 0).
  void Leave(Session& session, bool becomeInactive, std::uint64_t nowMs);
  // The connection of a seated player dropped.
  void ConnectionLost(Session& session, std::uint64_t nowMs);

  void SetProperties(Session& session, const protocol::SetProperties& request);
  void SetNickname(Session& session, const protocol::SetNickname& request);
  void SetFlags(Session& session, const protocol::SetRoomFlags& request);
  void RaiseEvent(Session& session, const protocol::RaiseEvent& request, bool reliable);
  void RemoteCall(Session& session, const protocol::RemoteCall& request, bool reliable);
  void Instantiate(Session& session, const protocol::Instantiate& request);
  void Destroy(Session& session, const protocol::Destroy& request);
  void Poses(Session& session, const protocol::PoseBatch& request);
  void LoadScene(Session& session, const protocol::LoadScene& request);

  // Drops seats whose time-to-live ran out; true when the room itself should now go.
  bool Tick(std::uint64_t nowMs);
  bool ShouldClose(std::uint64_t nowMs) const;

  // Tells every active player that the server stops, and detaches their sessions.
  void CloseForShutdown();

  // Writes the room's current state into the directory.
  void PublishEntry();

 private:
  struct Actor {
    std::int32_t number = 0;
    std::string userId;
    std::string nickname;
    Table properties;
    std::string rejoinToken;
    Session* session = nullptr;  // null while inactive
    std::uint64_t inactiveSinceMs = 0;
    bool IsActive() const { return session != nullptr; }
  };

  Actor* FindActor(std::int32_t number);
  Actor* ActorOf(Session& session);
  Actor* ActorOfUser(const std::string& userId);
  protocol::PlayerRecord RecordOf(const Actor& actor, bool withUserId) const;
  // The GameJoined the entering seat gets, as the room will be once it is seated.
  protocol::GameJoined JoinReply(const Actor& entering, std::uint32_t requestId, bool created) const;
  std::int32_t MasterOnceEntered(const Actor& entering) const;
  std::vector<Session*> Receivers(protocol::Receivers receivers, const Actor& sender);
  std::vector<Session*> ActiveSessions(const Session* except = nullptr);
  bool IsMaster(const Actor& actor) const { return actor.number == masterActorNumber; }

  void Deactivate(Actor& actor, std::uint64_t nowMs);
  void Remove(std::int32_t actorNumber, std::uint64_t nowMs);
  void EnsureActiveMaster();

  RoomHost& host;
  std::string scope;
  std::string name;
  protocol::RoomOptionsRecord options;
  int listenerIndex;
  bool isOpen;
  bool isVisible;
  std::int32_t nextActorNumber = 1;
  std::int32_t masterActorNumber = 0;
  std::int32_t sceneIndex = -1;
  std::uint64_t emptySinceMs;
  std::map<std::int32_t, Actor> actors;
  std::map<std::int32_t, protocol::ObjectRecord> objects;  // by view id
};

}  // namespace roomservice::server
