#pragma once
// The load clients of one load thread as browsers would connect: each a WebSocket
// connection to the server's door at ws://127.0.0.1:WSPORT/PORT, one binary message per
// protocol message. All of them run on the thread that calls Poll, which hands what
// happened to the owner's callbacks.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace roomd_load {

class WebSocketClients {
 public:
  struct Callbacks {
    std::function<void(int client)> opened;
    std::function<void(int client, const std::uint8_t* data, std::size_t size)> received;
    std::function<void(int client)> closed;  // by either end, or it failed; also for a refused upgrade
  };

  WebSocketClients(std::uint16_t wsPort, Callbacks callbacks);
  ~WebSocketClients();

  // A new connection for `client` (one at a time per client) to the listener at UDP port `port`.
  void Connect(int client, std::uint16_t port);
  void Send(int client, std::vector<std::uint8_t> bytes);
  void Close(int client);  // the closing handshake; then closed()
  void Reset(int client);  // at once; no callback follows
  // Runs the connections' work for up to `milliseconds`.
  void Poll(int milliseconds);

 private:
  struct Connection;
  void ReadNext(const std::shared_ptr<Connection>& connection);
  void WriteNext(const std::shared_ptr<Connection>& connection);
  void Finish(const std::shared_ptr<Connection>& connection);

  boost::asio::io_context io;
  // Poll waits its time even while no connection has work under way.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepWaiting{io.get_executor()};
  const std::uint16_t wsPort;
  Callbacks callbacks;
  std::vector<std::shared_ptr<Connection>> byClient;
};

}  // namespace roomd_load
