/*
 * Passes service states to systemd as newline-separated assignments in one message; the result is
 * ignored, so failed notices do not disturb the service.
 */
#include "ServiceNotify.h"

#include <systemd/sd-daemon.h>

namespace {
// The 0 keeps NOTIFY_SOCKET in the environment, which later notices need.
void Notify(const std::string& state) { sd_notify(0, state.c_str()); }
}  // namespace

void NotifyReady(const std::string& status) { Notify("READY=1\nSTATUS=" + status); }
void NotifyStopping(const std::string& status) { Notify("STOPPING=1\nSTATUS=" + status); }
void NotifyStatus(const std::string& status) { Notify("STATUS=" + status); }
