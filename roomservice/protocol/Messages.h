#pragma once
// Every message of the room service, defined once. Each struct lists its fields in wire
// order in Visit(); the codec (MessageCodec.h) uses the same Visit() to encode and to
// decode with checks, so the two sides cannot drift apart.
//
// Wire format: one ENet packet holds one message, a msgpack array
//
//     [ type:uint8, field1, field2, ... ]
//
// Nested records are arrays of their fields in the same way; Value and Table are plain
// msgpack (Value.h). The array must have exactly the listed number of fields.
//
// Channels: CHANNEL_RELIABLE carries operations, replies and events; CHANNEL_UNRELIABLE
// (unreliable, sequenced) carries object poses and events sent without reliable delivery.
//
// Roles: a connection first sends Authenticate (to the name server or a master server) or
// JoinGame (to a game server); the listener serves whichever role that message names.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "roomservice/protocol/Limits.h"
#include "roomservice/protocol/Value.h"

namespace roomservice::protocol {

inline constexpr std::uint8_t CHANNEL_RELIABLE = 0;
inline constexpr std::uint8_t CHANNEL_UNRELIABLE = 1;
inline constexpr std::uint8_t CHANNEL_COUNT = 2;

enum class MessageType : std::uint8_t {
  // client -> server
  Authenticate = 1,
  JoinLobby = 2,
  LeaveLobby = 3,
  CreateRoom = 4,
  JoinRoom = 5,
  JoinRandomRoom = 6,
  JoinGame = 7,
  LeaveGame = 8,
  SetProperties = 9,
  SetNickname = 10,
  SetRoomFlags = 11,
  RaiseEvent = 12,
  RemoteCall = 13,
  Instantiate = 14,
  Destroy = 15,
  PoseBatch = 16,
  LoadScene = 17,
  // server -> client
  ErrorReply = 64,
  AuthenticateReply = 65,
  OkReply = 66,
  RoomAddress = 67,
  GameJoined = 68,
  PlayerJoined = 69,
  PlayerLeft = 70,
  MasterChanged = 71,
  PropertiesChanged = 72,
  NicknameChanged = 73,
  RoomFlagsChanged = 74,
  EventRelay = 75,
  RemoteCallRelay = 76,
  Instantiated = 77,
  Destroyed = 78,
  PoseRelay = 79,
  SceneLoadRelay = 80,
  RoomList = 81,
};

// Which role an Authenticate addresses.
enum class AuthRole : std::uint8_t { NameServer = 1, MasterServer = 2 };
// How a JoinGame enters the room.
enum class JoinMode : std::uint8_t { Create = 1, Join = 2, Rejoin = 3 };
// Who receives a raised event or a remote call.
enum class Receivers : std::uint8_t { Others = 0, All = 1, MasterClient = 2 };

// ---- records --------------------------------------------------------------------------

struct RoomOptionsRecord {
  std::uint8_t maxPlayers = 0;  // 0: the server's limit
  bool publishUserId = false;
  bool isVisible = true;
  bool isOpen = true;
  std::int32_t playerTtlMs = 0;     // 0: a player who leaves or drops is gone at once; -1: forever
  std::int32_t emptyRoomTtlMs = 0;  // how long a room without active players is kept

  template <class V>
  void Visit(V& v) {
    v.Field(maxPlayers);
    v.Field(publishUserId);
    v.Field(isVisible);
    v.Field(isOpen);
    v.Field(playerTtlMs);
    v.Field(emptyRoomTtlMs);
  }
  bool operator==(const RoomOptionsRecord&) const = default;
};

struct PlayerRecord {
  std::int32_t actorNumber = 0;
  std::string nickname;
  std::string userId;  // "" unless the room publishes user ids (or it is the receiver's own)
  bool isInactive = false;
  Table properties;

  template <class V>
  void Visit(V& v) {
    v.Field(actorNumber);
    v.Text(nickname, MAX_NICKNAME_BYTES);
    v.Text(userId, MAX_USER_ID_BYTES);
    v.Field(isInactive);
    v.Properties(properties);
  }
  bool operator==(const PlayerRecord&) const = default;
};

// Position and rotation (degrees about z) of a networked object.
struct PoseRecord {
  std::int32_t viewId = 0;
  float x = 0, y = 0, z = 0;
  float rotation = 0;

