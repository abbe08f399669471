/*
 * Takes one accepted TCP connection from its HTTP upgrade to the end of its WebSocket session.
 * Upgrade, ReadRequest, OnRequest and OnAccepted follow each other on the strand; after them a
 * read loop pushes events into the listener's inbox while a timer watches for silence. Replies go
 * the other way: Send, Close and Abort change a queue under the mutex on the caller's thread, and
 * one WriteNext chain on the strand empties it. Failures and closes meet in Teardown. Pending
 * handlers hold a shared_ptr, so the object lives as long as an operation waits.
 */
#include "roomservice/server/WebSocketConnection.h"

#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "roomservice/protocol/PeerLiveness.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/WebSocketInbox.h"

namespace roomservice::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {
// An upgrade request is a line and a few headers; a browser's fit in far less.
constexpr std::uint32_t REQUEST_HEADER_LIMIT = 8192;

// "/PORT" with PORT a decimal UDP port, nothing before or after it.
std::optional<std::uint16_t> PortOfPath(beast::string_view target) {
  // A slash and one to five digits. "/70000" passes here and fails the range check below.
  if (target.size() < 2 || target.size() > 6 || target.front() != '/') return std::nullopt;
  unsigned value = 0;
  const char* first = target.data() + 1;
  const char* last = target.data() + target.size();
  // No leading zero, so a port has one spelling only: "/80" is read, "/080" is not.
  if (*first == '0') return std::nullopt;
  const auto [end, error] = std::from_chars(first, last, value);
  // from_chars stops at the first non-digit without an error; comparing `end` with `last` is what
  // refuses "/80a".
  if (error != std::errc() || end != last || value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}
}  // namespace

template <class NextLayer>
WebSocketConnection<NextLayer>::~WebSocketConnection() {
  // Destroyed unfinished only when the door's I/O ends with it still open.
  if (upgradeDone) upgradeDone(false);
  // Teardown empties this callback after calling it, so the door counts the connection out once,
  // whichever of the two comes first.
  if (ended) ended();
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Upgrade(Route route, UpgradeDone done) {
  upgradeDone = std::move(done);
  this->route = std::move(route);
  parser.emplace();
  parser->header_limit(REQUEST_HEADER_LIMIT);
  // An upgrade carries no body; a request that announces one fails the read and ends in Teardown.
  parser->body_limit(0);
  // On the connection's own strand from here on.
  boost::asio::post(stream.get_executor(), [self = this->shared_from_this()] {
    // The TLS handshake, the request and the answer: all within the handshake time-out.
    beast::get_lowest_layer(self->stream).expires_after(std::chrono::milliseconds(self->limits.handshakeTimeoutMs));
    // Chosen at compile time: a plain tcp_stream has no async_handshake, so this branch must not
    // be compiled for it.
    if constexpr (SECURE) {
      self->stream.next_layer().async_handshake(boost::asio::ssl::stream_base::server, [self](beast::error_code error) {
        if (error) return self->Teardown();
        self->ReadRequest();
      });
    } else {
      self->ReadRequest();
    }
  });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::ReadRequest() {
  // Read below the WebSocket layer, because the path must be routed before the upgrade is accepted
  // or refused.
  http::async_read(stream.next_layer(), buffer, *parser,
                   [self = this->shared_from_this()](beast::error_code error, std::size_t) { self->OnRequest(error); });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Drop() {
  // Posted, since `torn`, `inbox` and the stream belong to the strand. If the connection is
  // already over by then, Teardown returns at once.
  boost::asio::post(stream.get_executor(), [self = this->shared_from_this()] { self->Teardown(); });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::OnRequest(beast::error_code error) {
  // A completion already queued when Teardown closed the socket can still arrive, even without an
  // error; the other handlers check for the same reason.
  if (torn) return;
  if (error) return Teardown();
  const auto& request = parser->get();
  if (!websocket::is_upgrade(request)) return Refuse(http::status::upgrade_required);
  const std::optional<std::uint16_t> port = PortOfPath(request.target());
  // A malformed path and a port without a listener both give null here and get the same 404.
  WebSocketInbox* target = port ? route(*port) : nullptr;
  if (!target) return Refuse(http::status::not_found);
  inbox = target;
  // From here the WebSocket layer keeps the time: the rest of the upgrade and, later, the
  // closing handshake; silence is the liveness timer's.
  beast::get_lowest_layer(stream).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::milliseconds(limits.handshakeTimeoutMs);
  // The library's idle timer and its own pings stay off; OnLiveness does both jobs and reports the
  // silence to the listener first.
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  stream.set_option(timeouts);
  stream.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(http::field::server, "binquake-roomd"); }));
  // The packet limit is this connection's own (ReadMore), so that a message beyond it is
  // answered as on ENet; the library's own limit would close the connection with 1009.
  stream.read_message_max(0);
  // A reply goes out as one frame, not split by the library.
  stream.auto_fragment(false);
  stream.binary(true);
  // `request` refers into the parser, which is therefore kept until OnAccepted.
  stream.async_accept(
      request, [self = this->shared_from_this()](beast::error_code acceptError) { self->OnAccepted(acceptError); });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Refuse(http::status status) {
  // A member, not a local: async_write only refers to the response, which must outlive this call.
  // The deadline set in Upgrade still covers the write.
  refusal = std::make_shared<http::response<http::string_body>>(status, parser->get().version());
  refusal->set(http::field::server, "binquake-roomd");
  refusal->set(http::field::content_type, "text/plain");
  refusal->body() = status == http::status::not_found ? "No listener at this path; use /PORT with a listener's "
                                                        "UDP port.\n"
                                                      : "This is a WebSocket endpoint.\n";
  refusal->keep_alive(false);
  // Derives Content-Length from the body, so it comes after the body is set.
  refusal->prepare_payload();
  http::async_write(stream.next_layer(), *refusal,
                    [self = this->shared_from_this()](beast::error_code, std::size_t) { self->Teardown(); });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::OnAccepted(beast::error_code error) {
  if (torn) return;
  if (error) {
    inbox = nullptr;  // never a session: nobody to tell
    return Teardown();
  }
  parser.reset();
  // Bytes left from the request would otherwise count as the start of the first message.
  buffer.clear();
  FinishUpgrade(true);
  const std::uint64_t nowMs = ServerContext::NowMs();
  lastHeardMs = nowMs;
  // Buckets start full, with two seconds' worth: at 50 frames a second the peer may send 100 at
  // once.
  frames = Bucket{2 * limits.framesPerSecond, nowMs};
  bytes = Bucket{2 * limits.bytesPerSecond, nowMs};
  // Pings, pongs and the peer's close count as hearing from it, and as frames.
  stream.control_callback([this](websocket::frame_type, beast::string_view payload) { Heard(1, payload.size()); });
  // Pushed before the first read starts, so Opened goes into the inbox ahead of this connection's
  // messages.
  inbox->Push(WebSocketEvent{WebSocketEvent::Kind::Opened, this->shared_from_this(), {}});
  ReadMore();
  ArmLiveness();
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::ReadMore() {
  // One byte beyond the limit is enough to know a message is too large.
  const std::size_t room = limits.packetLimit + 1 - std::min(buffer.size(), limits.packetLimit);
  stream.async_read_some(buffer, room, [self = this->shared_from_this()](beast::error_code error, std::size_t count) {
    self->OnRead(error, count);
  });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::OnRead(beast::error_code error, std::size_t count) {
  if (torn) return;
  if (error) return Teardown();
  // Charged per read, before the message is judged: a message that arrives in three reads costs
  // three frames.
  Heard(1, count);
  // Without another ReadMore the reading ends here. The liveness timer goes on, so a connection
  // left open after this still runs into the peer time-out.
  if (referred) return;  // over its rates: the listener cuts it off
  if (stream.got_text()) return Refer(WebSocketEvent::Kind::TextFrame);
  // Checked on partial messages too, so a huge one is reported once it passes the limit, without
  // being read to its end.
  if (buffer.size() > limits.packetLimit) return Refer(WebSocketEvent::Kind::Oversized);
  // Until the message is done its parts gather in the buffer. The finished one is copied out,
  // since the buffer is used again for the next.
  if (stream.is_message_done()) {
    const auto data = buffer.data();
    const auto* first = static_cast<const std::uint8_t*>(data.data());
    inbox->Push(WebSocketEvent{WebSocketEvent::Kind::Message, this->shared_from_this(),
                               std::vector<std::uint8_t>(first, first + data.size())});
    buffer.clear();
  }
  ReadMore();
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Heard(double frameCount, std::size_t byteCount) {
  // Runs for data reads and, through the control callback, for control frames. Both buckets are
  // charged before either result is looked at, so an overdrawn one doesn't spare the other.
  const std::uint64_t nowMs = ServerContext::NowMs();
  lastHeardMs = nowMs;
  const bool framesOk = Charge(frames, limits.framesPerSecond, frameCount, nowMs);
  const bool bytesOk = Charge(bytes, limits.bytesPerSecond, static_cast<double>(byteCount), nowMs);
  if (!framesOk || !bytesOk) Refer(WebSocketEvent::Kind::Flooded);
}

template <class NextLayer>
bool WebSocketConnection<NextLayer>::Charge(Bucket& bucket, double rate, double amount, std::uint64_t nowMs) const {
  // Token bucket, refilled by elapsed time and capped at two seconds' worth. At rate 10 a full
  // bucket holds 20: twenty frames at once bring it to 0 and pass, the next brings it to -1 and
  // fails. A pause of 250 ms gives back 2.5.
  if (rate <= 0) return true;
  // Also keeps the unsigned subtraction from wrapping if the time given is not later than the
  // last.
  if (nowMs > bucket.lastMs) {
    bucket.tokens = std::min(2 * rate, bucket.tokens + rate * static_cast<double>(nowMs - bucket.lastMs) / 1000.0);
    bucket.lastMs = nowMs;
  }
  bucket.tokens -= amount;
  return bucket.tokens >= 0;
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Refer(WebSocketEvent::Kind kind) {
  // One complaint per connection: the listener's answer closes it.
  if (referred) return;
  referred = true;
  inbox->Push(WebSocketEvent{kind, this->shared_from_this(), {}});
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::ArmLiveness() {
  liveness.expires_after(std::chrono::milliseconds(protocol::PingIntervalFor(limits.peerTimeoutMs)));
  liveness.async_wait([self = this->shared_from_this()](beast::error_code error) {
    // Teardown cancels the wait, which then completes with an error; not re-arming releases the
    // timer's hold on the connection.
    if (!error) self->OnLiveness();
  });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::OnLiveness() {
  if (torn) return;
  const std::uint64_t nowMs = ServerContext::NowMs();
  // The min makes this 0 rather than a huge unsigned number should lastHeardMs be ahead of the
  // clock.
  const std::uint64_t quietMs = nowMs - std::min(lastHeardMs, nowMs);
  if (quietMs >= limits.peerTimeoutMs) {
    // Lost as a silent ENet peer is: the listener keeps its seat and tells nobody.
    inbox->Push(WebSocketEvent{WebSocketEvent::Kind::Silent, this->shared_from_this(), {}});
    // Cleared so that Teardown doesn't push Closed after Silent.
    inbox = nullptr;
    return Teardown();
  }
  // The library allows one outstanding ping at a time, and none is wanted once the close has
  // begun. The pong comes back through Heard, which renews lastHeardMs.
  if (!pinging && !closing && quietMs >= protocol::PingIntervalFor(limits.peerTimeoutMs)) {
    pinging = true;
    stream.async_ping({}, [self = this->shared_from_this()](beast::error_code error) {
      self->pinging = false;
      if (error) self->Teardown();
    });
  }
  ArmLiveness();
}

template <class NextLayer>
bool WebSocketConnection<NextLayer>::Send(Bytes message) {
  std::lock_guard<std::mutex> lock(mutex);
  // Once closing, a message is dropped but reported as taken; false is kept for a full queue.
  if (closeCode) return true;
  // The message being written still counts. With a cap of 1000 and 900 queued, 100 more bytes fit
  // and 101 are refused, leaving the queue as it was.
  if (limits.maxQueuedBytes > 0 && queuedBytes + message->size() > limits.maxQueuedBytes) return false;
  queuedBytes += message->size();
  queue.push_back(std::move(message));
  // True from the post until WriteNext finds the queue empty. It keeps a second chain from
  // starting, as the stream allows one write at a time.
  if (!writeScheduled) {
    writeScheduled = true;
    boost::asio::post(stream.get_executor(), [self = this->shared_from_this()] { self->WriteNext(); });
  }
  return true;
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Close(std::uint16_t code) {
  std::lock_guard<std::mutex> lock(mutex);
  // The first code wins. Messages queued before it are still sent, because WriteNext closes only
  // on an empty queue.
  if (closeCode) return;
  closeCode = code;
  if (!writeScheduled) {
    writeScheduled = true;
    boost::asio::post(stream.get_executor(), [self = this->shared_from_this()] { self->WriteNext(); });
  }
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Abort(std::uint16_t code) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The front may be on its way; its buffer must live until the write ends.
    if (writeScheduled && !queue.empty()) {
      queue.erase(queue.begin() + 1, queue.end());
      queuedBytes = queue.front()->size();
    } else {
      queue.clear();
      queuedBytes = 0;
    }
  }
  // Outside the block above, since Close takes the same non-recursive mutex.
  Close(code);
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::WriteNext() {
  if (torn) return;
  Bytes next;
  std::optional<std::uint16_t> closeWith;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!queue.empty()) {
      // The front stays queued until its write completes: `next` goes when this function returns,
      // and the queue then keeps the bytes alive.
      next = queue.front();
    } else {
      // Cleared under the same lock that saw the queue empty. Otherwise a Send in between would
      // count on a chain that is about to end, and its message would wait.
      writeScheduled = false;
      if (closeCode && !closing) closeWith = closeCode;
    }
  }
  if (next) {
    stream.async_write(boost::asio::buffer(*next),
                       [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                         if (error) return self->Teardown();
                         {
                           std::lock_guard<std::mutex> lock(self->mutex);
                           self->queuedBytes -= self->queue.front()->size();
                           self->queue.pop_front();
                         }
                         self->WriteNext();
                       });
    return;
  }
  if (!closeWith) return;
  closing = true;
  // Sends the close frame and waits for the peer's, at most for the handshake time-out set in
  // OnRequest. Success or not, the socket goes next.
  stream.async_close(websocket::close_reason(*closeWith),
                     [self = this->shared_from_this()](beast::error_code) { self->Teardown(); });
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::Teardown() {
  if (torn) return;
  torn = true;
  liveness.cancel();
  // Closes the TCP socket directly, with no close frame or TLS shutdown. Operations still pending
  // then fail, and their handlers find `torn` set.
  beast::get_lowest_layer(stream).close();
  // Does nothing for a session, whose upgrade was reported in OnAccepted.
  FinishUpgrade(false);
  if (inbox) inbox->Push(WebSocketEvent{WebSocketEvent::Kind::Closed, this->shared_from_this(), {}});
  inbox = nullptr;
  if (ended) {
    ended();
    ended = nullptr;
  }
}

template <class NextLayer>
void WebSocketConnection<NextLayer>::FinishUpgrade(bool upgraded) {
  if (!upgradeDone) return;
  const UpgradeDone done = std::move(upgradeDone);
  // A moved-from std::function has no specified state, so it is emptied by hand; the test above
  // and the destructor rely on that.
  upgradeDone = nullptr;
  done(upgraded);
}

// The member definitions live in this source file, so a stream type used elsewhere needs its
// instantiation here.
template class WebSocketConnection<beast::tcp_stream>;
template class WebSocketConnection<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace roomservice::server
