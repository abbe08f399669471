// The browser's way to the room service's WebSocket door: the URL of a listener, the host of
// "this machine" in a page, the server's close codes, and the names a page cannot look up.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "roomservice/client/WebSocketDoor.h"

namespace roomservice {
namespace {

TEST(WebSocketDoorUrl, NamesTheListenerPortOnTheDoorsPort) {
  struct Case {
    WebSocketDoor door;
    std::string host;
    std::uint16_t listener;
    std::string url;
  };
  const Case cases[] = {
      {{false, "127.0.0.1", 5080}, "127.0.0.1", 5070, "ws://127.0.0.1:5080/5070"},
      {{false, "", 6000}, "rooms.example.org", 5071, "ws://rooms.example.org:6000/5071"},
      // A page served over https must use wss: a browser refuses ws from it.
      {{true, "play.example.org", 443}, "play.example.org", 5072, "wss://play.example.org:443/5072"},
      {{false, "", 5080}, "::1", 5070, "ws://[::1]:5080/5070"},
  };
  for (const Case& entry : cases) EXPECT_EQ(DoorUrl(entry.door, entry.host, entry.listener), entry.url);
}

TEST(WebSocketDoorHost, ThisMachineIsTheMachineThePageCameFrom) {
  EXPECT_EQ(DoorHost("127.0.0.1", "play.example.org"), "play.example.org");
  EXPECT_EQ(DoorHost("127.0.0.5", "play.example.org"), "play.example.org");
  EXPECT_EQ(DoorHost("localhost", "10.1.2.3"), "10.1.2.3");
  // Any other host is the one the player or the service named.
  EXPECT_EQ(DoorHost("192.0.2.7", "play.example.org"), "192.0.2.7");
  EXPECT_EQ(DoorHost("rooms.example.org", "play.example.org"), "rooms.example.org");
  EXPECT_EQ(DoorHost("128.0.0.1", "play.example.org"), "128.0.0.1");
  // A page without a host (opened from a file) keeps the address.
  EXPECT_EQ(DoorHost("127.0.0.1", ""), "127.0.0.1");
}

TEST(WebSocketDoorCloseCode, CarriesTheServersReasonAndNothingElse) {
  struct Case {
    unsigned short code;
    std::uint32_t disconnectData;
  };
  const Case cases[] = {
      {4000, 0},
      {4001, 1},
      {4007, 7},
      {4999, 999},
      // The browser's and the protocol's own codes are a lost connection.
      {1000, 0},
      {1001, 0},
      {1006, 0},
      {1011, 0},
      {3999, 0},
      {5000, 0},
      {0, 0},
  };
  for (const Case& entry : cases) EXPECT_EQ(DisconnectDataOfCloseCode(entry.code), entry.disconnectData) << entry.code;
}

TEST(WebSocketDoorHostNames, ANameComesBackFromItsStandInAddress) {
  HostNames names;
  const std::optional<std::uint32_t> first = names.AddressOf("rooms.example.org");
  const std::optional<std::uint32_t> second = names.AddressOf("other.example.org");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(names.AddressOf("rooms.example.org"), first) << "the same name, the same stand-in";
  EXPECT_EQ(names.HostOf(*first), "rooms.example.org");
  EXPECT_EQ(names.HostOf(*second), "other.example.org");
  // Stand-ins lie in the never-routed 240.0.0.0/4 block, so no real address is taken for one.
  EXPECT_EQ(DottedAddress(*first).rfind("240.", 0), 0u) << DottedAddress(*first);

  // Dotted addresses are themselves, both ways.
  const std::optional<std::uint32_t> dotted = names.AddressOf("192.0.2.7");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted, ParseIpv4("192.0.2.7"));
  EXPECT_EQ(names.HostOf(*dotted), "192.0.2.7");
  // A stand-in address no name was given is shown as the address it is.
  EXPECT_EQ(names.HostOf(*ParseIpv4("240.0.3.0")), "240.0.3.0");
}

TEST(WebSocketDoorHostNames, RefusesWhatWouldChangeTheUrl) {
  HostNames names;
  for (const char* host : {"", "evil.example/other", "a@b", "host:1", "a b", "x?y=1", "name#frag", "[::1]"})
    EXPECT_FALSE(names.AddressOf(host).has_value()) << host;
  EXPECT_TRUE(names.AddressOf("rooms-2.example.org").has_value());
}

TEST(WebSocketDoorHostNames, TheTableIsSharedSafelyBetweenThreads) {
  HostNames names;
  std::vector<std::thread> threads;
  std::vector<std::optional<std::uint32_t>> found(8);
  for (std::size_t index = 0; index < found.size(); ++index)
    threads.emplace_back(
        [&, index] { found[index] = names.AddressOf("host" + std::to_string(index % 4) + ".example"); });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t index = 0; index < found.size(); ++index) {
    ASSERT_TRUE(found[index]);
    EXPECT_EQ(names.HostOf(*found[index]), "host" + std::to_string(index % 4) + ".example");
    EXPECT_EQ(found[index], found[index % 4]);
  }
}

}  // namespace
}  // namespace roomservice
