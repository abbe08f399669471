// The browser's ClientConnection: a page has no UDP, so it reaches the room service through the
// service's WebSocket door (WebSocketDoor.h), with the browser's WebSocket (emscripten's API).
// The socket's callbacks run on the page's main thread, between frames; they only queue what
// happened, and Poll() hands it out in order, as the ENet transport's events come.
//
// Reliable and unreliable messages both go over the one ordered socket. The door's close code
// 4000 + N carries the server's reason N; any other close is a lost connection (0). A socket
// that has not opened within the connect time-out is a failed connect. Once connected, the
// connection is lost when the browser reports the socket closed: the page cannot see the
// door's pings, so it keeps no silence limit of its own (the server drops a silent page by its
// pings, and the socket closes then).

#include <arpa/inet.h>
#include <emscripten.h>
#include <emscripten/websocket.h>

#include <cstdlib>
#include <deque>

#include "roomservice/client/ClientConnection.h"
#include "roomservice/client/WebSocketDoor.h"

namespace roomservice {

using namespace protocol;

namespace {

// The page's scheme and host, and the door's port the page was given (web/shell.html:
// Module.roomServiceWsPort, from the page's "ws-port" query); 0 when it has none.
EM_JS(int, binquake_page_is_secure, (), { return location.protocol == "https:" ? 1 : 0; });
EM_JS(char*, binquake_page_host, (), { return stringToNewUTF8(location.hostname || ""); });
EM_JS(int, binquake_door_port, (), {
  var port = Number(Module.roomServiceWsPort);
  return port > 0 && port < 65536 ? port : 0;
});

WebSocketDoor PageDoor() {
  WebSocketDoor door;
  door.secure = binquake_page_is_secure() != 0;
  char* host = binquake_page_host();
  door.pageHost = host ? host : "";
  free(host);
  const int port = binquake_door_port();
  door.port = port > 0 ? static_cast<std::uint16_t>(port) : DEFAULT_WS_PORT;
  return door;
}

// Names typed in the lobby stand in the client's addresses until a URL is built.
HostNames& Names() {
  static HostNames names;
  return names;
}

struct QueuedEvent {
  ConnectionEvent::Kind kind = ConnectionEvent::Kind::None;
  std::vector<std::uint8_t> bytes;  // Received
  bool text = false;                // Received: a text message, which the door never sends
  std::uint32_t disconnectData = 0;
};

}  // namespace

struct ClientConnection::WebSocketState {
  EMSCRIPTEN_WEBSOCKET_T socket = 0;
  bool opened = false;         // the open callback came
  bool closed = false;         // the close callback came: no more events from this socket
  double connectDeadline = 0;  // emscripten_get_now() by which the socket must open
  std::deque<QueuedEvent> events;

  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* event, void* user) {
    auto* state = static_cast<WebSocketState*>(user);
    if (event->socket != state->socket || state->closed) return EM_TRUE;
    state->opened = true;
    state->events.push_back({ConnectionEvent::Kind::Connected});
    return EM_TRUE;
  }

  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* user) {
    auto* state = static_cast<WebSocketState*>(user);
    if (event->socket != state->socket || state->closed) return EM_TRUE;
    QueuedEvent queued{ConnectionEvent::Kind::Received};
    queued.bytes.assign(event->data, event->data + event->numBytes);
    queued.text = event->isText != 0;
    state->events.push_back(std::move(queued));
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void* user) {
    auto* state = static_cast<WebSocketState*>(user);
    if (event->socket != state->socket || state->closed) return EM_TRUE;
    state->closed = true;
    QueuedEvent queued{ConnectionEvent::Kind::Disconnected};
    queued.disconnectData = DisconnectDataOfCloseCode(event->code);
    state->events.push_back(std::move(queued));
    return EM_TRUE;
  }

  // The browser's error event always comes with a close event, which says what ended.
  static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void*) { return EM_TRUE; }

  // Forgets the socket: its callbacks are gone with it.
  void Drop() {
    if (socket > 0) emscripten_websocket_delete(socket);
    socket = 0;
    opened = false;
    closed = false;
    events.clear();
  }
};

