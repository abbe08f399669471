#pragma once
// The roles of one listener driven in-process, without ENet: a RoomHost that records what
// would be sent instead of sending it, sessions without a peer, and a clock that moves
// only when the test says so. What the transport would do around the roles (drop messages
// of a closing session, tell the roles of a lost connection) the harness does by hand.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "roomservice/protocol/Messages.h"
#include "roomservice/server/Roles.h"
#include "roomservice/server/Room.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/Session.h"

namespace roomservice::testing {

class RecordingHost final : public server::RoomHost {
 public:
  struct Sent {
    const server::Session* to;
    protocol::Message message;
    bool reliable;
  };

  explicit RecordingHost(server::ServerContext& context) : context(context) {}

  void Send(server::Session& to, const protocol::Message& message, bool reliable) override;
  void Broadcast(const std::vector<server::Session*>& to, const protocol::Message& message, bool reliable) override;
  void SendError(server::Session& to, std::uint32_t requestId, protocol::MessageType requestType,
                 protocol::ReturnCode code, const std::string& text) override;
  // Marks the session closing, as the transport does; the disconnect itself is the test's.
  void Disconnect(server::Session& session, protocol::DisconnectReason reason) override;
  const server::ServerConfig& Config() const override { return context.config; }
  server::RoomDirectory& Directory() override { return *context.directory; }

  std::vector<Sent> sent;  // a broadcast appears once per receiver
  std::vector<std::pair<const server::Session*, protocol::DisconnectReason>> disconnects;

 private:
  server::ServerContext& context;
};

class RoleHarness {
 public:
  // One listener, regions "eu" and "us", application "binquake-test", short lobby interval.
  static server::ServerConfig TestConfig();

  explicit RoleHarness(server::ServerConfig config = TestConfig());

  server::Session& Connect(const std::string& ip = "10.0.0.1");
  // As the transport hands a decoded message to the roles: not once the session closes.
  void Deliver(server::Session& from, protocol::Message message, bool reliable = true);
  // Moves the clock by `ms` in steps of the listener's round, running the roles' tick.
  void Advance(std::uint64_t ms);
  // The session's connection is gone (dropped, timed out or disconnected).
  void Drop(server::Session& session);

  // A ticket from the name server, on a connection of its own.
  std::string Ticket(const std::string& ip = "10.0.0.1");
  // A connection authenticated on the master server with a fresh ticket.
  server::Session& OnMaster(const std::string& nickname, const std::string& ip = "10.0.0.1");
  // A connection that sent a JoinGame; seated unless it was refused (an ErrorReply says why).
  server::Session& EnterGame(protocol::JoinMode mode, const std::string& roomName, const std::string& ticket,
                             const protocol::RoomOptionsRecord& options = {}, const std::string& rejoinToken = "",
                             const std::string& ip = "10.0.0.1");
  static protocol::JoinGame JoinRequest(protocol::JoinMode mode, const std::string& roomName,
                                        const std::string& ticket);

  template <class T>
  std::vector<T> Received(const server::Session& session) const {
    std::vector<T> found;
    for (const RecordingHost::Sent& sent : host.sent)
      if (sent.to == &session)
        if (const T* message = std::get_if<T>(&sent.message)) found.push_back(*message);
    return found;
  }
  template <class T>
  std::optional<T> Last(const server::Session& session) const {
    std::vector<T> found = Received<T>(session);
    if (found.empty()) return std::nullopt;
    return found.back();
  }
  std::size_t SentTo(const server::Session& session) const;
  void ClearSent() { host.sent.clear(); }

  std::uint64_t now = 1'000'000;
  server::ServerContext context;
  RecordingHost host;
  server::Roles roles;
  std::vector<std::unique_ptr<server::Session>> sessions;
};

}  // namespace roomservice::testing
