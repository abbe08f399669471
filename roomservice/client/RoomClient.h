#pragma once
// RoomClient: the client of the Binquake room service (binquake-roomd), for online play.
//
// Threads and callbacks
// - A RoomClient belongs to one thread, the game's main thread: create it, call every
//   operation and destroy it there. It is not thread-safe and needs no locks.
// - The game calls Service() once per frame. All network input and all callbacks happen
//   inside Service(): listener callbacks fire only there, in the order the events
//   happened, never from inside another operation. Operations that send write to the
//   network at once (no frame of delay). Only the look-up of a host name for a connect runs
//   on a short-lived helper thread; its result is picked up by Service().
// - A callback may call any operation and may add or remove listeners; a listener removed
//   during a dispatch gets no further callbacks.
// - After an OnLoadScene callback, Service() stops dispatching for that call; the events
//   behind it follow in the next call, so the newly loaded scene's listeners receive them.
// - Time-outs and the smoothing of remote objects run on std::chrono::steady_clock. A
//   client whose Service() is not called for longer than the disconnect time-out reports
//   a client time-out at its next call (the server has dropped it by then).
//
// Connection flow (ClientState): name server (authenticate, get the regions and a master
// server) -> master server (lobby, matchmaking) -> game server (the room) -> back to the
// master server after leaving the room. Each operation that starts something returns
// whether it could be started; the outcome arrives through the callbacks.
//
// Records returned by pointer (Room, Player) stay valid until the client joins another
// room or the record is removed (a player who left for good); NetworkObject pointers until
// the object is destroyed or the room left. References passed to callbacks are valid for the
// call. The game may keep Player pointers for the life of its match scene.
//
// Networked objects, as the game uses them: Instantiate() returns the view id of a new clone
// and the caller creates its own copy (and runs its own creation callback); every other
// player gets OnInstantiate and creates a copy, also players who join later. The owner
// calls SetObjectPose() with its object's position and rotation every frame; the others read
// ObjectPose() every frame for the smoothed pose. Remote calls address a view id; whoever
// handles OnRemoteCall finds the component by view id and method name.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/protocol/Value.h"

