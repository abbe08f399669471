#include "roomservice/server/DatagramBatch.h"

#include <dlfcn.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace roomservice::server::datagram_batch {

namespace {

constexpr int MAX_SOCKET = 4096;  // sockets above this number are not batched

struct Slots {
  std::array<mmsghdr, BATCH> headers{};
  std::array<iovec, BATCH> vectors{};
  std::array<sockaddr_in, BATCH> addresses{};
  std::array<std::array<unsigned char, SLOT_BYTES>, BATCH> data;  // pages touched as used
};

struct Batch final : DatagramSink {
  Slots in;
  std::size_t received = 0;  // datagrams in `in`
  std::size_t taken = 0;     // of them handed to ENet
  bool drained = false;      // this round's last read found the socket empty
  Slots out;
  std::size_t gathered = 0;
  int socket = -1;
  Options options;
  std::unique_ptr<HeldAcks> acks;  // with a hold only

  // A datagram from the held acknowledgements goes into the outgoing batch.
  void Send(const sockaddr_in& to, const unsigned char* data, std::size_t length) override;
};

std::array<std::atomic<Batch*>, MAX_SOCKET> batches{};

Batch* Of(int socket) {
  if (socket < 0 || socket >= MAX_SOCKET) return nullptr;
  return batches[static_cast<std::size_t>(socket)].load(std::memory_order_acquire);
}

using ReceiveFunction = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, std::size_t);
using SendFunction = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, std::size_t);

template <class Function>
Function Next(const char* name) {
  static_assert(sizeof(Function) == sizeof(void*));
  void* found = dlsym(RTLD_NEXT, name);
  Function function = nullptr;
  std::memcpy(&function, &found, sizeof(found));
  return function;
}

ReceiveFunction EnetReceive() {
  static const ReceiveFunction function = Next<ReceiveFunction>("enet_socket_receive");
  return function;
}

SendFunction EnetSend() {
  static const SendFunction function = Next<SendFunction>("enet_socket_send");
  return function;
}

// Fills `batch.in` from the socket without waiting; false when nothing waits (or on error,
// with errno set).
bool Refill(int socket, Batch& batch) {
  for (std::size_t slot = 0; slot < BATCH; ++slot) {
    batch.in.vectors[slot] = iovec{batch.in.data[slot].data(), SLOT_BYTES};
    msghdr& header = batch.in.headers[slot].msg_hdr;
    header = msghdr{};
    header.msg_name = &batch.in.addresses[slot];
    header.msg_namelen = sizeof(sockaddr_in);
    header.msg_iov = &batch.in.vectors[slot];
    header.msg_iovlen = 1;
  }
  const int count = recvmmsg(socket, batch.in.headers.data(), BATCH, MSG_DONTWAIT | MSG_NOSIGNAL, nullptr);
  batch.taken = 0;
  batch.received = count > 0 ? static_cast<std::size_t>(count) : 0;
  batch.drained = batch.received < BATCH;
  return count > 0;
}

std::uint64_t SteadyNowUs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SendGathered(int socket, Batch* batch);

// Where the next datagram goes in the outgoing batch (sending the full batch first).
std::size_t NextOutSlot(int socket, Batch* batch) {
  if (batch->gathered == BATCH) SendGathered(socket, batch);
  return batch->gathered;
}

void Gather(Batch* batch, std::size_t slot, const sockaddr_in& to, std::size_t length) {
  batch->out.addresses[slot] = to;
  batch->out.vectors[slot] = iovec{batch->out.data[slot].data(), length};
  msghdr& header = batch->out.headers[slot].msg_hdr;
  header = msghdr{};
  header.msg_name = &batch->out.addresses[slot];
  header.msg_namelen = sizeof(sockaddr_in);
  header.msg_iov = &batch->out.vectors[slot];
  header.msg_iovlen = 1;
  batch->out.headers[slot].msg_len = 0;
  ++batch->gathered;
}

void Batch::Send(const sockaddr_in& to, const unsigned char* data, std::size_t length) {
  const std::size_t slot = NextOutSlot(socket, this);
  std::memcpy(out.data[slot].data(), data, length);
  Gather(this, slot, to, length);
}

}  // namespace

