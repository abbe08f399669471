#pragma once
// A browser's view of binquake-roomd, for tests: a WebSocket connection to the door
// (ws://127.0.0.1:WSPORT/PORT) that speaks the room-service protocol by hand, one binary
// message per msgpack message, and can send what a browser never would (text, huge or
// malformed messages, floods). Everything runs on the calling thread: the connection only
// reads, answers pings and notices the close while one of its calls waits.

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/protocol/MessageCodec.h"

namespace roomservice::testing {

class WebSocketClient {
 public:
  WebSocketClient();
  ~WebSocketClient();

  // Upgrades at /PORT (or `path` as given); false with the HTTP status of a refusal in
  // refusedStatus (0: no answer within the time-out, or no connection).
  bool Connect(std::uint16_t wsPort, std::uint16_t listenerPort, int timeoutMs = 2000);
  bool ConnectPath(std::uint16_t wsPort, const std::string& path, int timeoutMs = 2000);
  int refusedStatus = 0;

  bool Send(const protocol::Message& message);
  bool SendBytes(const std::vector<std::uint8_t>& bytes);
  bool SendText(const std::string& text);
  bool Ping();
  // The next message, or nothing within the time-out (or once closed).
  std::optional<protocol::Message> Receive(int timeoutMs = 2000);
  template <class T>
  std::optional<T> ReceiveType(int timeoutMs = 2000);
  // Reads (and answers pings) for this long, keeping what arrives.
  void Pump(int milliseconds);
  // True once the server has closed the connection; the close code in closeCode (0: the
  // TCP connection ended without a close frame).
  bool WaitForClose(int timeoutMs = 3000);
  bool IsOpen() const { return open; }
  int closeCode = -1;

  // Name-server or master-server authentication on this connection: fills what it answers.
  bool Authenticate(protocol::AuthRole role, const std::string& region = "eu", const std::string& ticket = "");
  protocol::AuthenticateReply authenticated;

 private:
  void StartRead();
  // Runs the connection's work until done() or the time-out; false on the time-out.
  template <class Done>
  bool RunUntil(Done done, int timeoutMs);

  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::beast::tcp_stream> stream;
  boost::beast::flat_buffer buffer;
  std::deque<std::vector<std::uint8_t>> received;
  bool open = false;
  bool reading = false;
};

template <class T>
std::optional<T> WebSocketClient::ReceiveType(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::optional<protocol::Message> message = Receive(static_cast<int>(std::max<long>(0, left.count())));
    if (!message) return std::nullopt;
    if (T* typed = std::get_if<T>(&*message)) return *typed;
  }
}

}  // namespace roomservice::testing
