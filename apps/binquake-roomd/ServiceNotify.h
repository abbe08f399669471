#pragma once
// Tells systemd (Type=notify) where the service is: ready once it listens, stopping when it
// drains or stops, with a status line for `systemctl status`. Does nothing outside systemd
// (no $NOTIFY_SOCKET).

#include <string>

void NotifyReady(const std::string& status);
void NotifyStopping(const std::string& status);
void NotifyStatus(const std::string& status);