  template <class V>
  void Visit(V& v) {
    v.Field(viewId);
    v.Field(x);
    v.Field(y);
    v.Field(z);
    v.Field(rotation);
  }
  bool operator==(const PoseRecord&) const = default;
};

struct ObjectRecord {
  std::int32_t ownerActorNumber = 0;
  std::string templateName;
  PoseRecord pose;

  template <class V>
  void Visit(V& v) {
    v.Field(ownerActorNumber);
    v.Text(templateName, MAX_TEMPLATE_NAME_BYTES);
    v.Record(pose);
  }
  bool operator==(const ObjectRecord&) const = default;
};

struct RegionRecord {
  std::string code;
  template <class V>
  void Visit(V& v) {
    v.Text(code, MAX_REGION_BYTES);
  }
  bool operator==(const RegionRecord&) const = default;
};

struct RoomListEntry {
  std::string name;
  std::uint8_t playerCount = 0;
  std::uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool removed = false;  // the room left the list (closed for good, hidden or gone)

  template <class V>
  void Visit(V& v) {
    v.Text(name, MAX_ROOM_NAME_BYTES);
    v.Field(playerCount);
    v.Field(maxPlayers);
    v.Field(isOpen);
    v.Field(removed);
  }
  bool operator==(const RoomListEntry&) const = default;
};

// ---- client -> server -----------------------------------------------------------------

struct Authenticate {
  static constexpr MessageType TYPE = MessageType::Authenticate;
  std::uint32_t requestId = 0;
  std::uint32_t protocolVersion = PROTOCOL_VERSION;
  AuthRole role = AuthRole::NameServer;
  std::string appId;
  std::string appVersion;
  std::string region;  // wanted region code; "" lets the name server choose
  std::string ticket;  // to a master server: the ticket from the name server, if any
  std::string nickname;

  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(protocolVersion);
    v.Enum(role, AuthRole::NameServer, AuthRole::MasterServer);
    v.Text(appId, MAX_APP_ID_BYTES);
    v.Text(appVersion, MAX_APP_VERSION_BYTES);
    v.Text(region, MAX_REGION_BYTES);
    v.Text(ticket, MAX_SECRET_BYTES);
    v.Text(nickname, MAX_NICKNAME_BYTES);
  }
  bool operator==(const Authenticate&) const = default;
};

struct JoinLobby {
  static constexpr MessageType TYPE = MessageType::JoinLobby;
  std::uint32_t requestId = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
  }
  bool operator==(const JoinLobby&) const = default;
};

struct LeaveLobby {
  static constexpr MessageType TYPE = MessageType::LeaveLobby;
  std::uint32_t requestId = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
  }
  bool operator==(const LeaveLobby&) const = default;
};

struct CreateRoom {
  static constexpr MessageType TYPE = MessageType::CreateRoom;
  std::uint32_t requestId = 0;
  std::string roomName;  // "" lets the server pick a unique name
  RoomOptionsRecord options;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Text(roomName, MAX_ROOM_NAME_BYTES);
    v.Record(options);
  }
  bool operator==(const CreateRoom&) const = default;
};

struct JoinRoom {
  static constexpr MessageType TYPE = MessageType::JoinRoom;
  std::uint32_t requestId = 0;
  std::string roomName;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Text(roomName, MAX_ROOM_NAME_BYTES);
  }
  bool operator==(const JoinRoom&) const = default;
};

struct JoinRandomRoom {
  static constexpr MessageType TYPE = MessageType::JoinRandomRoom;
  std::uint32_t requestId = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
  }
  bool operator==(const JoinRandomRoom&) const = default;
};

struct JoinGame {
  static constexpr MessageType TYPE = MessageType::JoinGame;
  std::uint32_t requestId = 0;
  std::uint32_t protocolVersion = PROTOCOL_VERSION;
  JoinMode mode = JoinMode::Join;
  std::string appId;
  std::string appVersion;
  std::string region;
  std::string ticket;
  std::string roomName;
  RoomOptionsRecord options;  // used by Create
  std::string nickname;
  Table properties;         // the joining player's properties
  std::string rejoinToken;  // used by Rejoin

  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(protocolVersion);
    v.Enum(mode, JoinMode::Create, JoinMode::Rejoin);
    v.Text(appId, MAX_APP_ID_BYTES);
    v.Text(appVersion, MAX_APP_VERSION_BYTES);
    v.Text(region, MAX_REGION_BYTES);
    v.Text(ticket, MAX_SECRET_BYTES);
    v.Text(roomName, MAX_ROOM_NAME_BYTES);
    v.Record(options);
    v.Text(nickname, MAX_NICKNAME_BYTES);
    v.Properties(properties);
    v.Text(rejoinToken, MAX_SECRET_BYTES);
  }
  bool operator==(const JoinGame&) const = default;
};