namespace roomservice {

class RoomTape;

// The client's state, as the lobby's status line shows it.
enum class ClientState {
  PeerCreated,  // constructed, never connected
  ConnectingToNameServer,
  ConnectedToNameServer,
  Authenticating,  // waiting for the name or master server to accept the client
  Authenticated,   // the name server answered; about to go to the master server
  DisconnectingFromNameServer,
  ConnectingToMasterServer,
  ConnectedToMasterServer,  // ready for matchmaking (OnConnectedToMaster)
  JoiningLobby,
  JoinedLobby,
  DisconnectingFromMasterServer,  // on the way to a game server
  ConnectingToGameServer,
  ConnectedToGameServer,
  Joining,  // asking for a room (master server) or entering it (game server)
  Joined,   // in a room
  Leaving,
  DisconnectingFromGameServer,
  Disconnecting,
  Disconnected,
  ConnectWithFallbackProtocol,  // kept for completeness: this client has one protocol and never enters it
};
const char* ClientStateName(ClientState state);

// Why the client was disconnected (OnDisconnected). The order is fixed: games keep tables
// by position. Causes 4 to 8 are the ones a reconnect can recover from.
enum class DisconnectCause {
  None,                               // not disconnected yet
  ExceptionOnConnect,                 // the server could not be reached
  DnsExceptionOnConnect,              // the server's host name could not be resolved
  ServerAddressInvalid,               // the server address is not "host:port"
  Exception,                          // the server sent something this client cannot read
  ServerTimeout,                      // the server stopped hearing this client
  ClientTimeout,                      // this client stopped hearing the server (or was not serviced)
  DisconnectByServerLogic,            // the server closed the connection (shutdown, replaced)
  DisconnectByServerReasonUnknown,    // the server closed it without a known reason
  InvalidAuthentication,              // unknown application id or protocol version
  CustomAuthenticationFailed,         // kept for completeness: the service has no custom authentication
  AuthenticationTicketExpired,        // kept for completeness: expired tickets are renewed instead
  MaxCcuReached,                      // the server holds as many clients as it may
  InvalidRegion,                      // the region code is not served
  OperationNotAllowedInCurrentState,  // kept for completeness: refused operations get error replies
  DisconnectByClientLogic,            // Disconnect() was called
  DisconnectByOperationLimit,         // this client sent more messages per second than allowed
  DisconnectByDisconnectMessage,      // kept for completeness: the service sends no such message
};
// The cause's name as written in the enum, e.g. "ClientTimeout".
const char* DisconnectCauseName(DisconnectCause cause);

inline constexpr std::uint16_t DEFAULT_PORT = 5070;
inline constexpr const char* DEFAULT_SERVER_ADDRESS = "127.0.0.1:5070";

// The form of ConnectionSettings::server: "host:port" or "host" (DEFAULT_PORT), the host an IPv4
// address or a name, the port 1 to 65535. False when the text is not of that form (the name
// itself is looked up only when connecting).
bool ParseServerAddress(const std::string& text, std::string& host, std::uint16_t& port);

// The project's connection settings.
struct ConnectionSettings {
  std::string appId;  // required; rooms are shared only with the same id and version
  std::string appVersion;
  std::string fixedRegion;                      // preferred region code; "" lets the name server choose
  std::string server = DEFAULT_SERVER_ADDRESS;  // the name server, "host:port" (IPv4 or a name)
  std::uint32_t connectTimeoutMs = 5000;        // giving up on a server that does not answer
  std::uint32_t disconnectTimeoutMs = 10000;    // a connection that hears nothing this long is lost
  int sendRate = 15;                            // poses per second sent for own networked objects, kept within 10 to 20
};

struct RegionInfo {
  std::string code;
};

struct RoomOptions {
  int maxPlayers = 0;          // 0: the server's limit
  bool publishUserId = false;  // others see each player's user id
  bool isVisible = true;       // listed in the lobby and found by a random join
  bool isOpen = true;          // others may join
  int playerTtlMs = 0;         // how long a player who left as inactive or dropped keeps its seat; -1: longest allowed
  int emptyRoomTtlMs = 0;      // how long a room without active players is kept
};

// A player of the current room (or the local player before any room).
struct Player {
  int actorNumber = -1;  // -1 outside a room
  std::string nickname;
  std::string userId;  // given by the server; "" for others unless the room publishes ids
  bool isMasterClient = false;
  bool isInactive = false;
  bool isLocal = false;
  Table customProperties;  // last known values; local edits stay local until the server reports a change
};

struct Room {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool publishUserId = false;
  int playerTtlMs = 0;
  int emptyRoomTtlMs = 0;
  int masterClientId = 0;         // actor number of the master client
  std::map<int, Player> players;  // by actor number, inactive players included
  int PlayerCount() const { return static_cast<int>(players.size()); }
};

// An entry of the lobby's room list.
struct RoomInfo {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  bool removedFromList = false;  // in an update: the room left the list
};

struct ErrorInfo {
  short code = 0;  // the server's return code
  std::string message;
  std::uint8_t requestType = 0;
};

enum class EventReceivers { Others, All, MasterClient };
enum class Delivery { Reliable, Unreliable };

struct EventData {
  std::uint8_t code = 0;
  Value content;
  int senderActorNumber = 0;
};

struct RemoteCallInfo {
  int viewId = 0;
  std::string method;
  ValueArray arguments;
  int senderActorNumber = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Position and rotation in degrees about the z axis (the game is 2D).
struct Pose {
  Vec3 position;
  float rotation = 0;
};

struct NetworkObject {
  int viewId = 0;
  int ownerActorNumber = 0;
  std::string templateName;
  bool isMine = false;
  Pose pose;  // as created, or the last pose the server knew when this client joined
};

// Callbacks, all delivered inside RoomClient::Service() on the main thread. Every method
// has an empty default; override what you need.
class RoomClientListener {
 public:
  virtual ~RoomClientListener() = default;

  virtual void OnConnectedToMaster() {}
  virtual void OnDisconnected(DisconnectCause /*cause*/) {}
  virtual void OnRegionListReceived(const std::vector<RegionInfo>& /*regions*/) {}
  virtual void OnCustomAuthenticationFailed(const std::string& /*debugMessage*/) {}  // never fired by this service
  virtual void OnErrorInfo(const ErrorInfo& /*errorInfo*/) {}  // a refused operation without its own failure callback

  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*changedRooms*/) {}

  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(short /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(short /*returnCode*/, const std::string& /*message*/) {}
  // A random join that found no open room has a message ending in "no match found".
  virtual void OnJoinRandomFailed(short /*returnCode*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}

  virtual void OnPlayerEnteredRoom(const Player& /*newPlayer*/) {}
  // otherPlayer.isInactive tells a player who may come back from one who is gone.
  virtual void OnPlayerLeftRoom(const Player& /*otherPlayer*/) {}
  virtual void OnMasterClientSwitched(const Player& /*newMasterClient*/) {}
  virtual void OnPlayerPropertiesUpdate(const Player& /*targetPlayer*/, const Table& /*changedProps*/) {}
  virtual void OnRoomFlagsChanged(bool /*isOpen*/, bool /*isVisible*/) {}

  virtual void OnEvent(const EventData& /*event*/) {}
  // Only for objects this client knows; calls for destroyed objects are dropped.
  virtual void OnRemoteCall(const RemoteCallInfo& /*call*/) {}
  // Another player's networked clone appeared: create the local copy. Not called for
  // this client's own Instantiate, whose caller creates its object itself.
  virtual void OnInstantiate(const NetworkObject& /*object*/) {}
  // A networked object went away (its owner or the master destroyed it, or its owner left).
  virtual void OnDestroy(int /*viewId*/) {}
  // Load the scene with this build index (asked by this client or by the room's master).
  virtual void OnLoadScene(int /*buildIndex*/) {}
};

class RoomClient {
 public:
  RoomClient();
  ~RoomClient();  // closes any connection at once, without callbacks
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  // Records what this client takes in on `tape`, or plays the tape in place of the network
  // (RoomTape.h). Set before the first connection; the tape outlives the client's use of it.
  void UseTape(RoomTape* tape);

