#include "RawClient.h"

#include <enet/enet.h>

namespace roomservice::testing {

using namespace protocol;

RawClient::RawClient() {
    enet_initialize();
    host = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
}

RawClient::~RawClient() {
    Drop();
    if (host) enet_host_destroy(host);
}

bool RawClient::Connect(std::uint16_t port, int timeoutMs) {
    Drop();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    peer = enet_host_connect(host, &address, CHANNEL_COUNT, 0);
    if (!peer) return false;
    for (int waited = 0; waited < timeoutMs && !connected; waited += 10) Pump(10);
    return connected;
}

void RawClient::Drop() {
    if (peer) enet_peer_reset(peer);
    peer = nullptr;
    connected = false;
    inbox.clear();
}

bool RawClient::SendBytes(const std::vector<std::uint8_t>& bytes, bool reliable) {
    if (!peer || !connected) return false;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) < 0) {
        enet_packet_destroy(packet);
        return false;
    }
    enet_host_flush(host);
    return true;
}

bool RawClient::Send(const Message& message, bool reliable) { return SendBytes(Encode(message), reliable); }

void RawClient::Pump(int timeoutMs) {
    ENetEvent event;
    if (enet_host_service(host, &event, static_cast<enet_uint32>(timeoutMs)) <= 0) return;
    do {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: connected = true; break;
            case ENET_EVENT_TYPE_RECEIVE: {
                DecodeResult decoded = Decode(event.packet->data, event.packet->dataLength);
                if (decoded.ok) inbox.push_back(std::move(decoded.message));
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                connected = false;
                peer = nullptr;
                disconnectData = event.data;
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    } while (enet_host_service(host, &event, 0) > 0);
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