struct LeaveGame {
  static constexpr MessageType TYPE = MessageType::LeaveGame;
  std::uint32_t requestId = 0;
  bool becomeInactive = false;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(becomeInactive);
  }
  bool operator==(const LeaveGame&) const = default;
};

struct SetProperties {
  static constexpr MessageType TYPE = MessageType::SetProperties;
  std::uint32_t requestId = 0;
  Table properties;  // merged into the sender's table; a nil value removes the key
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Properties(properties);
  }
  bool operator==(const SetProperties&) const = default;
};

struct SetNickname {
  static constexpr MessageType TYPE = MessageType::SetNickname;
  std::uint32_t requestId = 0;
  std::string nickname;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Text(nickname, MAX_NICKNAME_BYTES);
  }
  bool operator==(const SetNickname&) const = default;
};

struct SetRoomFlags {
  static constexpr MessageType TYPE = MessageType::SetRoomFlags;
  static constexpr std::uint8_t CHANGE_OPEN = 1;
  static constexpr std::uint8_t CHANGE_VISIBLE = 2;
  std::uint32_t requestId = 0;
  std::uint8_t changeMask = 0;
  bool isOpen = true;
  bool isVisible = true;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(changeMask);
    v.Field(isOpen);
    v.Field(isVisible);
  }
  bool operator==(const SetRoomFlags&) const = default;
};

struct RaiseEvent {
  static constexpr MessageType TYPE = MessageType::RaiseEvent;
  std::uint8_t code = 0;
  Receivers receivers = Receivers::Others;
  Value payload;
  template <class V>
  void Visit(V& v) {
    v.Field(code);
    v.Enum(receivers, Receivers::Others, Receivers::MasterClient);
    v.Any(payload);
  }
  bool operator==(const RaiseEvent&) const = default;
};

struct RemoteCall {
  static constexpr MessageType TYPE = MessageType::RemoteCall;
  std::int32_t viewId = 0;
  std::string method;
  Receivers receivers = Receivers::Others;
  ValueArray arguments;
  template <class V>
  void Visit(V& v) {
    v.Field(viewId);
    v.Text(method, MAX_METHOD_NAME_BYTES);
    v.Enum(receivers, Receivers::Others, Receivers::MasterClient);
    v.Arguments(arguments);
  }
  bool operator==(const RemoteCall&) const = default;
};

struct Instantiate {
  static constexpr MessageType TYPE = MessageType::Instantiate;
  std::string templateName;
  PoseRecord pose;  // pose.viewId is the new object's id, from the sender's block
  template <class V>
  void Visit(V& v) {
    v.Text(templateName, MAX_TEMPLATE_NAME_BYTES);
    v.Record(pose);
  }
  bool operator==(const Instantiate&) const = default;
};

struct Destroy {
  static constexpr MessageType TYPE = MessageType::Destroy;
  std::int32_t viewId = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(viewId);
  }
  bool operator==(const Destroy&) const = default;
};

struct PoseBatch {
  static constexpr MessageType TYPE = MessageType::PoseBatch;
  std::uint32_t sentAtMs = 0;  // the sender's steady clock, for smoothing on the receivers
  std::vector<PoseRecord> poses;
  template <class V>
  void Visit(V& v) {
    v.Field(sentAtMs);
    v.Records(poses, MAX_POSES_PER_BATCH);
  }
  bool operator==(const PoseBatch&) const = default;
};

struct LoadScene {
  static constexpr MessageType TYPE = MessageType::LoadScene;
  std::int32_t buildIndex = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(buildIndex);
  }
  bool operator==(const LoadScene&) const = default;
};

// ---- server -> client -----------------------------------------------------------------

