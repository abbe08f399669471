#pragma once
// binquake-roomd's WebSocket door for players whose platform has no UDP (browsers): one TCP
// port (ServerConfig::wsPort) whose path names the listener a client would have reached over
// ENet, ws://HOST:WSPORT/PORT with PORT that listener's UDP port. The door's own I/O threads
// do the HTTP upgrade and the socket work; each connection becomes a session of that
// listener through the listener's inbox, served on the listener's thread with the same
// roles, checks and limits as an ENet peer (Listener::ServeWebSockets).
//
// Before the upgrade the door bounds what a source may hold: open TCP connections per
// address (the address's connection quota plus its half-open allowance), unfinished upgrades
// per address and in all, and the time an upgrade may take. Beyond the bounds on open
// connections the socket is closed at once, as ENet ignores a connect it will not take;
// beyond those on unfinished upgrades the newcomer takes the place of the oldest, as on
// ENet, so a flood of stalled upgrades cannot keep real clients out.
//
// With a certificate and key (ServerConfig::wsTlsCert, wsTlsKey) the port speaks wss://: TLS
// first, then the same upgrade, all within the handshake time-out.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "roomservice/server/ServerConfig.h"
#include "roomservice/server/WebSocketConnection.h"

namespace roomservice::server {

class WebSocketInbox;

class WebSocketDoor {
 public:
  // `routes`: each listener's UDP port and its inbox, fixed from here on.
  WebSocketDoor(const ServerConfig& config, std::map<std::uint16_t, WebSocketInbox*> routes);
  ~WebSocketDoor();
  WebSocketDoor(const WebSocketDoor&) = delete;
  WebSocketDoor& operator=(const WebSocketDoor&) = delete;

  // Reads the TLS certificate and key, if any, and binds config.bindAddress:config.wsPort;
  // false with a reason.
  bool Open(std::string& error);
  std::uint16_t Port() const { return boundPort; }
  void Start();
  // No new connections; the open ones are closed and the I/O threads end. After the
  // listeners' own shutdown, which tells the sessions why.
  void Stop();

  // Limits of one connection, from the listeners' own.
  static WebSocketLimits LimitsFor(const ServerConfig& config);

 private:
  struct Pending {
    std::string ip;
    std::function<void()> drop;  // closes it at once
  };
  using PendingMap = std::map<std::uint64_t, Pending>;  // by serial: oldest first

  void Accept();
  void Admit(boost::asio::ip::tcp::socket socket);
  template <class Connection>
  void Begin(std::shared_ptr<Connection> connection, std::uint64_t serial);
  // The upgrade numbered `serial` is over (or was pushed out); its place is free.
  void Upgraded(std::uint64_t serial);
  // Under the lock: forgets the unfinished upgrade and hands back how to drop it.
  std::function<void()> Evict(PendingMap::iterator at);
  bool LoadCertificate(std::string& error);
  void Ended(const std::string& ip);

  const ServerConfig& config;
  const std::map<std::uint16_t, WebSocketInbox*> routes;
  const WebSocketLimits limits;

  std::optional<boost::asio::ssl::context> tls;  // with a certificate: wss://

  // Declared before the I/O context: connections it still holds as it goes release here.
  std::mutex mutex;
  std::unordered_map<std::string, std::size_t> openByAddress;
  std::unordered_map<std::string, std::size_t> upgradingByAddress;
  std::size_t open = 0;
  PendingMap upgrading;  // unfinished upgrades
  std::uint64_t nextSerial = 1;

  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor;
  boost::asio::steady_timer acceptPause;  // after a failed accept (out of descriptors)
  std::uint16_t boundPort = 0;
  std::vector<std::thread> threads;
  std::atomic<bool> stopped{false};
};

}  // namespace roomservice::server
