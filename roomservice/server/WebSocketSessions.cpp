// The sessions that came through the WebSocket door, on their listener's thread. The door's
// connection reads, meters and frames; here each event becomes what the same event of an
// ENet peer becomes (Listener.cpp, TransportGuard.cpp), so both kinds of client meet the
// same roles, limits and answers.

#include <spdlog/spdlog.h>

#include "roomservice/server/Listener.h"

namespace roomservice::server {

using namespace protocol;

WebSocketInbox& Listener::WebSocketSessions() {
  if (!webSocketInbox) webSocketInbox = std::make_unique<WebSocketInbox>();
  return *webSocketInbox;
}

void Listener::ServeWebSockets(bool shuttingDown) {
  if (!webSocketInbox) return;
  webSocketInbox->TakeAll(webSocketEvents);
  const std::uint64_t nowMs = ServerContext::NowMs();
  for (WebSocketEvent& event : webSocketEvents) {
    using Kind = WebSocketEvent::Kind;
    if (event.kind == Kind::Opened) {
      if (shuttingDown) event.link->Close(WebSocketLink::CloseCodeFor(DisconnectReason::ServerShutdown));
      else OpenWebSocketSession(event.link, nowMs);
      continue;
    }
    Session* session = event.link->session;
    if (!session) continue;  // forgotten already (cut off)
    switch (event.kind) {
      case Kind::Opened: break;
      case Kind::Message:
        if (!shuttingDown) Receive(*session, event.bytes.data(), event.bytes.size(), true, nowMs);
        break;
      case Kind::Oversized: RefuseOversized(*session); break;
      case Kind::Flooded: CutOff(*session, DisconnectReason::OperationLimit, "frame limit exceeded"); break;
      case Kind::TextFrame:
        Warn(*session, "refused", "sent a text message; closing");
        if (!session->closing) {
          session->closing = true;
          session->closeReason = "text message";
          event.link->Close(WebSocketLink::CLOSE_UNSUPPORTED_DATA);
        }
        break;
      case Kind::Silent:
        // As a silent ENet peer (WatchPeers): the seat is kept, nobody is told.
        if (!session->closing) session->closeReason = "silent for the peer time-out";
        session->closing = true;
        Forget(*session);
        break;
      case Kind::Closed: Forget(*session); break;
    }
  }
  // The links go with the events, unless a session holds them.
  webSocketEvents.clear();
}

void Listener::OpenWebSocketSession(const std::shared_ptr<WebSocketLink>& link, std::uint64_t nowMs) {
  auto session = std::make_unique<Session>(
      nullptr, context.nextSessionId.fetch_add(1), link->Ip(), link->Ip() + ":" + std::to_string(link->Port()),
      RateLimiter(context.config.maxMessagesPerSecond, context.config.messageBurst, nowMs), nowMs);
  session->webSocket = link;
  link->session = session.get();
  Admit(std::move(session));
}

WebSocketLink::Bytes Listener::EncodedForWebSockets() const {
  return std::make_shared<const std::vector<std::uint8_t>>(encodeBuffer);
}

void Listener::SendWebSocket(Session& to, const WebSocketLink::Bytes& message) {
  if (to.webSocket->Send(message)) {
    context.metrics.Of(index).messagesOut.Add();
    return;
  }
  // As WatchPeers does with an ENet peer whose queue is over the cap.
  if (to.closing) return;
  Warn(to, "queue", "does not read its replies; disconnecting");
  to.closing = true;
  to.closeReason = "replies not read";
  to.webSocket->Abort(WebSocketLink::CloseCodeFor(DisconnectReason::OperationLimit));
}

}  // namespace roomservice::server