struct ErrorReply {
  static constexpr MessageType TYPE = MessageType::ErrorReply;
  std::uint32_t requestId = 0;   // 0 for messages that carry no request id
  std::uint8_t requestType = 0;  // MessageType of the refused message, 0 if unknown
  std::int16_t code = 0;         // ReturnCode
  std::string message;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(requestType);
    v.Field(code);
    v.Text(message, MAX_ERROR_TEXT_BYTES);
  }
  bool operator==(const ErrorReply&) const = default;
};

struct AuthenticateReply {
  static constexpr MessageType TYPE = MessageType::AuthenticateReply;
  std::uint32_t requestId = 0;
  std::string userId;
  std::string ticket;
  std::string region;      // the region code this connection serves
  std::string regionText;  // region code followed by two characters, e.g. "eu/0"
  std::vector<RegionRecord> regions;
  std::string masterHost;        // from the name server: where to go next; "" = same host
  std::uint16_t masterPort = 0;  // 0 = the endpoint this connection already uses
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Text(userId, MAX_USER_ID_BYTES);
    v.Text(ticket, MAX_SECRET_BYTES);
    v.Text(region, MAX_REGION_BYTES);
    v.Text(regionText, MAX_REGION_BYTES);
    v.Records(regions, MAX_REGIONS);
    v.Text(masterHost, MAX_HOST_BYTES);
    v.Field(masterPort);
  }
  bool operator==(const AuthenticateReply&) const = default;
};

struct OkReply {
  static constexpr MessageType TYPE = MessageType::OkReply;
  std::uint32_t requestId = 0;
  std::uint8_t requestType = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(requestType);
  }
  bool operator==(const OkReply&) const = default;
};

// A master server's answer to CreateRoom / JoinRoom / JoinRandomRoom: the game server.
struct RoomAddress {
  static constexpr MessageType TYPE = MessageType::RoomAddress;
  std::uint32_t requestId = 0;
  std::uint8_t requestType = 0;
  std::string roomName;
  std::string gameHost;        // "" = the host of the master server
  std::uint16_t gamePort = 0;  // 0 = the endpoint this connection already uses
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(requestType);
    v.Text(roomName, MAX_ROOM_NAME_BYTES);
    v.Text(gameHost, MAX_HOST_BYTES);
    v.Field(gamePort);
  }
  bool operator==(const RoomAddress&) const = default;
};

struct GameJoined {
  static constexpr MessageType TYPE = MessageType::GameJoined;
  std::uint32_t requestId = 0;
  bool created = false;
  std::int32_t actorNumber = 0;
  std::string userId;
  std::string rejoinToken;
  std::string roomName;
  RoomOptionsRecord options;  // isOpen / isVisible hold the room's current flags
  std::int32_t masterActorNumber = 0;
  std::int32_t sceneIndex = -1;  // -1: no scene loaded through the room yet
  std::vector<PlayerRecord> players;
  std::vector<ObjectRecord> objects;
  template <class V>
  void Visit(V& v) {
    v.Field(requestId);
    v.Field(created);
    v.Field(actorNumber);
    v.Text(userId, MAX_USER_ID_BYTES);
    v.Text(rejoinToken, MAX_SECRET_BYTES);
    v.Text(roomName, MAX_ROOM_NAME_BYTES);
    v.Record(options);
    v.Field(masterActorNumber);
    v.Field(sceneIndex);
    v.Records(players, MAX_RECORDS);
    v.Records(objects, MAX_RECORDS);
  }
  bool operator==(const GameJoined&) const = default;
};

struct PlayerJoined {
  static constexpr MessageType TYPE = MessageType::PlayerJoined;
  PlayerRecord player;
  template <class V>
  void Visit(V& v) {
    v.Record(player);
  }
  bool operator==(const PlayerJoined&) const = default;
};

struct PlayerLeft {
  static constexpr MessageType TYPE = MessageType::PlayerLeft;
  std::int32_t actorNumber = 0;
  bool becameInactive = false;
  template <class V>
  void Visit(V& v) {
    v.Field(actorNumber);
    v.Field(becameInactive);
  }
  bool operator==(const PlayerLeft&) const = default;
};

struct MasterChanged {
  static constexpr MessageType TYPE = MessageType::MasterChanged;
  std::int32_t actorNumber = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(actorNumber);
  }
  bool operator==(const MasterChanged&) const = default;
};

