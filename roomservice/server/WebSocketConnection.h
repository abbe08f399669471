#pragma once
// One TCP connection of the WebSocket door, on the door's I/O threads (all its handlers on
// one strand): the HTTP upgrade, then the session's reads, writes, pings and close.
//
// The upgrade must finish within the handshake time-out and name a listener's UDP port as its
// path (/PORT, else 404). Then every complete binary message goes to that listener's inbox;
// the connection meters frames and bytes as the datagram guard meters an ENet source, stops
// reading at a message beyond the listener's packet limit or a text message, and tells the
// listener, which answers as it would on ENet. A connection silent for the peer time-out is
// dropped; a quiet one is pinged a few times within it (protocol/PeerLiveness.h).
//
// NextLayer is the TCP stream for ws://, or TLS over it for wss:// (the TLS handshake then
// comes first, within the same time-out).

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "roomservice/server/WebSocketInbox.h"
#include "roomservice/server/WebSocketLink.h"

namespace roomservice::server {

struct WebSocketLimits {
  std::size_t packetLimit = 0;     // largest message read; a larger one is refused
  double framesPerSecond = 0;      // frames (messages and control frames), twice at once; 0: no limit
  double bytesPerSecond = 0;       // received bytes, twice at once; 0: no limit
  std::size_t maxQueuedBytes = 0;  // replies queued for the peer; 0: no cap
  std::uint32_t peerTimeoutMs = 10000;
  std::uint32_t handshakeTimeoutMs = 2000;  // the upgrade, and the closing handshake
};

template <class NextLayer>
class WebSocketConnection final : public WebSocketLink,
                                  public std::enable_shared_from_this<WebSocketConnection<NextLayer>> {
 public:
  using Socket = boost::asio::ip::tcp::socket;
  // The listener's inbox for a path's port, or null.
  using Route = std::function<WebSocketInbox*(std::uint16_t port)>;
  // Called once, on the strand, when the upgrade is over (true: it became a session).
  using UpgradeDone = std::function<void(bool upgraded)>;
  // Called once when the connection is over (its socket closed), for the door's counts.
  using Ended = std::function<void()>;

  // `streamArguments` make the NextLayer: the accepted socket (and the TLS context).
  template <class... StreamArguments>
  WebSocketConnection(std::string ip, std::uint16_t port, const WebSocketLimits& limits, Ended ended,
                      StreamArguments&&... streamArguments)
      : WebSocketLink(std::move(ip), port),
        stream(std::forward<StreamArguments>(streamArguments)...),
        limits(limits),
        liveness(stream.get_executor()),
        ended(std::move(ended)) {}
  ~WebSocketConnection() override;

  // On the door's thread after the accept: reads the upgrade request and answers it.
  void Upgrade(Route route, UpgradeDone done);
  // Closes the socket from any thread (the door stops, or it pushes out a stale upgrade).
  void Drop();

  bool Send(Bytes message) override;
  void Close(std::uint16_t code) override;
  void Abort(std::uint16_t code) override;

 private:
  using Stream = boost::beast::websocket::stream<NextLayer>;
  static constexpr bool SECURE = !std::is_same_v<NextLayer, boost::beast::tcp_stream>;
  struct Bucket {
    double tokens = 0;
    std::uint64_t lastMs = 0;
  };

  void ReadRequest();
  void OnRequest(boost::beast::error_code error);
  void Refuse(boost::beast::http::status status);
  void OnAccepted(boost::beast::error_code error);
  void ReadMore();
  void OnRead(boost::beast::error_code error, std::size_t bytes);
  void Heard(double frameCount, std::size_t byteCount);
  bool Charge(Bucket& bucket, double rate, double amount, std::uint64_t nowMs) const;
  void Refer(WebSocketEvent::Kind kind);  // what the listener must answer; once
  void ArmLiveness();
  void OnLiveness();
  void WriteNext();
  void Teardown();
  void FinishUpgrade(bool upgraded);

  Stream stream;
  const WebSocketLimits limits;
  boost::beast::flat_buffer buffer;  // the request, then the message being read
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> parser;
  std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> refusal;
  boost::asio::steady_timer liveness;
  UpgradeDone upgradeDone;
  Route route;
  Ended ended;
  WebSocketInbox* inbox = nullptr;  // the listener's, once the path named it

  // Strand only.
  std::uint64_t lastHeardMs = 0;
  Bucket frames, bytes;
  bool pinging = false;
  bool referred = false;  // the listener was told of a fault; nothing more is read
  bool closing = false;   // the close frame is on its way
  bool torn = false;

  // Shared with the listener's thread.
  std::mutex mutex;
  std::deque<Bytes> queue;  // the front is being written
  std::size_t queuedBytes = 0;
  bool writeScheduled = false;
  std::optional<std::uint16_t> closeCode;
};

using PlainWebSocketConnection = WebSocketConnection<boost::beast::tcp_stream>;
using SecureWebSocketConnection = WebSocketConnection<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace roomservice::server