ClientConnection::ClientConnection() : web(std::make_unique<WebSocketState>()) {}

ClientConnection::~ClientConnection() {
  // A closing game tells the server at once, so the other players see it leave now.
  if (web->socket > 0 && connected) emscripten_websocket_close(web->socket, 1000, "");
  Reset();
}

bool ClientConnection::Connect(const NetAddress& target, std::uint32_t connectTimeoutMs) {
  Reset();
  if (!emscripten_websocket_is_supported()) return false;
  const WebSocketDoor door = PageDoor();
  const std::string url = DoorUrl(door, DoorHost(Names().HostOf(target.host), door.pageHost), target.port);
  EmscriptenWebSocketCreateAttributes attributes;
  emscripten_websocket_init_create_attributes(&attributes);
  attributes.url = url.c_str();
  attributes.protocols = nullptr;
  attributes.createOnMainThread = EM_TRUE;
  const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
  if (socket <= 0) return false;
  WebSocketState& state = *web;
  state.socket = socket;
  state.connectDeadline = emscripten_get_now() + connectTimeoutMs;
  emscripten_websocket_set_onopen_callback(socket, &state, WebSocketState::OnOpen);
  emscripten_websocket_set_onmessage_callback(socket, &state, WebSocketState::OnMessage);
  emscripten_websocket_set_onclose_callback(socket, &state, WebSocketState::OnClose);
  emscripten_websocket_set_onerror_callback(socket, &state, WebSocketState::OnError);
  address = target;
  return true;
}

bool ClientConnection::HasPeer() const { return web->socket > 0; }

// The door's pings keep the socket alive; see the top of the file.
void ClientConnection::SetTimeout(std::uint32_t) {}

void ClientConnection::Disconnect() {
  if (web->socket <= 0) return;
  if (!connected) {
    // Nothing to tell a server that never answered.
    Reset();
    return;
  }
  // What was sent goes first; the close callback then reports the end.
  emscripten_websocket_close(web->socket, 1000, "");
}

void ClientConnection::Reset() {
  web->Drop();
  connected = false;
}

bool ClientConnection::Send(const Message& message, bool) {
  if (web->socket <= 0 || !connected || web->closed) return false;
  buffer.clear();
  EncodeInto(message, buffer);
  return emscripten_websocket_send_binary(web->socket, buffer.data(), static_cast<std::uint32_t>(buffer.size())) ==
         EMSCRIPTEN_RESULT_SUCCESS;
}

ConnectionEvent ClientConnection::Poll() {
  ConnectionEvent result;
  WebSocketState& state = *web;
  if (state.socket <= 0) return result;
  if (state.events.empty()) {
    if (!state.opened && !state.closed && emscripten_get_now() >= state.connectDeadline) {
      // Never opened in time: a failed connect, as ENet reports one.
      Reset();
      result.kind = ConnectionEvent::Kind::Disconnected;
      result.wasConnected = false;
    }
    return result;
  }
  QueuedEvent event = std::move(state.events.front());
  state.events.pop_front();
  result.kind = event.kind;
  switch (event.kind) {
    case ConnectionEvent::Kind::Connected: connected = true; break;
    case ConnectionEvent::Kind::Received:
      if (event.text) {
        result.decoded.error = "a text message where the protocol sends binary ones";
      } else {
        result.decoded = Decode(event.bytes.data(), event.bytes.size(), MAX_MESSAGE_BYTES);
      }
      break;
    case ConnectionEvent::Kind::Disconnected:
      result.disconnectData = event.disconnectData;
      result.wasConnected = connected;
      // The socket is done; its handle is let go.
      Reset();
      break;
    case ConnectionEvent::Kind::None: break;
  }
  return result;
}

// The browser sends each message at once.
void ClientConnection::Flush() {}

std::optional<std::uint32_t> ParseIpv4(const std::string& host) {
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

// A page cannot look names up: the name goes into the URL, and the browser looks it up.
std::optional<std::uint32_t> ResolveHost(const std::string& host) { return Names().AddressOf(host); }

}  // namespace roomservice
