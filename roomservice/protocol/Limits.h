#pragma once
// Hard limits of the wire format. The decoder refuses anything beyond them before a message
// is used; the server applies its own, usually smaller, configurable limits on top
// (server/ServerConfig.h).

#include <cstddef>
#include <cstdint>

namespace roomservice::protocol {

// Bumped whenever a message layout changes; a client with another version is refused.
inline constexpr std::uint32_t PROTOCOL_VERSION = 1;

// The whole encoded message.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 64 * 1024;

// Strings of the protocol's own fields (UTF-8 bytes).
inline constexpr std::size_t MAX_APP_ID_BYTES = 64;
inline constexpr std::size_t MAX_APP_VERSION_BYTES = 32;
inline constexpr std::size_t MAX_REGION_BYTES = 16;
inline constexpr std::size_t MAX_HOST_BYTES = 255;
inline constexpr std::size_t MAX_SECRET_BYTES = 64;  // tickets and rejoin tokens
inline constexpr std::size_t MAX_USER_ID_BYTES = 64;
inline constexpr std::size_t MAX_NICKNAME_BYTES = 64;
inline constexpr std::size_t MAX_ROOM_NAME_BYTES = 64;
inline constexpr std::size_t MAX_TEMPLATE_NAME_BYTES = 64;
inline constexpr std::size_t MAX_METHOD_NAME_BYTES = 64;
inline constexpr std::size_t MAX_ERROR_TEXT_BYTES = 256;

// What a server accepts unless it is configured otherwise (ServerConfig), and what the game's
// fields allow, so that a name typed in the game is one the service takes.
inline constexpr std::size_t DEFAULT_NICKNAME_BYTES = 32;
inline constexpr std::size_t DEFAULT_ROOM_NAME_BYTES = 32;

// Values (payloads, arguments, properties).
inline constexpr std::size_t MAX_PROPERTY_KEY_BYTES = 64;
inline constexpr std::size_t MAX_STRING_VALUE_BYTES = 4096;
inline constexpr std::size_t MAX_TABLE_ENTRIES = 64;
inline constexpr std::size_t MAX_ARRAY_ELEMENTS = 256;
inline constexpr std::size_t MAX_VALUE_DEPTH = 4;  // nesting of arrays inside a value

// Lists of records inside one message (players, objects, rooms, regions, poses).
inline constexpr std::size_t MAX_RECORDS = 1024;
inline constexpr std::size_t MAX_POSES_PER_BATCH = 64;
inline constexpr std::size_t MAX_REGIONS = 32;

// View ids: the owner's actor number times VIEW_ID_BLOCK plus a running number, so a
// client can pick ids for its own clones without asking, and the server can tell the owner.
inline constexpr std::int32_t VIEW_ID_BLOCK = 1'000'000;
inline constexpr std::int32_t MAX_ACTOR_NUMBER = 2000;

}  // namespace roomservice::protocol