  void AddListener(RoomClientListener* listener);
  void RemoveListener(RoomClientListener* listener);

  // Reads the network and delivers callbacks. Call once per frame.
  void Service();

  // ---- connection ---------------------------------------------------------------------
  // Each returns whether the attempt could be started (false when a connection is already
  // up or being made, or the settings lack an application id). While Disconnecting, a
  // start is kept and begins right after OnDisconnected.
  bool ConnectUsingSettings(const ConnectionSettings& settings);
  bool ConnectToRegion(const std::string& regionCode);  // the last settings, another region
  bool ReconnectToMaster();                             // to the last master server, after a disconnect
  bool ReconnectAndRejoin();                            // to the last room's game server, rejoining with the token
  void Disconnect();                                    // OnDisconnected(DisconnectByClientLogic) follows

  ClientState State() const;
  bool IsConnected() const;          // any state but PeerCreated and Disconnected
  bool IsConnectedAndReady() const;  // on the master server (lobby or not) or in a room
  DisconnectCause LastDisconnectCause() const;
  // The region of the last master-server connection: the region code followed by two
  // more characters (e.g. "eu/0"); "" before the first connection.
  const std::string& CurrentRegion() const;
  const std::vector<RegionInfo>& Regions() const;
  const ConnectionSettings& Settings() const;

  // ---- local player -------------------------------------------------------------------
  void SetNickname(const std::string& nickname);
  const std::string& Nickname() const;
  // Merges into the local player's table (a nil value removes a key). In a room the change
  // goes to every player, this one included, and OnPlayerPropertiesUpdate reports it when
  // the server has applied it; outside a room it is kept and sent with the next join.
  bool SetLocalPlayerProperties(const Table& properties);
  Player& LocalPlayer();

  // ---- lobby and matchmaking ----------------------------------------------------------
  bool JoinLobby();
  bool LeaveLobby();
  bool InLobby() const;
  const std::vector<RoomInfo>& RoomList() const;  // the lobby's current list

  bool CreateRoom(const std::string& roomName, const RoomOptions& options = {});  // "" lets the server name it
  bool JoinRoom(const std::string& roomName);
  bool JoinRandomRoom();  // any open, visible room that is not full
  // Leaves the room; with becomeInactive the seat is kept for the room's player
  // time-to-live. OnLeftRoom follows, then OnConnectedToMaster.
  bool LeaveRoom(bool becomeInactive = true);

  // ---- the current room ---------------------------------------------------------------
  bool InRoom() const;
  Room* CurrentRoom();  // null outside a room
  Player* MasterClient();
  bool IsMasterClient() const;
  Player* FindPlayer(int actorNumber);
  std::vector<Player*> PlayerList();  // by actor number
  bool SetRoomOpen(bool isOpen);
  bool SetRoomVisible(bool isVisible);

  // ---- events and remote calls --------------------------------------------------------
  // Receivers All includes this client: its event comes back through the server, in the
  // same order as the others see it.
  bool RaiseEvent(std::uint8_t eventCode, const Value& content, EventReceivers receivers = EventReceivers::Others,
                  Delivery delivery = Delivery::Reliable);
  // A call of `method` on the networked object viewId; receivers All includes this client
  // (through the server). Arguments are msgpack-able values (int, float, bool, string).
  bool RemoteCall(int viewId, const std::string& method, EventReceivers receivers = EventReceivers::Others,
                  const ValueArray& arguments = {});

  // ---- networked objects --------------------------------------------------------------
  // Creates a networked clone of a template; returns its view id (0 outside a room). The
  // caller creates its own copy; the others get OnInstantiate, also those who join later.
  int Instantiate(const std::string& templateName, const Vec3& position, float rotation = 0);
  // Owner or master client only; others get OnDestroy. No callback here for the caller.
  bool Destroy(int viewId);
  const NetworkObject* FindObject(int viewId) const;
  std::vector<const NetworkObject*> Objects() const;
  // The owner reports the pose of its object (every frame is fine); it is sent to the
  // others at the settings' send rate.
  void SetObjectPose(int viewId, const Pose& pose);
  // Own objects: the last pose set. Others': the received poses, smoothed, for now.
  std::optional<Pose> ObjectPose(int viewId);

  // ---- scenes -------------------------------------------------------------------------
  // With automatic scene sync on (default off), a scene the room's master client loads
  // through the service is loaded by the other players too, and by those who join later.
  void SetAutomaticallySyncScene(bool enabled);
  bool AutomaticallySyncScene() const;
  // Delivers OnLoadScene(buildIndex) to this client at the next Service(); as the master
  // client of a room with scene sync on, also to the other players.
  void LoadScene(int buildIndex);

  class Impl;

 private:
  std::unique_ptr<Impl> impl;
};

}  // namespace roomservice
