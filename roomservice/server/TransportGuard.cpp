// What one peer or source may cost a listener. ENet itself bounds little: it reads every
// datagram, answers every ping, keeps a half-open connection for up to 30 s and queues
// replies for a peer without end. So every datagram is counted before ENet reads it
// (DatagramGuard), half-open connections are bounded in number and time, and a peer holding
// too much memory is cut off, with its cause.

#include <enet/enet.h>
#include <enet/time.h>
#include <malloc.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>

#include "roomservice/server/Listener.h"

namespace roomservice::server {

using namespace protocol;

namespace {
// The listener whose thread is running; ENet's intercept hook carries no user pointer, and
// each listener services its host on its own thread only.
thread_local Listener* servingListener = nullptr;
// Memory goes back to the system once this many connections have closed since the last time.
constexpr std::size_t TRIM_AFTER_LEAVERS = 16;
// How soon after fragments arrive the listener's cap on unfinished data is checked again.
constexpr std::uint64_t UNFINISHED_CHECK_MS = 10;
// Beyond the handshake time-out: WatchPeers notices an old half-open connection a tick late.
constexpr std::uint64_t HANDSHAKE_WATCH_SLACK_MS = 1000;

bool SameEndpoint(const ENetAddress& left, const ENetAddress& right) {
  return left.host == right.host && left.port == right.port;
}

// Bytes of replies queued for a peer, not yet sent or not yet acknowledged; counts up to
// just beyond `limit` only, so a huge queue costs no more than a small one.
std::size_t QueuedBytes(ENetPeer& peer, std::size_t limit) {
  std::size_t total = 0;
  for (ENetList* list : {&peer.outgoingCommands, &peer.sentReliableCommands}) {
    for (ENetListIterator at = enet_list_begin(list); at != enet_list_end(list); at = enet_list_next(at)) {
      const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(at);
      if (command->packet) total += command->fragmentLength;
      if (total > limit) return total;
    }
  }
  return total;
}
}  // namespace

int Listener::InterceptDatagram(ENetHost*, ENetEvent*) { return servingListener ? servingListener->Intercept() : 0; }

void Listener::ServeOnThisThread() { servingListener = this; }

int Listener::Intercept() {
  const std::uint64_t nowMs = ServerContext::NowMs();
  const ENetAddress& from = host->receivedAddress;
  const DatagramGuard::Verdict verdict =
      datagrams.Inspect(from.host, from.port, host->receivedData, host->receivedDataLength, nowMs);
  ENetPeer* peer = nullptr;
  if (verdict.peerId < host->peerCount) {
    ENetPeer& named = host->peers[verdict.peerId];
    if (named.state != ENET_PEER_STATE_DISCONNECTED && SameEndpoint(named.address, from)) peer = &named;
  }
  auto flag = [&](std::vector<Flagged>& list) {
    if (!peer || !peer->data || list.size() >= host->peerCount) return;
    for (const Flagged& flagged : list)
      if (flagged.peer == peer) return;
    list.push_back(Flagged{peer, peer->connectID});
  };
  if (verdict.overLimit) {
    flag(floods);
    return 1;  // ENet never sees it
  }
  if (verdict.connect) {
    AdmitHandshake(from, verdict.connectId, nowMs);
    // A handshake lasts at most the handshake time-out (WatchPeers resets it then, checking
    // every tick); until then the service rounds take events one by one (ServiceRound).
    handshakesUntilMs = nowMs + context.config.handshakeTimeoutMs + HANDSHAKE_WATCH_SLACK_MS;
  }
  if (verdict.oversized) flag(oversized);
  fragmentsArrived = fragmentsArrived || verdict.fragments;
  return 0;
}

void Listener::AdmitHandshake(const ENetAddress& from, std::uint32_t connectId, std::uint64_t nowMs) {
  // ENet walks every peer slot for each connect request itself; this walk costs as much.
  const ServerConfig& config = context.config;
  std::size_t halfOpen = 0, fromSameHost = 0, free = 0;
  std::size_t firstFree = allocatedSlots;
  ENetPeer* oldest = nullptr;
  ENetPeer* oldestOfHost = nullptr;
  for (std::size_t slot = 0; slot < allocatedSlots; ++slot) {
    ENetPeer& peer = host->peers[slot];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
      if (free++ == 0) firstFree = slot;
      continue;
    }
    if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) continue;
    // The same request again (a retransmission): ENet ignores it, so must we.
    if (SameEndpoint(peer.address, from) && peer.connectID == connectId) return;
    PeerWatch& watch = watches[slot];
    if (watch.connectId != peer.connectID || watch.handshakeSinceMs == 0) watch = PeerWatch{peer.connectID, nowMs, 0};
    ++halfOpen;
    if (!oldest || watch.handshakeSinceMs < watches[oldest - host->peers].handshakeSinceMs) oldest = &peer;
    if (peer.address.host == from.host) {
      ++fromSameHost;
      if (!oldestOfHost || watch.handshakeSinceMs < watches[oldestOfHost - host->peers].handshakeSinceMs)
        oldestOfHost = &peer;
    }
  }
  // The newcomer takes the place of the oldest half-open connection: a real client
  // finishes its handshake within a round trip, a flood's requests never do, so under a
  // flood real clients still get in.
  ENetPeer* evicted = nullptr;
  if (config.maxHandshakesPerAddress > 0 && fromSameHost >= config.maxHandshakesPerAddress) evicted = oldestOfHost;
  else if ((config.maxHandshakesPerListener > 0 && halfOpen >= config.maxHandshakesPerListener) || free == 0)
    evicted = oldest;
  if (!evicted) {
    if (firstFree < allocatedSlots) WidenSlotsFor(firstFree);
    return;
  }
  watches[evicted - host->peers] = PeerWatch{};
  enet_peer_reset(evicted);
  memoryToReturn = true;
  // ENet takes the first free slot: the evicted one, or one before it.
  WidenSlotsFor(std::min(firstFree, static_cast<std::size_t>(evicted - host->peers)));
}

