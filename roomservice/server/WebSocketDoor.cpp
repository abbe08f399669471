/*
 * Accepts TCP connections for WebSocket clients, bounds how many each address and the whole door
 * may hold, and starts a connection object for each one admitted. Open must succeed before Start,
 * which begins the accept loop and the threads that run it. Admit counts a socket in and may push
 * out an older upgrade; the connection later reports back through Upgraded and Ended, which count
 * it out. Those calls come from several I/O threads, so the counts and the table of pending
 * upgrades are touched only under the mutex.
 */
#include "roomservice/server/WebSocketDoor.h"

#include <spdlog/spdlog.h>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <limits>

#include "roomservice/server/Listener.h"

namespace roomservice::server {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
// Stands for "no limit": no count of open connections reaches it.
constexpr std::size_t NO_CAP = std::numeric_limits<std::size_t>::max();
constexpr int ACCEPT_PAUSE_MS = 50;

}  // namespace

WebSocketLimits WebSocketDoor::LimitsFor(const ServerConfig& config) {
  WebSocketLimits limits;
  limits.packetLimit = Listener::PacketLimit(config);
  // A WebSocket frame stands for a datagram: the same rates bound both.
  limits.framesPerSecond = config.maxDatagramsPerSecond;
  limits.bytesPerSecond = config.maxBytesPerSecond;
  // A 0 passes through unchanged and means no cap in Send, as a rate of 0 means no limit in
  // Charge.
  limits.maxQueuedBytes = config.maxQueuedBytesPerPeer;
  limits.peerTimeoutMs = config.peerTimeoutMs;
  limits.handshakeTimeoutMs = config.handshakeTimeoutMs;
  return limits;
}

// The configuration is held by reference and the inboxes by plain pointer, so both must outlive
// the door's threads.
WebSocketDoor::WebSocketDoor(const ServerConfig& config, std::map<std::uint16_t, WebSocketInbox*> routes)
    : config(config), routes(std::move(routes)), limits(LimitsFor(config)), acceptor(io), acceptPause(io) {}

// Joins the threads before the members go; destroying a std::thread that is still joinable ends
// the process.
WebSocketDoor::~WebSocketDoor() { Stop(); }

bool WebSocketDoor::LoadCertificate(std::string& error) {
  if (config.wsTlsCert.empty()) return true;
  tls.emplace(net::ssl::context::tls_server);
  // Leaves TLS 1.2 and later.
  tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 | net::ssl::context::no_sslv3 |
                   net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
  boost::system::error_code code;
  tls->use_certificate_chain_file(config.wsTlsCert, code);
  if (code) {
    error = "cannot read the WebSocket TLS certificate " + config.wsTlsCert + " (" + code.message() + ")";
    return false;
  }
  tls->use_private_key_file(config.wsTlsKey, net::ssl::context::pem, code);
  if (code) {
    error = "cannot read the WebSocket TLS key " + config.wsTlsKey + " (" + code.message() + ")";
    return false;
  }
  return true;
}

bool WebSocketDoor::Open(std::string& error) {
  if (!LoadCertificate(error)) return false;
  boost::system::error_code code;
  // Takes a numeric address only; a host name is not resolved and fails here.
  const net::ip::address address = net::ip::make_address(config.bindAddress, code);
  if (code) {
    error = "cannot use bind address " + config.bindAddress + " for WebSockets";
    return false;
  }
  const tcp::endpoint endpoint(address, config.wsPort);
  acceptor.open(endpoint.protocol(), code);
  // Lets a restarted server bind while connections of the previous run linger in TIME_WAIT. From
  // here each step runs only if those before it succeeded, so `code` holds the first failure.
  if (!code) acceptor.set_option(net::socket_base::reuse_address(true), code);
  if (!code) acceptor.bind(endpoint, code);
  if (!code) acceptor.listen(net::socket_base::max_listen_connections, code);
  if (code) {
    error = "cannot listen for WebSockets on " + config.bindAddress + ":" + std::to_string(config.wsPort) + " (" +
            code.message() + ")";
    return false;
  }
  // Asked of the socket, because a configured port of 0 lets the system pick one.
  boundPort = acceptor.local_endpoint().port();
  return true;
}

void WebSocketDoor::Start() {
  const char* scheme = tls ? "wss" : "ws";
  spdlog::info("WebSocket door on {}:{} ({}://HOST:{}/PORT for the listener at UDP port PORT)", config.bindAddress,
               boundPort, scheme, boundPort);
  // Before the threads start: io.run() returns at once when the context has no work, and the
  // pending accept is that work.
  Accept();
  const int count = std::max(1, config.wsThreads);
  for (int at = 0; at < count; ++at) threads.emplace_back([this] { io.run(); });
}

void WebSocketDoor::Stop() {
  // An explicit Stop is followed by the destructor's; the second finds the flag set and returns.
  // Not to be called from an I/O thread, which would then join itself.
  if (stopped.exchange(true)) return;
  // Every handler still waiting goes with the context, and with them the connections.
  io.stop();
  for (std::thread& thread : threads) thread.join();
  threads.clear();
}

void WebSocketDoor::Accept() {
  // The new socket gets a strand of its own as executor, so its handlers never overlap although
  // several threads run the context.
  acceptor.async_accept(net::make_strand(io), [this](boost::system::error_code error, tcp::socket socket) {
    if (stopped) return;
    if (!error) {
      // The next accept is requested only after Admit returns, so no two Admit calls run at once.
      Admit(std::move(socket));
      return Accept();
    }
    // Out of descriptors or memory: try again soon rather than spin.
    acceptPause.expires_after(std::chrono::milliseconds(ACCEPT_PAUSE_MS));
    acceptPause.async_wait([this](boost::system::error_code) {
      if (!stopped) Accept();
    });
  });
}

