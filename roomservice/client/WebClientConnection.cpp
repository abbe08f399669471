// The browser's ClientConnection. A page cannot open UDP sockets, so ENet has no way out of it;
// until the room service is reachable over a transport browsers have, every connection attempt
// fails at once and the lobby reports that nothing answers. Addresses still parse and resolve
// as on the desktop, so the lobby's server field keeps its checks.

#include <arpa/inet.h>
#include <netdb.h>

#include "roomservice/client/ClientConnection.h"

namespace roomservice {

using namespace protocol;

ClientConnection::ClientConnection() = default;
ClientConnection::~ClientConnection() = default;

bool ClientConnection::Connect(const NetAddress&, std::uint32_t) {
    Reset();
    return false;
}

void ClientConnection::SetTimeout(std::uint32_t timeoutMs) { silenceLimitMs = timeoutMs; }

void ClientConnection::Disconnect() { Reset(); }

void ClientConnection::Reset() {
    peer = nullptr;
    connected = false;
}

bool ClientConnection::Send(const Message&, bool) { return false; }

ConnectionEvent ClientConnection::Poll() { return {}; }

void ClientConnection::Flush() {}

std::optional<std::uint32_t> ParseIpv4(const std::string& host) {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
    return address.s_addr;
}

std::optional<std::uint32_t> ResolveHost(const std::string& host) {
    if (std::optional<std::uint32_t> dotted = ParseIpv4(host)) return dotted;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    std::uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

}  // namespace roomservice