void Listener::WidenSlotsFor(std::size_t slot) {
  if (slot < allocatedSlots && slot >= host->peerCount) host->peerCount = slot + 1;
}

void Listener::NarrowSlots() {
  std::size_t used = host->peerCount;
  while (used > 1 && host->peers[used - 1].state == ENET_PEER_STATE_DISCONNECTED) --used;
  host->peerCount = used;
}

void Listener::ActOnDatagrams() {
  auto stillThere = [](const Flagged& flagged) {
    return flagged.peer->state != ENET_PEER_STATE_DISCONNECTED && flagged.peer->connectID == flagged.connectId &&
           flagged.peer->data;
  };
  for (const Flagged& flagged : oversized) {
    if (!stillThere(flagged)) continue;
    // ENet dropped the message's start and never acknowledges it, so nothing after it on
    // that channel would ever arrive.
    RefuseOversized(*static_cast<Session*>(flagged.peer->data));
  }
  oversized.clear();
  for (const Flagged& flagged : floods)
    if (stillThere(flagged))
      CutOff(*static_cast<Session*>(flagged.peer->data), DisconnectReason::OperationLimit, "datagram limit exceeded");
  floods.clear();
  // Fragments fill memory faster than the regular peer check runs; the listener's cap is
  // checked again soon after they arrive.
  const std::uint64_t nowMs = ServerContext::NowMs();
  if (fragmentsArrived && nowMs - lastUnfinishedCheckMs >= UNFINISHED_CHECK_MS) {
    fragmentsArrived = false;
    CapUnfinished(nowMs);
  }
}

void Listener::RefuseOversized(Session& session) {
  Warn(session, "oversized", "sent a message far beyond the message limit; disconnecting");
  SendError(session, 0, static_cast<MessageType>(0), ReturnCode::MessageTooLarge,
            "Messages are at most " + std::to_string(context.config.maxMessageBytes) + " bytes");
  Disconnect(session, DisconnectReason::OperationLimit);
}

