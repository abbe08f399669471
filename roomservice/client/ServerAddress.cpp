// "HOST" or "HOST:PORT" as typed in the lobby or given on the command line; the same rule for
// every transport.

#include "roomservice/client/RoomClient.h"

namespace roomservice {

bool ParseServerAddress(const std::string& text, std::string& host, std::uint16_t& port) {
  const std::size_t colon = text.rfind(':');
  host = colon == std::string::npos ? text : text.substr(0, colon);
  port = DEFAULT_PORT;
  if (host.empty() || host.find(':') != std::string::npos) return false;
  for (char character : host)
    if (static_cast<unsigned char>(character) <= ' ') return false;
  if (colon == std::string::npos) return true;
  const std::string portText = text.substr(colon + 1);
  if (portText.empty() || portText.size() > 5) return false;
  unsigned value = 0;
  for (char character : portText) {
    if (character < '0' || character > '9') return false;
    value = value * 10 + static_cast<unsigned>(character - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace roomservice
