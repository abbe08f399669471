#pragma once
// A non-blocking UDP socket bound to a free port of 127.0.0.1, for the tests of the socket layer
// under ENet.
#include <enet/enet.h>
#include <gtest/gtest.h>

namespace roomservice::testing {

// Opens *socket; a failure fails the calling test (check with ASSERT_NO_FATAL_FAILURE).
inline void OpenLoopbackSocket(ENetSocket* socket) {
  *socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  ASSERT_NE(*socket, ENET_SOCKET_NULL);
  ENetAddress any{};
  enet_address_set_host_ip(&any, "127.0.0.1");
  ASSERT_EQ(enet_socket_bind(*socket, &any), 0);
  enet_socket_set_option(*socket, ENET_SOCKOPT_NONBLOCK, 1);
}

}  // namespace roomservice::testing