struct PropertiesChanged {
  static constexpr MessageType TYPE = MessageType::PropertiesChanged;
  std::int32_t actorNumber = 0;
  Table changes;  // nil values: removed keys
  template <class V>
  void Visit(V& v) {
    v.Field(actorNumber);
    v.Properties(changes);
  }
  bool operator==(const PropertiesChanged&) const = default;
};

struct NicknameChanged {
  static constexpr MessageType TYPE = MessageType::NicknameChanged;
  std::int32_t actorNumber = 0;
  std::string nickname;
  template <class V>
  void Visit(V& v) {
    v.Field(actorNumber);
    v.Text(nickname, MAX_NICKNAME_BYTES);
  }
  bool operator==(const NicknameChanged&) const = default;
};

struct RoomFlagsChanged {
  static constexpr MessageType TYPE = MessageType::RoomFlagsChanged;
  bool isOpen = true;
  bool isVisible = true;
  template <class V>
  void Visit(V& v) {
    v.Field(isOpen);
    v.Field(isVisible);
  }
  bool operator==(const RoomFlagsChanged&) const = default;
};

struct EventRelay {
  static constexpr MessageType TYPE = MessageType::EventRelay;
  std::int32_t senderActorNumber = 0;
  std::uint8_t code = 0;
  Value payload;
  template <class V>
  void Visit(V& v) {
    v.Field(senderActorNumber);
    v.Field(code);
    v.Any(payload);
  }
  bool operator==(const EventRelay&) const = default;
};

struct RemoteCallRelay {
  static constexpr MessageType TYPE = MessageType::RemoteCallRelay;
  std::int32_t senderActorNumber = 0;
  std::int32_t viewId = 0;
  std::string method;
  ValueArray arguments;
  template <class V>
  void Visit(V& v) {
    v.Field(senderActorNumber);
    v.Field(viewId);
    v.Text(method, MAX_METHOD_NAME_BYTES);
    v.Arguments(arguments);
  }
  bool operator==(const RemoteCallRelay&) const = default;
};

struct Instantiated {
  static constexpr MessageType TYPE = MessageType::Instantiated;
  ObjectRecord object;
  template <class V>
  void Visit(V& v) {
    v.Record(object);
  }
  bool operator==(const Instantiated&) const = default;
};

struct Destroyed {
  static constexpr MessageType TYPE = MessageType::Destroyed;
  std::int32_t viewId = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(viewId);
  }
  bool operator==(const Destroyed&) const = default;
};

struct PoseRelay {
  static constexpr MessageType TYPE = MessageType::PoseRelay;
  std::int32_t senderActorNumber = 0;
  std::uint32_t sentAtMs = 0;
  std::vector<PoseRecord> poses;
  template <class V>
  void Visit(V& v) {
    v.Field(senderActorNumber);
    v.Field(sentAtMs);
    v.Records(poses, MAX_POSES_PER_BATCH);
  }
  bool operator==(const PoseRelay&) const = default;
};

struct SceneLoadRelay {
  static constexpr MessageType TYPE = MessageType::SceneLoadRelay;
  std::int32_t senderActorNumber = 0;
  std::int32_t buildIndex = 0;
  template <class V>
  void Visit(V& v) {
    v.Field(senderActorNumber);
    v.Field(buildIndex);
  }
  bool operator==(const SceneLoadRelay&) const = default;
};

struct RoomList {
  static constexpr MessageType TYPE = MessageType::RoomList;
  bool isFullList = false;  // true: replaces the receiver's list; false: changes only
  std::vector<RoomListEntry> rooms;
  template <class V>
  void Visit(V& v) {
    v.Field(isFullList);
    v.Records(rooms, MAX_RECORDS);
  }
  bool operator==(const RoomList&) const = default;
};

using Message =
    std::variant<Authenticate, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinRandomRoom, JoinGame, LeaveGame,
                 SetProperties, SetNickname, SetRoomFlags, RaiseEvent, RemoteCall, Instantiate, Destroy, PoseBatch,
                 LoadScene, ErrorReply, AuthenticateReply, OkReply, RoomAddress, GameJoined, PlayerJoined, PlayerLeft,
                 MasterChanged, PropertiesChanged, NicknameChanged, RoomFlagsChanged, EventRelay, RemoteCallRelay,
                 Instantiated, Destroyed, PoseRelay, SceneLoadRelay, RoomList>;

MessageType TypeOf(const Message& message);
const char* MessageTypeName(MessageType type);

}  // namespace roomservice::protocol
