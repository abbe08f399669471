/*
 * Keeps one ENet host with a single peer and moves raw bytes or encoded messages over it. Connect
 * opens the peer, the send methods refuse to work until the handshake has set connected, and Pump
 * turns incoming ENet events into state: the flags, the inbox and disconnectData. Receive,
 * WaitForDisconnect and Connect wait by calling Pump, so nothing arrives unless a test calls one
 * of them or Service. SendUnfinishedMessage alone bypasses ENet's queues and writes datagrams
 * straight to the socket.
 */
#include "RawClient.h"

#include <enet/enet.h>

#include <algorithm>

namespace roomservice::testing {

using namespace protocol;

RawClient::RawClient(const std::string& sourceIp) {
  enet_initialize();
  ENetAddress source{};
  if (!sourceIp.empty()) enet_address_set_host_ip(&source, sourceIp.c_str());
  // The host has one peer slot, so a second connection needs the first one reset. A source address
  // leaves the port at 0, so the system picks one.
  host = enet_host_create(sourceIp.empty() ? nullptr : &source, 1, CHANNEL_COUNT, 0, 0);
}

RawClient::~RawClient() {
  Drop();
  if (host) enet_host_destroy(host);
}

bool RawClient::Connect(std::uint16_t port, int timeoutMs) {
  // Frees the only peer slot and clears handshakeDone; otherwise enet_host_connect would find no
  // free peer, or the wait below would end on the previous handshake.
  Drop();
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  peer = enet_host_connect(host, &address, CHANNEL_COUNT, 0);
  resends = 0;
  lostSeen = 0;
  if (!peer) return false;
  // A server that refuses the connection at once (a quota) may close it within the same
  // service round as the handshake: it was connected all the same.
  for (int waited = 0; waited < timeoutMs && !handshakeDone && peer; waited += 10) Pump(10);
  return handshakeDone;
}

// userId, ticket, disconnectData and the resend count survive, which is what lets Authenticate
// drop its connection and still leave a usable ticket.
void RawClient::Drop() {
  if (peer) enet_peer_reset(peer);
  peer = nullptr;
  connected = false;
  handshakeDone = false;
  inbox.clear();
}

bool RawClient::Leave(int timeoutMs) {
  if (!peer || !connected) return false;
  // Only queues the request; the Pump calls in WaitForDisconnect send it and clear peer when the
  // disconnect event arrives.
  enet_peer_disconnect(peer, 0);
  return WaitForDisconnect(timeoutMs);
}

bool RawClient::SendBytes(const std::vector<std::uint8_t>& bytes, bool reliable) {
  if (!peer || !connected) return false;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) < 0) {
    // ENet takes ownership of the packet only when the send succeeds.
    enet_packet_destroy(packet);
    return false;
  }
  enet_host_flush(host);
  return true;
}

bool RawClient::Send(const Message& message, bool reliable) { return SendBytes(Encode(message), reliable); }

void RawClient::SendPings(int count) {
  if (!peer || !connected) return;
  for (int index = 0; index < count; ++index) enet_peer_ping(peer);
  enet_host_flush(host);
}

bool RawClient::SendUnfinishedMessage(std::uint32_t totalBytes) {
  if (!peer || !connected) return false;
  // ENet datagrams by hand: header (peer id with session bits), then one reliable
  // SEND_FRAGMENT each on the reliable channel, all fragments of the message but its last.
  constexpr std::uint32_t FRAGMENT_BYTES = 1000;
  // Rounds up: 2500 bytes make 3 fragments, and the loop sends numbers 0 and 1 but not 2.
  const std::uint32_t count = (totalBytes + FRAGMENT_BYTES - 1) / FRAGMENT_BYTES;
  ENetChannel& channel = peer->channels[CHANNEL_RELIABLE];
  // All fragments carry the sequence number of the first as their start, which is how the receiver
  // groups them into one message. Read it before the loop advances the channel's counter.
  const std::uint16_t start = static_cast<std::uint16_t>(channel.outgoingReliableSequenceNumber + 1);
  for (std::uint32_t number = 0; number + 1 < std::max<std::uint32_t>(count, 2); ++number) {
    const std::uint16_t sequence = ++channel.outgoingReliableSequenceNumber;
    std::vector<std::uint8_t> datagram;
    // ENet's wire format is big-endian: 0x1234 goes out as 0x12, 0x34. put32 builds on this, high
    // half first.
    auto put16 = [&](std::uint16_t value) {
      datagram.push_back(static_cast<std::uint8_t>(value >> 8));
      datagram.push_back(static_cast<std::uint8_t>(value));
    };
    auto put32 = [&](std::uint32_t value) {
      put16(static_cast<std::uint16_t>(value >> 16));
      put16(static_cast<std::uint16_t>(value));
    };
    // The sent-time flag stays clear, so the header is just these two bytes and the command
    // follows at once. The field order from here on is fixed by ENet's fragment command.
    put16(static_cast<std::uint16_t>(peer->outgoingPeerID |
                                     (peer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT)));
    datagram.push_back(static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) |
                       static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    datagram.push_back(CHANNEL_RELIABLE);
    put16(sequence);
    put16(start);
    put16(static_cast<std::uint16_t>(FRAGMENT_BYTES));
    put32(count);
    put32(number);
    put32(totalBytes);
    put32(number * FRAGMENT_BYTES);
    datagram.resize(datagram.size() + FRAGMENT_BYTES, 0x90);
    ENetBuffer buffer{datagram.data(), datagram.size()};
    // Sent past ENet's queues, so ENet neither resends these datagrams nor counts them in
    // AllAcknowledged.
    if (enet_socket_send(host->socket, &peer->address, &buffer, 1) <= 0) return false;
  }
  return true;
}

