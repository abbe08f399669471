// The listeners' batched socket layer under ENet: datagrams read many at a time reach ENet
// one by one, in order, intact and with their source, in rounds; datagrams ENet sends are
// gathered and go out in order at the flush (or when a batch is full); other sockets are not
// touched.

#include <gtest/gtest.h>

#include <enet/enet.h>
#include <poll.h>

#include <string>
#include <vector>

#include "roomservice/server/DatagramBatch.h"
#include "support/LoopbackSocket.h"

namespace roomservice::server {
namespace {

namespace batch = datagram_batch;

class DatagramBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(enet_initialize(), 0);
    for (ENetSocket* socket : {&batched, &plain}) ASSERT_NO_FATAL_FAILURE(testing::OpenLoopbackSocket(socket));
    enet_socket_get_address(batched, &batchedAddress);
    enet_socket_get_address(plain, &plainAddress);
    batch::Register(batched);
  }
  void TearDown() override {
    batch::Release(batched);
    enet_socket_destroy(batched);
    enet_socket_destroy(plain);
    enet_deinitialize();
  }
  static std::string Text(int index) { return "datagram " + std::to_string(index) + std::string(index % 7 * 50, 'x'); }
  static int Send(ENetSocket from, const ENetAddress& to, const std::string& head, const std::string& tail) {
    ENetBuffer parts[2] = {{const_cast<char*>(head.data()), head.size()},
                           {const_cast<char*>(tail.data()), tail.size()}};
    return enet_socket_send(from, &to, parts, tail.empty() ? 1 : 2);
  }
  // One round of ENet's reads: until the socket layer says nothing waits.
  static std::vector<std::string> ReceiveRound(ENetSocket socket, ENetAddress* from = nullptr) {
    std::vector<std::string> received;
    char data[ENET_PROTOCOL_MAXIMUM_MTU];
    while (true) {
      ENetBuffer buffer{data, sizeof(data)};
      const int length = enet_socket_receive(socket, from, &buffer, 1);
      if (length <= 0) {
        EXPECT_EQ(length, 0);
        return received;
      }
      received.emplace_back(data, static_cast<std::size_t>(length));
    }
  }
  // What waits for `socket`, read in rounds as a listener does; stops once nothing comes
  // for a while.
  static std::vector<std::string> ReceiveAll(ENetSocket socket, ENetAddress* from = nullptr) {
    std::vector<std::string> received;
    while (true) {
      for (std::string& text : ReceiveRound(socket, from)) received.push_back(std::move(text));
      batch::EndRound(socket);
      pollfd readable{socket, POLLIN, 0};
      if (poll(&readable, 1, 100) <= 0) return received;
    }
  }

  ENetSocket batched = ENET_SOCKET_NULL;
  ENetSocket plain = ENET_SOCKET_NULL;
  ENetAddress batchedAddress{};
  ENetAddress plainAddress{};
};

TEST_F(DatagramBatchTest, ReceivedDatagramsReachEnetInOrderIntactWithTheirSource) {
  constexpr int COUNT = 3 * static_cast<int>(batch::BATCH) + 5;  // several batches and a part
  for (int index = 0; index < COUNT; ++index) ASSERT_GT(Send(plain, batchedAddress, Text(index), ""), 0);
  char data[ENET_PROTOCOL_MAXIMUM_MTU];
  ENetBuffer buffer{data, sizeof(data)};
  ENetAddress from{};
  ASSERT_GT(enet_socket_receive(batched, &from, &buffer, 1), 0);
  // The rest of the first batch is held here, not in the socket: the listener must know.
  EXPECT_TRUE(batch::HasPending(batched));
  std::vector<std::string> received = {Text(0)};
  EXPECT_EQ(std::string(data, Text(0).size()), Text(0));
  EXPECT_EQ(from.port, plainAddress.port);
  EXPECT_EQ(from.host, plainAddress.host);
  for (const std::string& text : ReceiveAll(batched, &from)) received.push_back(text);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(COUNT));
  for (int index = 0; index < COUNT; ++index) EXPECT_EQ(received[static_cast<std::size_t>(index)], Text(index));
  EXPECT_FALSE(batch::HasPending(batched));
}