void Register(int socket, const Options& options) {
  if (socket < 0 || socket >= MAX_SOCKET) return;
  auto batch = std::make_unique<Batch>();
  batch->socket = socket;
  batch->options = options;
  if (!batch->options.nowUs) batch->options.nowUs = &SteadyNowUs;
  // Checksums cover the whole datagram and would need computing afresh: nothing is held.
  if (options.host && options.host->checksum) batch->options.ackHoldMs = 0;
  if (!options.host) batch->options.ackHoldMs = 0;
  if (batch->options.ackHoldMs > 0)
    batch->acks = std::make_unique<HeldAcks>(options.host, batch->options.ackHoldMs, batch->options.nowUs);
  batches[static_cast<std::size_t>(socket)].store(batch.release(), std::memory_order_release);
}

void Release(int socket) {
  if (socket < 0 || socket >= MAX_SOCKET) return;
  Flush(socket);
  delete batches[static_cast<std::size_t>(socket)].exchange(nullptr, std::memory_order_acq_rel);
}

void Flush(int socket) {
  Batch* batch = Of(socket);
  if (!batch) return;
  if (batch->acks) batch->acks->SendAll(*batch);
  SendGathered(socket, batch);
}

namespace {
void SendGathered(int socket, Batch* batch) {
  std::size_t sent = 0;
  while (sent < batch->gathered) {
    const int count =
        sendmmsg(socket, batch->out.headers.data() + sent, static_cast<unsigned>(batch->gathered - sent), MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // The send buffer is full: the rest is dropped, like datagrams lost on the way (ENet
    // resends what is reliable). Any other error concerns the one datagram sendmmsg
    // stopped at (its destination); the others still go.
    if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
    ++sent;
  }
  batch->gathered = 0;
}
}  // namespace

void EndRound(int socket) {
  Batch* batch = Of(socket);
  if (!batch) return;
  // Due before the next round's earliest chance (a wait of whole milliseconds) goes now.
  if (batch->acks && !batch->acks->Empty()) batch->acks->SendDue(*batch, batch->options.nowUs() + 1000);
  SendGathered(socket, batch);
  batch->drained = false;
}

int MsUntilAckDue(int socket) {
  const Batch* batch = Of(socket);
  if (!batch || !batch->acks || batch->acks->Empty()) return -1;
  const std::uint64_t earliest = batch->acks->EarliestDueUs();
  const std::uint64_t nowUs = batch->options.nowUs();
  return earliest <= nowUs ? 0 : static_cast<int>((earliest - nowUs) / 1000);
}

AckStats AckStatsOf(int socket) {
  const Batch* batch = Of(socket);
  return batch && batch->acks ? batch->acks->Stats() : AckStats{};
}

bool HasPending(int socket) {
  const Batch* batch = Of(socket);
  return batch && batch->taken < batch->received;
}

}  // namespace roomservice::server::datagram_batch

using namespace roomservice::server::datagram_batch;

// ENet's socket layer, as ENet calls it; unbatched sockets go on to ENet's own functions.
extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers,
                                   std::size_t bufferCount) {
  Batch* batch = Of(socket);
  if (!batch || bufferCount != 1) return EnetReceive()(socket, address, buffers, bufferCount);
  while (true) {
    if (batch->taken == batch->received && batch->drained) return 0;
    if (batch->taken == batch->received && !Refill(socket, *batch)) {
      if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR) return 0;
      return -1;
    }
    const std::size_t slot = batch->taken++;
    const mmsghdr& header = batch->in.headers[slot];
    // A datagram larger than any ENet peer sends: not ENet's, dropped.
    if (header.msg_hdr.msg_flags & MSG_TRUNC) continue;
    const std::size_t length = std::min<std::size_t>(header.msg_len, buffers[0].dataLength);
    std::memcpy(buffers[0].data, batch->in.data[slot].data(), length);
    if (address) {
      address->host = batch->in.addresses[slot].sin_addr.s_addr;
      address->port = ntohs(batch->in.addresses[slot].sin_port);
    }
    return static_cast<int>(length);
  }
}

extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                std::size_t bufferCount) {
  Batch* batch = Of(socket);
  if (!batch || !address) return EnetSend()(socket, address, buffers, bufferCount);
  const std::size_t slot = NextOutSlot(socket, batch);
  std::size_t length = 0;
  for (std::size_t index = 0; index < bufferCount; ++index) {
    if (length + buffers[index].dataLength > SLOT_BYTES) return -1;
    std::memcpy(batch->out.data[slot].data() + length, buffers[index].data, buffers[index].dataLength);
    length += buffers[index].dataLength;
  }
  const int sentLength = static_cast<int>(length);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(address->port);
  to.sin_addr.s_addr = address->host;
  if (batch->acks && batch->acks->HoldOrMerge(*batch, batch->out.data[slot].data(), length, to)) return sentLength;
  Gather(batch, slot, to, length);
  return sentLength;
}
