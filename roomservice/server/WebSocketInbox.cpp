/*
 * Carries events from pushing threads to one taking thread through a mutex-guarded vector, with an
 * eventfd that makes their arrival pollable.
 */
#include "roomservice/server/WebSocketInbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace roomservice::server {

WebSocketInbox::WebSocketInbox() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WebSocketInbox::~WebSocketInbox() {
  if (fd >= 0) close(fd);
}

void WebSocketInbox::Push(WebSocketEvent event) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    wake = waiting.empty();
    waiting.push_back(std::move(event));
  }
  // One wake-up per batch: the listener takes all that waits at once.
  if (wake && fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof(one));
  }
}

void WebSocketInbox::TakeAll(std::vector<WebSocketEvent>& into) {
  into.clear();
  if (fd >= 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof(count));
  }
  // The counter is reset before the swap: a push in between leaves at most a spare wake-up,
  // whereas resetting afterwards could erase the wake-up of an event still waiting.
  std::lock_guard<std::mutex> lock(mutex);
  into.swap(waiting);
}

}  // namespace roomservice::server