TEST_F(DatagramBatchTest, DatagramsComingAfterARoundEmptiedTheSocketWaitForTheNextRound) {
  // A round reads what waits; a read that finds less than a batch has emptied the socket,
  // so what comes afterwards (the socket shows it readable) is the next round's, whole and
  // in order, not lost between the two.
  constexpr int FIRST = 3;
  constexpr int LATER = static_cast<int>(batch::BATCH) + 2;
  for (int index = 0; index < FIRST; ++index) ASSERT_GT(Send(plain, batchedAddress, Text(index), ""), 0);
  std::vector<std::string> received = ReceiveRound(batched);
  EXPECT_EQ(received.size(), static_cast<std::size_t>(FIRST));
  for (int index = FIRST; index < FIRST + LATER; ++index) ASSERT_GT(Send(plain, batchedAddress, Text(index), ""), 0);
  pollfd readable{batched, POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 1000), 1);
  EXPECT_TRUE(ReceiveRound(batched).empty()) << "read again within the round that emptied the socket";
  EXPECT_FALSE(batch::HasPending(batched));
  batch::EndRound(batched);
  for (std::string& text : ReceiveRound(batched)) received.push_back(std::move(text));
  ASSERT_EQ(received.size(), static_cast<std::size_t>(FIRST + LATER));
  for (int index = 0; index < FIRST + LATER; ++index) EXPECT_EQ(received[static_cast<std::size_t>(index)], Text(index));
}

TEST_F(DatagramBatchTest, SentDatagramsGoOutAtTheFlushInOrderAndWhole) {
  constexpr int FEW = 5;
  for (int index = 0; index < FEW; ++index) {
    const std::string text = Text(index);
    // ENet hands a datagram over in pieces (header, commands): they arrive as one.
    EXPECT_EQ(Send(batched, plainAddress, text.substr(0, 4), text.substr(4)), static_cast<int>(text.size()));
  }
  EXPECT_TRUE(ReceiveAll(plain).empty()) << "sent before the flush";
  batch::Flush(batched);
  std::vector<std::string> received = ReceiveAll(plain);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(FEW));
  for (int index = 0; index < FEW; ++index) EXPECT_EQ(received[static_cast<std::size_t>(index)], Text(index));

  // More than a batch: the full batch goes at once, the rest at the flush.
  constexpr int MANY = static_cast<int>(batch::BATCH) + 3;
  for (int index = 0; index < MANY; ++index) ASSERT_GT(Send(batched, plainAddress, Text(index), ""), 0);
  received = ReceiveAll(plain);
  EXPECT_EQ(received.size(), batch::BATCH);
  batch::Flush(batched);
  for (const std::string& text : ReceiveAll(plain)) received.push_back(text);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(MANY));
  for (int index = 0; index < MANY; ++index) EXPECT_EQ(received[static_cast<std::size_t>(index)], Text(index));
}

TEST_F(DatagramBatchTest, OtherSocketsSendAndReceiveAtOnce) {
  ASSERT_GT(Send(plain, batchedAddress, "to the batched one", ""), 0);
  batch::Flush(plain);  // not batched: nothing to do, and no harm
  ASSERT_EQ(ReceiveAll(batched), std::vector<std::string>{"to the batched one"});
  ASSERT_GT(Send(batched, plainAddress, "answer", ""), 0);
  batch::Flush(batched);
  EXPECT_EQ(ReceiveAll(plain), std::vector<std::string>{"answer"});
  EXPECT_FALSE(batch::HasPending(plain));
}

}  // namespace
}  // namespace roomservice::server
