/*
 * Drives one WebSocket connection with blocking calls on top of asynchronous Beast operations.
 * Connect or ConnectPath comes first; once the upgrade succeeds, StartRead keeps a read pending
 * that queues messages in received and notes the close. Handlers run only inside RunUntil or Pump,
 * so a call that waits for its own write also takes in what the server sends meanwhile. Receive
 * takes messages from that queue, and Authenticate is built on Send and ReceiveType.
 */
#include "WebSocketClient.h"

#include <boost/beast/http.hpp>

#include <chrono>

namespace roomservice::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

WebSocketClient::WebSocketClient() : stream(io) {}

// Drops the TCP connection without a close frame. The handler of a pending read does not run any
// more, since nothing runs io after this.
WebSocketClient::~WebSocketClient() {
  beast::error_code ignored;
  beast::get_lowest_layer(stream).socket().close(ignored);
}

template <class Done>
bool WebSocketClient::RunUntil(Done done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // An io_context that ran out of work stays stopped, and its run and poll functions return at
    // once until restart().
    if (io.stopped()) io.restart();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      // Even without time left, whatever has arrived is taken in.
      io.poll();
      return done();
    }
    io.run_one_for(deadline - now);
  }
  return true;
}

bool WebSocketClient::Connect(std::uint16_t wsPort, std::uint16_t listenerPort, int timeoutMs) {
  return ConnectPath(wsPort, "/" + std::to_string(listenerPort), timeoutMs);
}

// Two steps share one deadline: the connect handler starts the handshake, and finished is set by a
// connect error or by the end of the handshake. A time-out returns with refusedStatus still 0.
bool WebSocketClient::ConnectPath(std::uint16_t wsPort, const std::string& path, int timeoutMs) {
  refusedStatus = 0;
  bool finished = false;
  beast::error_code result;
  websocket::response_type response;
  beast::get_lowest_layer(stream).async_connect(
      tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), wsPort), [&](beast::error_code error) {
        if (error) {
          result = error;
          finished = true;
          return;
        }
        beast::error_code ignored;
        beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true), ignored);
        stream.async_handshake(response, "127.0.0.1", path, [&](beast::error_code handshakeError) {
          result = handshakeError;
          finished = true;
        });
      });
  if (!RunUntil([&] { return finished; }, timeoutMs)) return false;
  if (result) {
    refusedStatus = response.result_int();
    return false;
  }
  open = true;
  StartRead();
  return true;
}

void WebSocketClient::StartRead() {
  // Beast allows one pending read per stream; the flag keeps a second from starting.
  if (reading || !open) return;
  reading = true;
  stream.async_read(buffer, [this](beast::error_code error, std::size_t) {
    reading = false;
    if (error) {
      open = false;
      // A close frame gives its own code, such as 1000 for a normal close; any other error means
      // the connection ended without one.
      closeCode = error == websocket::error::closed ? stream.reason().code : 0;
      return;
    }
    const auto data = buffer.data();
    const auto* first = static_cast<const std::uint8_t*>(data.data());
    received.emplace_back(first, first + data.size());
    // async_read appends to the buffer, so without this the next message would begin with the
    // bytes of this one.
    buffer.clear();
    StartRead();
  });
}

bool WebSocketClient::Send(const protocol::Message& message) { return SendBytes(protocol::Encode(message)); }

bool WebSocketClient::SendBytes(const std::vector<std::uint8_t>& bytes) {
  if (!open) return false;
  bool finished = false;
  beast::error_code result;
  stream.binary(true);
  stream.async_write(boost::asio::buffer(bytes), [&](beast::error_code error, std::size_t) {
    result = error;
    finished = true;
  });
  return RunUntil([&] { return finished; }, 5000) && !result;
}

bool WebSocketClient::SendText(const std::string& text) {
  if (!open) return false;
  bool finished = false;
  beast::error_code result;
  // The mode stays set on the stream, so binary is restored below even when the write failed.
  stream.text(true);
  stream.async_write(boost::asio::buffer(text), [&](beast::error_code error, std::size_t) {
    result = error;
    finished = true;
  });
  const bool sent = RunUntil([&] { return finished; }, 5000) && !result;
  stream.binary(true);
  return sent;
}

// True means that the ping was written, not that a pong came back.
bool WebSocketClient::Ping() {
  if (!open) return false;
  bool finished = false;
  beast::error_code result;
  stream.async_ping({}, [&](beast::error_code error) {
    result = error;
    finished = true;
  });
  return RunUntil([&] { return finished; }, 5000) && !result;
}

// Messages that arrived before the close are still handed out. One that does not decode is taken
// off the queue and gives nullopt, just like a time-out.
std::optional<protocol::Message> WebSocketClient::Receive(int timeoutMs) {
  RunUntil([&] { return !received.empty() || !open; }, timeoutMs);
  if (received.empty()) return std::nullopt;
  const std::vector<std::uint8_t> bytes = std::move(received.front());
  received.pop_front();
  protocol::DecodeResult decoded = protocol::Decode(bytes);
  if (!decoded.ok) return std::nullopt;
  return std::move(decoded.message);
}

// With 0, handlers that are ready run without any waiting; a positive time is used up in full.
void WebSocketClient::Pump(int milliseconds) {
  if (io.stopped()) io.restart();
  io.poll();
  if (milliseconds > 0) RunUntil([] { return false; }, milliseconds);
}

bool WebSocketClient::WaitForClose(int timeoutMs) {
  return RunUntil([&] { return !open; }, timeoutMs);
}

// True means that a reply came, whatever it says: the caller reads the outcome from authenticated.
// Messages of other types that arrive before the reply are discarded by ReceiveType.
bool WebSocketClient::Authenticate(protocol::AuthRole role, const std::string& region, const std::string& ticket) {
  protocol::Authenticate request;
  request.requestId = 1;
  request.role = role;
  request.appId = "binquake-test";
  request.appVersion = "1";
  request.region = region;
  request.ticket = ticket;
  request.nickname = "browser";
  if (!Send(request)) return false;
  std::optional<protocol::AuthenticateReply> reply = ReceiveType<protocol::AuthenticateReply>();
  if (!reply) return false;
  authenticated = *reply;
  return true;
}

}  // namespace roomservice::testing
