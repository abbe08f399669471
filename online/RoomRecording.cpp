/*
 * Converts a room tape to JSON and back. ToJson walks the tape's lists and writes compact arrays,
 * with message bytes as base64 text; TapeFromJson reads the same layout and checks the shape of
 * each entry before using its values. The reading helpers throw a TapeError at the first bad
 * entry, and TapeFromJson catches it and returns it as an Error. The kind letters and the order of
 * items within an entry must stay the same in both directions. Once the shapes are accepted,
 * RoomTape::ForPlaying decides whether the lists make a playable tape.
 */
#include "online/RoomRecording.h"

#include <array>
#include <string_view>

namespace bq {
namespace {

using nlohmann::json;
using roomservice::ConnectionEvent;
using roomservice::LocalRoomServiceStatus;
using roomservice::RoomTape;

// A character's position is its six-bit value. ToBase64 indexes this string and FromBase64
// searches it, so its order is part of the stored format.
constexpr std::string_view BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs up to three bytes into the top of a 24-bit group and cuts it into four characters. The
// single byte 0x4D gives the group 0x4D0000, the values 19 and 16, and so "TQ==". No bytes give an
// empty string.
std::string ToBase64(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t left = bytes.size() - at;
    std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
    if (left > 2) group |= bytes[at + 2];
    text += BASE64[(group >> 18) & 63];
    text += BASE64[(group >> 12) & 63];
    text += left > 1 ? BASE64[(group >> 6) & 63] : '=';
    text += left > 2 ? BASE64[group & 63] : '=';
  }
  return text;
}

// Strict reader: a length that is not a multiple of four, or a character outside the alphabet,
// such as a line break, gives nullopt. An empty text gives an empty list, so an empty message
// survives the round trip.
std::optional<std::vector<std::uint8_t>> FromBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t index = 0; index < 4; ++index) {
      const char c = text[at + index];
      std::uint32_t value = 0;
      // Padding counts only in the last two places of the last group. Anywhere else '=' falls
      // through to the search, which does not find it.
      if (c == '=' && index >= 2 && at + 4 == text.size()) {
        ++padding;
      } else {
        // After padding no ordinary character may follow, so "TQ=A" is refused.
        const std::size_t found = padding == 0 ? BASE64.find(c) : std::string_view::npos;
        if (found == std::string_view::npos) return std::nullopt;
        value = static_cast<std::uint32_t>(found);
      }
      // Padding shifts in zeros, which keeps the group at 24 bits and the bytes in their places.
      group = (group << 6) | value;
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    // Each padding character drops one byte: "TQ==" has two and yields only 0x4D.
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

// The upper bound for a stored status. It relies on NoAnswer being the last enumerator; a status
// added after it would be refused on reading until this changes.
constexpr int LAST_LOCAL_SERVICE_STATUS = static_cast<int>(LocalRoomServiceStatus::NoAnswer);

struct TapeError {
  std::string message;
};

// Checks for a non-empty array before touching the first item, so callers may rely on the entry
// being an array afterwards. A negative or fractional number is refused.
std::uint64_t ServiceOf(const json& entry) {
  if (!entry.is_array() || entry.empty() || !entry[0].is_number_unsigned()) throw TapeError{"an entry has no frame"};
  return entry[0].get<std::uint64_t>();
}

RoomTape::Event EventFromJson(const json& entry) {
  RoomTape::Event event;
  event.service = ServiceOf(entry);
  if (entry.size() < 2 || !entry[1].is_string()) throw TapeError{"an event has no kind"};
  const std::string kind = entry[1];
  // Each kind is accepted only with its exact number of items, so an entry with extra ones is
  // refused rather than partly read.
  if (kind == "c" && entry.size() == 2) {
    event.kind = ConnectionEvent::Kind::Connected;
  } else if ((kind == "m" || kind == "x") && entry.size() == 3 && entry[2].is_string()) {
    event.kind = ConnectionEvent::Kind::Received;
    if (kind == "x") {
      event.error = entry[2].get<std::string>();
      // ToJson tells a readable message from an unreadable one by whether the error is empty, so
      // an "x" without a reason would be written back as an "m".
      if (event.error.empty()) throw TapeError{"an unreadable message says nothing"};
    } else {
      auto bytes = FromBase64(entry[2].get<std::string>());
      if (!bytes) throw TapeError{"a message is not base64"};
      event.message = std::move(*bytes);
    }
  } else if (kind == "d" && entry.size() == 4 && entry[2].is_number_unsigned() && entry[3].is_number_unsigned() &&
             entry[2].get<std::uint64_t>() <= 0xffffffffu && entry[3].get<std::uint64_t>() <= 1) {
    event.kind = ConnectionEvent::Kind::Disconnected;
    // The range was checked in the condition above, so narrowing to 32 bits loses nothing.
    event.disconnectData = entry[2].get<std::uint32_t>();
    event.wasConnected = entry[3].get<int>() == 1;
  } else {
    throw TapeError{"an event is not of a known kind"};
  }
  return event;
}

// A missing field reads as an empty list, while one of another type is an error. The empty list is
// static because the function returns a reference that must outlive the call.
const json& ListField(const json& stored, const char* name) {
  static const json none = json::array();
  auto found = stored.find(name);
  if (found == stored.end()) return none;
  if (!found->is_array()) throw TapeError{std::string("'") + name + "' must be a list"};
  return *found;
}

}  // namespace

