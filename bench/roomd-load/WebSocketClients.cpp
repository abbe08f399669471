/*
 * Drives many WebSocket connections from one io_context, whose handlers run only inside Poll, so
 * nothing here is locked. Connect chains the TCP connect, the upgrade and then an endless read
 * loop, while Send feeds a queue that is written one message at a time. Errors in connecting,
 * reading or writing end in Finish, which reports closed() once. Handlers share ownership of their
 * connection, so it outlives its slot in byClient until the last of them has run.
 */
#include "WebSocketClients.h"

#include <chrono>
#include <string>

namespace roomd_load {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

struct WebSocketClients::Connection {
  explicit Connection(boost::asio::io_context& io, int client) : stream(io), client(client) {}
  websocket::stream<beast::tcp_stream> stream;
  int client;
  beast::flat_buffer buffer;
  std::deque<std::vector<std::uint8_t>> queue;  // the front is being written
  bool open = false;
  bool closing = false;
  bool done = false;  // closed() was called, or Reset: nothing more is reported
};

WebSocketClients::WebSocketClients(std::uint16_t wsPort, Callbacks callbacks)
    : wsPort(wsPort), callbacks(std::move(callbacks)) {}

WebSocketClients::~WebSocketClients() {
  for (auto& connection : byClient)
    if (connection) {
      // Marked first, so that no handler of a closed socket could still reach the callbacks.
      connection->done = true;
      beast::get_lowest_layer(connection->stream).close();
    }
}

void WebSocketClients::Connect(int client, std::uint16_t port) {
  // Slots are indexed by client number: client 5 on an empty vector makes six, the others null.
  if (static_cast<std::size_t>(client) >= byClient.size()) byClient.resize(static_cast<std::size_t>(client) + 1);
  auto connection = std::make_shared<Connection>(io, client);
  byClient[static_cast<std::size_t>(client)] = connection;
  const std::string path = "/" + std::to_string(port);
  beast::get_lowest_layer(connection->stream)
      .async_connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), wsPort), [this, connection, path](
                                                                                            beast::error_code error) {
        // Closing the socket completes pending operations with an error; after Reset that must not
        // be reported as a closed connection.
        if (connection->done) return;
        if (error) return Finish(connection);
        beast::error_code ignored;
        // Without this, small messages could be held back to be merged, and the delay would show
        // up in the measured latency.
        beast::get_lowest_layer(connection->stream).socket().set_option(tcp::no_delay(true), ignored);
        connection->stream.async_handshake("127.0.0.1", path, [this, connection](beast::error_code shake) {
          if (connection->done) return;
          if (shake) return Finish(connection);
          connection->open = true;
          connection->stream.binary(true);
          ReadNext(connection);
          // Sends what was queued during the handshake. It must come before opened(): a Send from
          // that callback into an empty queue starts its own write, and a check afterwards would
          // start a second one on the same message.
          if (!connection->queue.empty()) WriteNext(connection);
          callbacks.opened(connection->client);
        });
      });
}

void WebSocketClients::ReadNext(const std::shared_ptr<Connection>& connection) {
  connection->stream.async_read(connection->buffer, [this, connection](beast::error_code error, std::size_t) {
    if (connection->done) return;
    if (error) return Finish(connection);
    const auto data = connection->buffer.data();
    // The bytes belong to the buffer cleared just below, so the receiver must copy what it keeps.
    callbacks.received(connection->client, static_cast<const std::uint8_t*>(data.data()), data.size());
    connection->buffer.clear();
    // The callback may have called Reset, which ends the loop here.
    if (!connection->done) ReadNext(connection);
  });
}

void WebSocketClients::Send(int client, std::vector<std::uint8_t> bytes) {
  // The index is not checked as in Reset: Connect must have made the slot before.
  const std::shared_ptr<Connection>& connection = byClient[static_cast<std::size_t>(client)];
  if (!connection || connection->done || connection->closing) return;
  connection->queue.push_back(std::move(bytes));
  // A size of 1 means no write is under way. With more, the running write's handler gets to the
  // new message, as the stream allows only one write at a time.
  if (connection->open && connection->queue.size() == 1) WriteNext(connection);
}

void WebSocketClients::WriteNext(const std::shared_ptr<Connection>& connection) {
  // Only a view of the message is passed on, so the front stays queued until the write completes;
  // appending to a deque does not move it.
  connection->stream.async_write(boost::asio::buffer(connection->queue.front()),
                                 [this, connection](beast::error_code error, std::size_t) {
                                   if (connection->done) return;
                                   if (error) return Finish(connection);
                                   connection->queue.pop_front();
                                   if (!connection->queue.empty()) WriteNext(connection);
                                 });
}

void WebSocketClients::Close(int client) {
  std::shared_ptr<Connection> connection = byClient[static_cast<std::size_t>(client)];
  if (!connection || connection->done || connection->closing) return;
  connection->closing = true;
  // The read under way ends with the server's answering close frame, and reports it.
  connection->stream.async_close(websocket::close_code::normal, [](beast::error_code) {});
}

void WebSocketClients::Reset(int client) {
  if (static_cast<std::size_t>(client) >= byClient.size()) return;
  std::shared_ptr<Connection> connection = byClient[static_cast<std::size_t>(client)];
  if (!connection) return;
  connection->done = true;
  beast::get_lowest_layer(connection->stream).close();
  byClient[static_cast<std::size_t>(client)].reset();
}

void WebSocketClients::Finish(const std::shared_ptr<Connection>& connection) {
  if (connection->done) return;
  connection->done = true;
  beast::get_lowest_layer(connection->stream).close();
  // The slot is emptied before closed(), so that the callback can Connect the same client again.
  // The comparison spares a slot that already holds a newer connection.
  if (byClient[static_cast<std::size_t>(connection->client)] == connection)
    byClient[static_cast<std::size_t>(connection->client)].reset();
  callbacks.closed(connection->client);
}

void WebSocketClients::Poll(int milliseconds) {
  if (io.stopped()) io.restart();
  // Everything ready first, then wait for more only if nothing was.
  if (io.poll() == 0) io.run_one_for(std::chrono::milliseconds(milliseconds));
  if (io.stopped()) io.restart();
  // Runs what became ready through the handler just waited for, without waiting again.
  io.poll();
}

}  // namespace roomd_load
