/*
 * Passes each call to the live transport or, when a tape is playing, answers it from the tape and
 * three fields of its own. Without a tape it only forwards; while recording it also notes connect
 * outcomes and polled events. In playback Connect() sets the peer and Poll() marks it connected or
 * gone, so the state moves on only as the caller polls.
 */
#include "roomservice/client/TapedConnection.h"

namespace roomservice {

bool TapedConnection::Connect(const NetAddress& address, std::uint32_t connectTimeoutMs) {
  if (!Playing()) {
    const bool started = live_.Connect(address, connectTimeoutMs);
    return tape_ ? tape_->Connect(started) : started;
  }
  // Cleared first, so a connect that failed on the tape leaves no earlier peer behind.
  Reset();
  // The outcome the transport gave when recorded (the value passed is only for recording).
  if (!tape_->Connect(false)) return false;
  peer_ = true;
  address_ = address;
  return true;
}

void TapedConnection::SetTimeout(std::uint32_t timeoutMs) {
  // Playback needs no limit: a time-out that struck while recording comes back as its Disconnected
  // event.
  if (!Playing()) live_.SetTimeout(timeoutMs);
}

void TapedConnection::Disconnect() {
  if (!Playing()) return live_.Disconnect();
  // As the transport: a connection never answered is simply dropped; a live one stays until
  // its Disconnected event.
  if (peer_ && !connected_) Reset();
}

void TapedConnection::Reset() {
  if (!Playing()) return live_.Reset();
  peer_ = false;
  connected_ = false;
}

bool TapedConnection::HasPeer() const { return Playing() ? peer_ : live_.HasPeer(); }

bool TapedConnection::IsConnected() const { return Playing() ? connected_ : live_.IsConnected(); }

const NetAddress& TapedConnection::Address() const { return Playing() ? address_ : live_.Address(); }

bool TapedConnection::Send(const protocol::Message& message, bool reliable) {
  if (!Playing()) return live_.Send(message, reliable);
  // Send outcomes aren't on the tape, so the answer follows from the played state alone.
  return peer_ && connected_;
}

ConnectionEvent TapedConnection::Poll() {
  if (!Playing()) {
    ConnectionEvent event = live_.Poll();
    // Empty polls aren't kept, since NextEvent() gives None by itself once a call's events are
    // used up.
    if (tape_ && event.kind != ConnectionEvent::Kind::None) tape_->RecordEvent(event);
    return event;
  }
  ConnectionEvent event = tape_->NextEvent();
  switch (event.kind) {
    case ConnectionEvent::Kind::Connected: connected_ = true; break;
    case ConnectionEvent::Kind::Disconnected:
      peer_ = false;
      connected_ = false;
      break;
    case ConnectionEvent::Kind::Received:
    case ConnectionEvent::Kind::None: break;
  }
  return event;
}

void TapedConnection::Flush() {
  if (!Playing()) live_.Flush();
}

}  // namespace roomservice