void WebSocketDoor::Admit(tcp::socket socket) {
  boost::system::error_code code;
  const tcp::endpoint remote = socket.remote_endpoint(code);
  // The peer may be gone already; the socket then closes as it leaves scope, before anything was
  // counted.
  if (code) return;
  net::ip::address address = remote.address();
  // On a dual-stack socket an IPv4 peer appears in mapped IPv6 form. Unwrapped, it shares one key,
  // and so one quota, with its plain IPv4 form.
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  std::string ip = address.to_string();
  // Replies and relays are small and must go at once, not wait for the peer's ack.
  socket.set_option(tcp::no_delay(true), code);
  std::uint64_t serial = 0;
  std::function<void()> evicted;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Open connections per address: its quota of sessions (which the listener applies as
    // on ENet, with an answer) plus its unfinished upgrades.
    const std::size_t perAddress =
        config.maxConnectionsPerAddress > 0
            ? config.maxConnectionsPerAddress + std::max<std::size_t>(config.maxHandshakesPerAddress, 1)
            : NO_CAP;
    // The allowance is at least 1 even if configured as 0: 100 clients and no handshake allowance
    // give 101 places. The sum per address is built alike: 4 connections and 2 handshakes give 6.
    const std::size_t total = config.maxClients + std::max<std::size_t>(config.maxHandshakesPerListener, 1);
    std::size_t& openHere = openByAddress[ip];
    if (openHere >= perAddress || open >= total) {
      // The lookup above created the entry if it was missing; a refused newcomer must not leave an
      // empty one behind.
      if (openHere == 0) openByAddress.erase(ip);
      return;  // the socket closes as it goes
    }
    // Counted before the connection exists; its Ended callback takes both counts back.
    ++openHere;
    ++open;
    // A real client finishes its upgrade within a few round trips; the oldest unfinished
    // one (of this address, or of all) is the likeliest to be stalled.
    const auto here = upgradingByAddress.find(ip);
    // The address's own bound comes first, and the `else` below limits a newcomer to one eviction.
    // With a bound of 3 and three pending, one goes and one comes, so it stays at 3.
    if (here != upgradingByAddress.end() && config.maxHandshakesPerAddress > 0 &&
        here->second >= config.maxHandshakesPerAddress) {
      // Serials grow with each admission and the map is ordered by them, so the first match is
      // this address's oldest.
      auto oldest = upgrading.begin();
      while (oldest != upgrading.end() && oldest->second.ip != ip) ++oldest;
      evicted = Evict(oldest);
    } else if (config.maxHandshakesPerListener > 0 && upgrading.size() >= config.maxHandshakesPerListener) {
      evicted = Evict(upgrading.begin());
    }
    serial = nextSerial++;
    // The drop action is still empty because the connection isn't built yet; Begin fills it in
    // before another Admit can look for one to evict.
    upgrading.emplace(serial, Pending{ip, nullptr});
    ++upgradingByAddress[ip];
  }
  // Called after the lock is released: it may let go of the last reference to a connection, whose
  // destructor calls Upgraded or Ended, and both take the mutex.
  if (evicted) evicted();
  if (tls)
    Begin(std::make_shared<SecureWebSocketConnection>(
              ip, remote.port(), limits, [this, ip] { Ended(ip); }, std::move(socket), *tls),
          serial);
  else
    Begin(std::make_shared<PlainWebSocketConnection>(
              ip, remote.port(), limits, [this, ip] { Ended(ip); }, std::move(socket)),
          serial);
}

std::function<void()> WebSocketDoor::Evict(PendingMap::iterator at) {
  // An upgrade pushed out earlier reports its end all the same; Upgraded then finds no entry, and
  // nothing is subtracted twice.
  if (at == upgrading.end()) return nullptr;
  std::function<void()> drop = std::move(at->second.drop);
  const auto here = upgradingByAddress.find(at->second.ip);
  // Done before the erase below, which destroys the address string being looked up.
  if (here != upgradingByAddress.end() && --here->second == 0) upgradingByAddress.erase(here);
  upgrading.erase(at);
  return drop;
}

template <class Connection>
void WebSocketDoor::Begin(std::shared_ptr<Connection> connection, std::uint64_t serial) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = upgrading.find(serial);
    if (found != upgrading.end())
      found->second.drop = [weak = std::weak_ptr<Connection>(connection)] {
        if (const auto alive = weak.lock()) alive->Drop();
      };
  }
  connection->Upgrade(
      [this](std::uint16_t port) -> WebSocketInbox* {
        // The routes are const from construction on, so the strands may read them without the
        // lock.
        const auto found = routes.find(port);
        return found == routes.end() ? nullptr : found->second;
      },
      [this, serial](bool) { Upgraded(serial); });
}

void WebSocketDoor::Upgraded(std::uint64_t serial) {
  std::lock_guard<std::mutex> lock(mutex);
  // Success and failure alike free the place. A connection that became a session still counts as
  // open until Ended.
  Evict(upgrading.find(serial));  // nothing to drop: it is over already
}

void WebSocketDoor::Ended(const std::string& ip) {
  std::lock_guard<std::mutex> lock(mutex);
  --open;
  const auto found = openByAddress.find(ip);
  // Entries go at zero, so the map holds only addresses with an open connection and doesn't grow
  // with each one ever seen.
  if (found != openByAddress.end() && --found->second == 0) openByAddress.erase(found);
}

}  // namespace roomservice::server
