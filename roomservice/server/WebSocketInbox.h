#pragma once
// What the WebSocket door's I/O threads hand to one listener: connections that finished their
// upgrade, their complete messages, what they did wrong and that they are gone, in the order
// they happened. The listener's service thread waits on Fd() in its epoll set beside the ENet
// socket and takes everything at the start of a round, so a WebSocket session is served on
// the thread that owns its rooms, like an ENet one.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace roomservice::server {

class WebSocketLink;

struct WebSocketEvent {
  enum class Kind {
    Opened,     // the upgrade finished: a new session
    Message,    // one complete binary message
    Oversized,  // a message beyond the listener's limit began; nothing more is read
    Flooded,    // over its frame or byte rate; nothing more is read
    TextFrame,  // a text message, which the protocol does not have; nothing more is read
    Silent,     // nothing heard for the peer time-out; the connection is dropped
    Closed,     // the connection is gone (closed by either end, or failed)
  };
  Kind kind = Kind::Closed;
  std::shared_ptr<WebSocketLink> link;
  std::vector<std::uint8_t> bytes;  // of a Message
};

class WebSocketInbox {
 public:
  WebSocketInbox();
  ~WebSocketInbox();
  WebSocketInbox(const WebSocketInbox&) = delete;
  WebSocketInbox& operator=(const WebSocketInbox&) = delete;

  // Any thread.
  void Push(WebSocketEvent event);
  // The listener's thread: everything pushed so far, oldest first (the fd is read empty).
  void TakeAll(std::vector<WebSocketEvent>& into);
  // Readable while events wait (an eventfd); -1 if none could be made.
  int Fd() const { return fd; }

 private:
  std::mutex mutex;
  std::vector<WebSocketEvent> waiting;
  int fd = -1;
};

}  // namespace roomservice::server