// Adds the growth since the last reading. With lostSeen 5 and packetsLost 7 it adds 2; if the
// count then restarts and reads 1, it adds 1.
void RawClient::CountResends() {
  if (!peer) return;
  // ENet counts a resent reliable command as lost, and starts the count afresh every ten
  // seconds (its loss epoch): read it around every service call.
  resends += peer->packetsLost >= lostSeen ? peer->packetsLost - lostSeen : peer->packetsLost;
  lostSeen = peer->packetsLost;
}

bool RawClient::AllAcknowledged() const {
  return peer && peer->reliableDataInTransit == 0 && enet_list_empty(&peer->sentReliableCommands) &&
         enet_list_empty(&peer->outgoingCommands);
}

// Waits up to timeoutMs for the first event, then takes whatever else is ready without waiting. It
// can therefore return early, and loops that add 10 per call count calls rather than exact time.
void RawClient::Pump(int timeoutMs) {
  ENetEvent event;
  CountResends();
  const int first = enet_host_service(host, &event, static_cast<enet_uint32>(timeoutMs));
  CountResends();
  if (first <= 0) return;
  do {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected = true;
        handshakeDone = true;
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        DecodeResult decoded = Decode(event.packet->data, event.packet->dataLength);
        // Bytes that do not decode are dropped silently; the packet is destroyed either way, since
        // a received packet belongs to the caller.
        if (decoded.ok) inbox.push_back(std::move(decoded.message));
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        connected = false;
        // ENet has already reset the peer by now, so the pointer must go. handshakeDone stays set
        // for Connect to report.
        peer = nullptr;
        disconnectData = event.data;
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
    CountResends();
  } while (enet_host_service(host, &event, 0) > 0);
  CountResends();
}

std::optional<Message> RawClient::Receive(int timeoutMs) {
  if (inbox.empty()) Pump(timeoutMs);
  if (inbox.empty()) return std::nullopt;
  Message message = std::move(inbox.front());
  inbox.erase(inbox.begin());
  return message;
}

bool RawClient::WaitForDisconnect(int timeoutMs) {
  for (int waited = 0; waited < timeoutMs && peer; waited += 10) Pump(10);
  return peer == nullptr;
}

bool RawClient::Authenticate(std::uint16_t port, const std::string& region) {
  if (!Connect(port) || !AuthenticateHere(region)) return false;
  Drop();
  return true;
}

// Needs an open connection. Waiting for the reply discards other messages that arrive before it,
// and on failure userId and ticket keep their old values.
bool RawClient::AuthenticateHere(const std::string& region) {
  protocol::Authenticate request;
  request.requestId = 1;
  request.appId = "binquake-test";
  request.appVersion = "1";
  request.region = region;
  if (!Send(request)) return false;
  std::optional<AuthenticateReply> reply = ReceiveType<AuthenticateReply>();
  if (!reply) return false;
  userId = reply->userId;
  ticket = reply->ticket;
  return true;
}

// Uses the ticket the client holds now, so authenticate first unless the test wants a bad one. The
// result is a plain value to alter before sending.
JoinGame RawJoin(const RawClient& client, JoinMode mode, const std::string& roomName) {
  JoinGame request;
  request.requestId = 7;
  request.mode = mode;
  request.appId = "binquake-test";
  request.appVersion = "1";
  request.region = "eu";
  request.ticket = client.ticket;
  request.roomName = roomName;
  request.nickname = "raw";
  request.options.maxPlayers = 4;
  request.options.playerTtlMs = 10000;
  return request;
}

}  // namespace roomservice::testing