void Listener::WatchPeers(std::uint64_t nowMs) {
  const ServerConfig& config = context.config;
  std::vector<Session*> slowReaders;
  std::vector<Session*> silent;
  std::uint64_t queuedTotal = 0;
  for (std::size_t slot = 0; slot < host->peerCount; ++slot) {
    ENetPeer& peer = host->peers[slot];
    PeerWatch& watch = watches[slot];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
      watch = PeerWatch{};
      continue;
    }
    if (watch.connectId != peer.connectID) watch = PeerWatch{peer.connectID, 0, 0};
    if (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
      if (watch.handshakeSinceMs == 0) {
        watch.handshakeSinceMs = nowMs;
      } else if (nowMs - watch.handshakeSinceMs > config.handshakeTimeoutMs) {
        watch = PeerWatch{};
        enet_peer_reset(&peer);
        memoryToReturn = true;
      }
      continue;
    }
    watch.handshakeSinceMs = 0;
    auto* session = static_cast<Session*>(peer.data);
    // lastReceiveTime is that of the last acknowledgement (0: none yet, the handshake's
    // own has not come); a peer that never sent one is left to ENet's time-out.
    if (session && (peer.state == ENET_PEER_STATE_CONNECTED || peer.state == ENET_PEER_STATE_DISCONNECT_LATER) &&
        peer.lastReceiveTime != 0 &&
        ENET_TIME_DIFFERENCE(host->serviceTime, peer.lastReceiveTime) >= config.peerTimeoutMs) {
      // Silent for the whole time-out (see PeerLiveness.h).
      silent.push_back(session);
      continue;
    }
    if (session && !session->closing) {
      // Without a cap every queue is counted whole, for the operator's figure.
      const std::size_t cap = config.maxQueuedBytesPerPeer;
      const std::size_t queued = QueuedBytes(peer, cap > 0 ? cap : SIZE_MAX);
      queuedTotal += queued;
      if (cap > 0 && queued > cap) slowReaders.push_back(session);
    }
  }
  context.metrics.Of(index).queuedBytes.store(queuedTotal, std::memory_order_relaxed);
  for (Session* session : slowReaders) {
    Warn(*session, "queue", "does not read its replies; disconnecting");
    session->closing = true;
    session->closeReason = "replies not read";
    // Unlike a later disconnect, this drops what is queued at once.
    enet_peer_disconnect(session->peer, static_cast<enet_uint32>(DisconnectReason::OperationLimit));
    memoryToReturn = true;
  }
  for (Session* session : silent) {
    // Lost as a time-out of ENet's own would be: the seat is kept, nobody is told.
    ENetPeer* peer = session->peer;
    if (!session->closing) session->closeReason = "silent for the peer time-out";
    session->closing = true;
    Forget(*session);
    enet_peer_reset(peer);
    memoryToReturn = true;
  }
  CapUnfinished(nowMs);
  NarrowSlots();
}

void Listener::CapUnfinished(std::uint64_t nowMs) {
  lastUnfinishedCheckMs = nowMs;
  const std::size_t cap = context.config.maxUnfinishedBytesPerListener;
  std::size_t unfinished = 0;
  std::vector<std::size_t> holders;  // slots of peers with unfinished data
  for (std::size_t slot = 0; slot < host->peerCount; ++slot) {
    ENetPeer& peer = host->peers[slot];
    PeerWatch& watch = watches[slot];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.totalWaitingData == 0 || !peer.data) {
      watch.waitingSinceMs = 0;
      continue;
    }
    if (watch.connectId != peer.connectID) watch = PeerWatch{peer.connectID, 0, 0};
    if (watch.waitingSinceMs == 0) watch.waitingSinceMs = nowMs;
    unfinished += peer.totalWaitingData;
    holders.push_back(slot);
  }
  if (cap == 0 || unfinished <= cap) return;
  // Over the listener's cap: the oldest unfinished data goes first, with its peer.
  std::sort(holders.begin(), holders.end(), [&](std::size_t left, std::size_t right) {
    return watches[left].waitingSinceMs < watches[right].waitingSinceMs;
  });
  for (std::size_t slot : holders) {
    if (unfinished <= cap) break;
    ENetPeer& peer = host->peers[slot];
    unfinished -= peer.totalWaitingData;
    CutOff(*static_cast<Session*>(peer.data), DisconnectReason::OperationLimit, "unfinished messages");
  }
}

void Listener::CutOff(Session& session, DisconnectReason reason, const char* cause) {
  Warn(session, cause, std::string("cut off: ") + cause);
  session.closing = true;
  session.closeReason = cause;
  // One disconnect notice goes out with the reason, then the peer slot is free: nothing the
  // peer still sends is read, and no disconnect event follows.
  if (session.webSocket) session.webSocket->Abort(WebSocketLink::CloseCodeFor(reason));
  else enet_peer_disconnect_now(session.peer, static_cast<enet_uint32>(reason));
  Forget(session);
  memoryToReturn = true;
}

void Listener::Warn(const Session& session, const char* cause, const std::string& text) {
  std::size_t heldBack = 0;
  if (!logLimiter.Allow(session.ip, cause, ServerContext::NowMs(), heldBack)) return;
  if (heldBack > 0)
    spdlog::warn("connection {} from {}: {} ({} more such lines from {} held back)", session.id, session.address, text,
                 heldBack, session.ip);
  else spdlog::warn("connection {} from {}: {}", session.id, session.address, text);
}

void Listener::ReturnMemoryIfIdle() {
  // Peers that left free their buffers to the allocator, which keeps them; give them back
  // to the system once many went (or an attacker's were dropped), at most once a check.
  sessionsAtLastTrim = std::max(sessionsAtLastTrim, sessions.size());
  if (!memoryToReturn && sessions.size() + TRIM_AFTER_LEAVERS > sessionsAtLastTrim) return;
  malloc_trim(0);
  memoryToReturn = false;
  sessionsAtLastTrim = sessions.size();
}

}  // namespace roomservice::server