json RoomRecording::ToJson() const {
  if (tape_.Empty()) return nullptr;
  json events = json::array();
  for (const RoomTape::Event& event : tape_.Events()) {
    switch (event.kind) {
      // The leading number makes the braces build a JSON array; a list made up only of pairs that
      // start with a string would become an object.
      case ConnectionEvent::Kind::Connected: events.push_back({event.service, "c"}); break;
      case ConnectionEvent::Kind::Received:
        if (event.error.empty()) events.push_back({event.service, "m", ToBase64(event.message)});
        else events.push_back({event.service, "x", event.error});
        break;
      case ConnectionEvent::Kind::Disconnected:
        events.push_back({event.service, "d", event.disconnectData, event.wasConnected ? 1 : 0});
        break;
      // An event of this kind has no letter in the format and is left out.
      case ConnectionEvent::Kind::None: break;
    }
  }
  json connects = json::array();
  for (bool connected : tape_.Connects()) connects.push_back(connected ? 1 : 0);
  json resolved = json::array();
  for (const RoomTape::Resolved& answer : tape_.ResolvedHosts()) {
    // A look-up without a host is stored as null, which keeps it apart from every numeric address.
    resolved.push_back({answer.service, answer.host ? json(*answer.host) : json(nullptr)});
  }
  json localService = json::array();
  for (const RoomTape::LocalService& check : tape_.LocalServices()) {
    localService.push_back({check.service, static_cast<int>(check.status), check.message});
  }
  return {{"clock", tape_.ClockSteps()},
          {"events", std::move(events)},
          {"connects", std::move(connects)},
          {"resolved", std::move(resolved)},
          {"localService", std::move(localService)}};
}

Result<RoomTape> RoomRecording::TapeFromJson(const json& stored) {
  // The counterpart of ToJson's null for an empty tape.
  if (stored.is_null()) return RoomTape(RoomTape::Mode::Play);
  if (!stored.is_object()) return Error{"'room' must be an object"};
  try {
    std::vector<std::int64_t> clock;
    for (const json& step : ListField(stored, "clock")) {
      // Signed and unsigned whole numbers both pass; 1.5 does not.
      if (!step.is_number_integer()) throw TapeError{"the clock holds something else than whole milliseconds"};
      clock.push_back(step.get<std::int64_t>());
    }
    std::vector<RoomTape::Event> events;
    for (const json& entry : ListField(stored, "events")) events.push_back(EventFromJson(entry));
    std::vector<bool> connects;
    for (const json& outcome : ListField(stored, "connects")) {
      if (!outcome.is_number_unsigned() || outcome.get<std::uint64_t>() > 1) throw TapeError{"a connect is not 0 or 1"};
      connects.push_back(outcome.get<int>() == 1);
    }
    std::vector<RoomTape::Resolved> resolved;
    for (const json& entry : ListField(stored, "resolved")) {
      // ServiceOf runs first and proves that the entry is an array, so its size and second item
      // can be examined next.
      RoomTape::Resolved answer{ServiceOf(entry), std::nullopt};
      if (entry.size() != 2) throw TapeError{"a look-up is not [frame, address]"};
      if (entry[1].is_number_unsigned() && entry[1].get<std::uint64_t>() <= 0xffffffffu) {
        answer.host = entry[1].get<std::uint32_t>();
      } else if (!entry[1].is_null()) {
        throw TapeError{"a look-up's address is not an IPv4 number"};
      }
      resolved.push_back(answer);
    }
    std::vector<RoomTape::LocalService> checks;
    for (const json& entry : ListField(stored, "localService")) {
      RoomTape::LocalService check{ServiceOf(entry)};
      if (entry.size() != 3 || !entry[1].is_number_integer() || !entry[2].is_string() || entry[1].get<int>() < 0 ||
          entry[1].get<int>() > LAST_LOCAL_SERVICE_STATUS) {
        throw TapeError{"a check of the local service is not [frame, status, message]"};
      }
      // The cast comes after the range check, so only values from 0 to the last known status
      // become an enumerator.
      check.status = static_cast<LocalRoomServiceStatus>(entry[1].get<int>());
      check.message = entry[2].get<std::string>();
      checks.push_back(check);
    }
    auto tape =
        RoomTape::ForPlaying(clock, std::move(events), std::move(connects), std::move(resolved), std::move(checks));
    // Every entry was well formed by now; this refusal concerns how the entries fit together.
    if (!tape) return Error{"the room's recording is out of order"};
    return std::move(*tape);
  } catch (const TapeError& error) {
    return Error{"the room's recording: " + error.message};
  }
}

}  // namespace bq
