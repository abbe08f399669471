/*
 * Converts messages to and from msgpack arrays by passing visitor objects to each struct's
 * Visit(). When encoding, FieldCounter walks the fields first to get the array size, then Writer
 * walks them again and appends bytes through ByteSink. When decoding, msgpack parses the whole
 * input into an object tree, DecodeAlternative picks the variant member by type byte, and Reader
 * walks the same Visit() over the tree's items. Readers at each nesting level share one error
 * string, and its first entry turns the remaining reads into no-ops. The tree must stay alive
 * until the fields have been copied out.
 */
#include "roomservice/protocol/MessageCodec.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <set>
#include <utility>

#include <msgpack.hpp>

namespace roomservice::protocol {
namespace {

// ---- writing --------------------------------------------------------------------------

struct ByteSink {
  // Borrowed, so the vector must outlive the sink. Writes go to its end and leave existing content
  // in place.
  std::vector<std::uint8_t>& bytes;
  // msgpack::packer calls a member with this name and these parameters on its stream, so the
  // signature has to stay.
  void write(const char* data, std::size_t size) {
    bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(data),
                 reinterpret_cast<const std::uint8_t*>(data) + size);
  }
};

// Counts the fields a Visit() lists, so a record can be written as an array of that size.
struct FieldCounter {
  std::uint32_t count = 0;
  template <class T>
  void Field(T&) {
    ++count;
  }
  template <class E>
  void Enum(E&, E, E) {
    ++count;
  }
  void Text(std::string&, std::size_t) { ++count; }
  void Any(Value&) { ++count; }
  void Arguments(ValueArray&) { ++count; }
  void Properties(Table&) { ++count; }
  // A nested record is one element of its parent, so its own fields are not counted here.
  // ObjectRecord gives 3 (owner, template name, pose), although the pose itself holds five fields.
  template <class R>
  void Record(R&) {
    ++count;
  }
  template <class R>
  void Records(std::vector<R>&, std::size_t) {
    ++count;
  }
};

// Takes a non-const reference because Visit() is non-const; the counter changes nothing in the
// record.
template <class R>
std::uint32_t FieldCount(R& record) {
  FieldCounter counter;
  record.Visit(counter);
  return counter.count;
}

// Has the same member names and parameters as Reader, so one Visit() template compiles against
// both. The size limits and enum bounds that Visit() passes are ignored when writing; they are
// enforced on the decoding side.
class Writer {
 public:
  // The packer and the hand-written float code share one sink, which keeps their bytes in call
  // order.
  explicit Writer(ByteSink& sink) : sink(sink), packer(sink) {}

  void Field(bool& value) { packer.pack(value); }
  // The pack_ functions choose the shortest msgpack form that holds the value, so a uint32 of 5
  // takes one byte. The reader therefore checks the value's range and not its encoded width.
  void Field(std::uint8_t& value) { packer.pack_uint8(value); }
  void Field(std::uint16_t& value) { packer.pack_uint16(value); }
  void Field(std::uint32_t& value) { packer.pack_uint32(value); }
  void Field(std::int16_t& value) { packer.pack_int16(value); }
  void Field(std::int32_t& value) { packer.pack_int32(value); }
  void Field(float& value) { WriteFloat32(value); }
  template <class E>
  void Enum(E& value, E, E) {
    packer.pack_uint8(static_cast<std::uint8_t>(value));
  }
  void Text(std::string& text, std::size_t) { packer.pack(text); }
  void Any(Value& value) { WriteValue(value); }
  void Arguments(ValueArray& values) {
    packer.pack_array(static_cast<std::uint32_t>(values.size()));
    for (Value& value : values) WriteValue(value);
  }
  void Properties(Table& table) {
    packer.pack_map(static_cast<std::uint32_t>(table.size()));
    for (auto& [key, value] : table) {
      packer.pack(key);
      WriteValue(value);
    }
  }
  // The header has to precede the fields and state their exact number, which is why the record is
  // visited twice: once to count, once to write.
  template <class R>
  void Record(R& record) {
    packer.pack_array(FieldCount(record));
    record.Visit(*this);
  }
  template <class R>
  void Records(std::vector<R>& records, std::size_t) {
    packer.pack_array(static_cast<std::uint32_t>(records.size()));
    for (R& record : records) Record(record);
  }
  void TypeByte(MessageType type) { packer.pack_uint8(static_cast<std::uint8_t>(type)); }
  // The size must cover everything that follows at this level, including the type byte for a whole
  // message.
  void ArrayHeader(std::uint32_t size) { packer.pack_array(size); }

 private:
  // Recurses into arrays. The kinds handled here mirror those accepted by Reader::ReadValue, so a
  // new kind needs a case in both.
  void WriteValue(const Value& value) {
    switch (value.GetType()) {
      case Value::Type::Nil: packer.pack_nil(); break;
      case Value::Type::Bool: packer.pack(value.AsBool()); break;
      case Value::Type::Int: packer.pack_int64(value.AsInt()); break;
      case Value::Type::Float: WriteFloat64(value.AsFloat()); break;
      case Value::Type::String: packer.pack(value.AsString()); break;
      case Value::Type::Array:
        packer.pack_array(static_cast<std::uint32_t>(value.AsArray().size()));
        for (const Value& element : value.AsArray()) WriteValue(element);
        break;
    }
  }

  // msgpack-cxx writes whole-numbered floats as integers, which would turn a float value
  // into an int on the receiver; floats are written as msgpack floats here instead.
  void WriteFloat32(float value) {
    std::uint32_t bits = 0;
    // Copies the bit pattern, since a cast would convert the number and reading through a cast
    // pointer would break aliasing rules.
    std::memcpy(&bits, &value, sizeof(bits));
    // A marker byte, then the value with its highest byte first, as msgpack requires on any host.
    // 1.0f has the bits 0x3f800000 and becomes ca 3f 80 00 00.
    const char bytes[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 8), static_cast<char>(bits)};
    sink.write(bytes, sizeof(bytes));
  }
  void WriteFloat64(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    char bytes[9] = {static_cast<char>(0xcb)};
    // Shifts run from 56 down to 0, so the most significant byte comes first whatever the host's
    // byte order.
    for (int index = 0; index < 8; ++index) bytes[1 + index] = static_cast<char>(bits >> (56 - 8 * index));
    sink.write(bytes, sizeof(bytes));
  }

  ByteSink& sink;
  msgpack::packer<ByteSink> packer;
};

// ---- reading --------------------------------------------------------------------------

class Reader {
 public:
  // Reads one array level. The items are borrowed from the parsed tree, and error belongs to the
  // caller and must be empty at the start, because any text in it counts as a failure.
  Reader(const msgpack::object* items, std::uint32_t count, std::string& error)
      : items(items), count(count), error(error) {}

  // The error text doubles as the failure flag, so every reason given to Fail() must be non-empty.
  bool Failed() const { return !error.empty(); }
  bool AllConsumed() const { return index == count; }

  // Like the other readers, it returns nothing: Visit() carries on after a failure, and each later
  // call stops at Next(). The value keeps its default when its item is refused.
  void Field(bool& value) {
    const msgpack::object* item = Next("bool");
    if (!item) return;
    if (item->type != msgpack::type::BOOLEAN) return Fail("expected a bool");
    value = item->via.boolean;
  }
  void Field(std::uint8_t& value) { ReadInteger(value); }
  void Field(std::uint16_t& value) { ReadInteger(value); }
  void Field(std::uint32_t& value) { ReadInteger(value); }
  void Field(std::int16_t& value) { ReadInteger(value); }
  void Field(std::int32_t& value) { ReadInteger(value); }
  // Integers are accepted as well, so a sender may write 5 for 5.0.
  void Field(float& value) {
    const msgpack::object* item = Next("number");
    if (!item) return;
    double number = 0;
    if (!ReadNumber(*item, number)) return Fail("expected a number");
    // Checked before the cast because converting a double beyond float's range is undefined
    // behaviour. 1e39 is refused, as are NaN and the infinities.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
      return Fail("number out of range");
    value = static_cast<float>(number);
  }
  // Only the two bounds are checked, so an enum read this way must have no gaps between lowest and
  // highest. AuthRole runs from 1 to 2, so 0 and 3 are refused.
  template <class E>
  void Enum(E& value, E lowest, E highest) {
    std::uint8_t raw = 0;
    ReadInteger(raw);
    if (Failed()) return;
    if (raw < static_cast<std::uint8_t>(lowest) || raw > static_cast<std::uint8_t>(highest))
      return Fail("enumeration value out of range");
    value = static_cast<E>(raw);
  }
  void Text(std::string& text, std::size_t maxBytes) {
    const msgpack::object* item = Next("string");
    if (!item) return;
    if (!ReadString(*item, maxBytes, text)) return;
  }
  void Any(Value& value) {
    const msgpack::object* item = Next("value");
    if (!item) return;
    ReadValue(*item, 0, value);
  }
  // Each argument starts at depth 1 because the argument list is itself an array level. Nesting is
  // thus limited just as for an array read through Any().
  void Arguments(ValueArray& values) {
    const msgpack::object* item = Next("arguments");
    if (!item) return;
    if (item->type != msgpack::type::ARRAY) return Fail("expected an argument array");
    // Checked before the resize, so a refused count allocates no values.
    if (item->via.array.size > MAX_ARRAY_ELEMENTS) return Fail("too many arguments");
    values.resize(item->via.array.size);
    for (std::uint32_t position = 0; position < item->via.array.size && !Failed(); ++position)
      ReadValue(item->via.array.ptr[position], 1, values[position]);
  }
  void Properties(Table& table) {
    const msgpack::object* item = Next("table");
    if (!item) return;
    if (item->type != msgpack::type::MAP) return Fail("expected a table");
    if (item->via.map.size > MAX_TABLE_ENTRIES) return Fail("too many table entries");
    for (std::uint32_t position = 0; position < item->via.map.size && !Failed(); ++position) {
      const msgpack::object_kv& entry = item->via.map.ptr[position];
      std::string key;
      if (!ReadString(entry.key, MAX_PROPERTY_KEY_BYTES, key)) return;
      if (key.empty()) return Fail("empty table key");
      Value value;
      // Depth starts at 0 again for each entry; the surrounding table does not count as an array
      // level.
      ReadValue(entry.val, 0, value);
      if (Failed()) return;
      // emplace() leaves the table unchanged when the key exists, so a repeated key refuses the
      // message and no choice between the two values is needed.
      if (!table.emplace(std::move(key), std::move(value)).second) return Fail("duplicate table key");
    }
  }
  template <class R>
  void Record(R& record) {
    const msgpack::object* item = Next("record");
    if (!item) return;
    ReadRecord(*item, record);
  }
  template <class R>
  void Records(std::vector<R>& records, std::size_t maxCount) {
    const msgpack::object* item = Next("list");
    if (!item) return;
    if (item->type != msgpack::type::ARRAY) return Fail("expected a list");
    if (item->via.array.size > maxCount) return Fail("too many list entries");
    records.resize(item->via.array.size);
    for (std::uint32_t position = 0; position < item->via.array.size && !Failed(); ++position)
      ReadRecord(item->via.array.ptr[position], records[position]);
  }

  // Keeps the first reason only, so a later consequence cannot hide the cause. Public because
  // DecodeAlternative reports leftover fields through it.
  void Fail(const std::string& reason) {
    if (error.empty()) error = reason;
  }

 private:
  // Every field read passes through here, which is what enforces order and count. Returns null
  // after any earlier failure or when the items run out; the text names the expected kind, not the
  // field.
  const msgpack::object* Next(const char* what) {
    if (Failed()) return nullptr;
    if (index >= count) {
      Fail(std::string("missing field (") + what + ")");
      return nullptr;
    }
    return &items[index++];
  }

  // msgpack yields non-negative numbers as u64 and negative ones as i64, so each needs its own
  // bound. For int16, 40000 fails the first check and -40000 the second; an unsigned target
  // refuses every negative number.
  template <class Integer>
  void ReadInteger(Integer& value) {
    const msgpack::object* item = Next("integer");
    if (!item) return;
    if (item->type == msgpack::type::POSITIVE_INTEGER) {
      if (item->via.u64 > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max()))
        return Fail("integer out of range");
      value = static_cast<Integer>(item->via.u64);
    } else if (item->type == msgpack::type::NEGATIVE_INTEGER) {
      if (!std::numeric_limits<Integer>::is_signed ||
          item->via.i64 < static_cast<std::int64_t>(std::numeric_limits<Integer>::min()))
        return Fail("integer out of range");
      value = static_cast<Integer>(item->via.i64);
    } else {
      Fail("expected an integer");
    }
  }

  // Records no error itself; the caller does so on false. The parser widens 32-bit floats, so both
  // float kinds are read from f64.
  static bool ReadNumber(const msgpack::object& item, double& number) {
    switch (item.type) {
      case msgpack::type::FLOAT32:
      case msgpack::type::FLOAT64: number = item.via.f64; return true;
      case msgpack::type::POSITIVE_INTEGER: number = static_cast<double>(item.via.u64); return true;
      case msgpack::type::NEGATIVE_INTEGER: number = static_cast<double>(item.via.i64); return true;
      default: return false;
    }
  }

  // The limit counts bytes, not characters, and is checked before copying. On false the reason is
  // already recorded, and text may hold the rejected bytes, so callers must not use it.
  bool ReadString(const msgpack::object& item, std::size_t maxBytes, std::string& text) {
    if (item.type != msgpack::type::STR) {
      Fail("expected a string");
      return false;
    }
    if (item.via.str.size > maxBytes) {
      Fail("string too long");
      return false;
    }
    // The length is passed explicitly because msgpack strings have no terminator and may contain
    // zero bytes.
    text.assign(item.via.str.ptr, item.via.str.size);
    if (!IsValidUtf8(text)) {
      Fail("string is not UTF-8");
      return false;
    }
    return true;
  }

  // Handles one value and recurses for array elements. Maps, binary and extension items reach the
  // default case, so a table cannot occur inside a value.
  void ReadValue(const msgpack::object& item, std::size_t depth, Value& value) {
    switch (item.type) {
      case msgpack::type::NIL: value = Value(); return;
      case msgpack::type::BOOLEAN: value = Value(item.via.boolean); return;
      case msgpack::type::POSITIVE_INTEGER:
        // Integers are held as signed 64-bit, so the upper half of the unsigned range is refused;
        // a cast would turn it negative.
        if (item.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          return Fail("integer out of range");
        value = Value(static_cast<std::int64_t>(item.via.u64));
        return;
      case msgpack::type::NEGATIVE_INTEGER: value = Value(item.via.i64); return;
      case msgpack::type::FLOAT32:
      case msgpack::type::FLOAT64: value = Value(item.via.f64); return;
      case msgpack::type::STR: {
        std::string text;
        if (ReadString(item, MAX_STRING_VALUE_BYTES, text)) value = Value(std::move(text));
        return;
      }
      case msgpack::type::ARRAY: {
        // Only arrays are tested, so scalars may sit at the deepest level. With a limit of 2,
        // arrays at depths 0 and 1 pass and one at depth 2 fails.
        if (depth >= MAX_VALUE_DEPTH) return Fail("value nested too deeply");
        if (item.via.array.size > MAX_ARRAY_ELEMENTS) return Fail("array too long");
        ValueArray elements(item.via.array.size);
        for (std::uint32_t position = 0; position < item.via.array.size && !Failed(); ++position)
          ReadValue(item.via.array.ptr[position], depth + 1, elements[position]);
        value = Value(std::move(elements));
        return;
      }
      default: return Fail("unsupported value type");
    }
  }

  // Uses a second Reader with its own position but the same error string, so a failure inside
  // stops the outer reader too. A PoseRecord needs exactly five items: four give a missing field,
  // six give extra fields.
  template <class R>
  void ReadRecord(const msgpack::object& item, R& record) {
    if (item.type != msgpack::type::ARRAY) return Fail("expected a record");
    Reader inner(item.via.array.ptr, item.via.array.size, error);
    record.Visit(inner);
    if (!Failed() && !inner.AllConsumed()) Fail("record has extra fields");
  }

  const msgpack::object* items;
  std::uint32_t count;
  // Position of the next unread item; it advances only when Next() hands one out.
  std::uint32_t index = 0;
  std::string& error;
};

// Decodes the fields after the type byte into the message type whose TYPE is rawType.
template <std::size_t INDEX = 0>
bool DecodeAlternative(std::uint8_t rawType, const msgpack::object* items, std::uint32_t count, DecodeResult& result) {
  // Ends the compile-time walk over the variant once each alternative has been compared. It must
  // be if constexpr, since naming an alternative past the last one would not compile.
  if constexpr (INDEX == std::variant_size_v<Message>) {
    result.error = "unknown message type";
    return false;
  } else {
    using Alternative = std::variant_alternative_t<INDEX, Message>;
    // The first match wins, so TYPE values must be distinct. A struct added to Message is picked
    // up here without further changes.
    if (static_cast<std::uint8_t>(Alternative::TYPE) != rawType)
      return DecodeAlternative<INDEX + 1>(rawType, items, count, result);
    Alternative message;
    // Picks up the id ahead of the full read, so it is available even when a later field is bad.
    // This relies on requestId being the first field in Visit() wherever a struct has one.
    if constexpr (requires { message.requestId; }) {
      if (count > 0 && items[0].type == msgpack::type::POSITIVE_INTEGER &&
          items[0].via.u64 <= std::numeric_limits<std::uint32_t>::max())
        result.requestId = static_cast<std::uint32_t>(items[0].via.u64);
    }
    Reader reader(items, count, result.error);
    message.Visit(reader);
    if (!reader.Failed() && !reader.AllConsumed()) reader.Fail("message has extra fields");
    if (reader.Failed()) return false;
    // Assigned only after full success, so a failed decode leaves result.message as
    // default-constructed and exposes no half-read fields.
    result.message = std::move(message);
    return true;
  }
}

}  // namespace

void EncodeInto(const Message& message, std::vector<std::uint8_t>& out) {
  ByteSink sink{out};
  Writer writer(sink);
  std::visit(
      [&writer](const auto& typed) {
        // Visit() is shared with the reader and so not const; the writer only reads.
        auto& fields = const_cast<std::remove_const_t<std::remove_reference_t<decltype(typed)>>&>(typed);
        // The extra element is the type byte. JoinRoom has two fields, so its header says 3: type,
        // request id, room name.
        writer.ArrayHeader(FieldCount(fields) + 1);
        writer.TypeByte(fields.TYPE);
        fields.Visit(writer);
      },
      message);
}

std::vector<std::uint8_t> Encode(const Message& message) {
  std::vector<std::uint8_t> out;
  // A starting capacity, not a limit; longer messages make the vector grow.
  out.reserve(64);
  EncodeInto(message, out);
  return out;
}

DecodeResult Decode(const std::uint8_t* data, std::size_t size, std::size_t maxBytes) {
  DecodeResult result;
  // The caller's maxBytes can lower the limit but not raise it above MAX_MESSAGE_BYTES. Passing
  // either one sets tooLarge.
  if (size > maxBytes || size > MAX_MESSAGE_BYTES) {
    result.error = "message too large";
    result.tooLarge = true;
    return result;
  }
  if (size == 0 || data == nullptr) {
    result.error = "empty message";
    return result;
  }
  // Every count is bounded before msgpack allocates for it; bin and ext are not used.
  const msgpack::unpack_limit limit(/*array*/ MAX_RECORDS, /*map*/ MAX_TABLE_ENTRIES,
                                    /*str*/ MAX_STRING_VALUE_BYTES, /*bin*/ 0, /*ext*/ 0, /*depth*/ 12);
  // Owns the memory behind root and its items, so it must live until DecodeAlternative returns.
  // The decoded message holds copies and does not depend on it.
  msgpack::object_handle handle;
  std::size_t offset = 0;
  try {
    // Parses a single object and sets offset to the bytes it used. Truncated input and exceeded
    // limits arrive as exceptions, which are turned into an error text here.
    handle = msgpack::unpack(reinterpret_cast<const char*>(data), size, offset, nullptr, nullptr, limit);
  } catch (const std::exception& exception) {
    result.error = std::string("malformed msgpack: ") + exception.what();
    return result;
  }
  if (offset != size) {
    result.error = "trailing bytes after the message";
    return result;
  }
  const msgpack::object& root = handle.get();
  // An empty array is refused here, so reading element 0 and computing size - 1 below are valid.
  if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) {
    result.error = "message is not an array";
    return result;
  }
  const msgpack::object& typeItem = root.via.array.ptr[0];
  // The range is tested before narrowing: 257 cut to eight bits would be 1 and pass for
  // Authenticate.
  if (typeItem.type != msgpack::type::POSITIVE_INTEGER || typeItem.via.u64 > 255) {
    result.error = "bad message type";
    return result;
  }
  // Stored before the fields are read, so the caller learns the type even if it is unknown or a
  // field is bad.
  result.rawType = static_cast<std::uint8_t>(typeItem.via.u64);
  result.ok = DecodeAlternative(result.rawType, root.via.array.ptr + 1, root.via.array.size - 1, result);
  return result;
}

// Measures by encoding into a scratch buffer, so the result includes the map header. An empty
// table counts 1 byte; one entry with key "a" and value true counts 4: header 1, key 2, value 1.
std::size_t EncodedSize(const Table& table) {
  std::vector<std::uint8_t> bytes;
  ByteSink sink{bytes};
  Writer writer(sink);
  // Properties() takes a non-const reference, as Visit() requires, so the const table is copied
  // first.
  Table copy = table;
  writer.Properties(copy);
  return bytes.size();
}

// Rebuilds each code point from its bytes and then checks its range. Empty text is valid, and so
// are embedded zero bytes.
bool IsValidUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t position = 0;
  while (position < size) {
    const unsigned char lead = bytes[position];
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80) {
      ++position;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // The lead byte's high bits give the sequence length; the mask keeps the remaining payload
      // bits, five here, then four and three for longer sequences.
      length = 2;
      codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      // Reached by a continuation byte with no lead before it (0x80 to 0xBF) and by values from
      // 0xF8 up.
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (position + length > size) return false;
    for (std::size_t next = 1; next < length; ++next) {
      const unsigned char continuation = bytes[position + next];
      if ((continuation & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
      // 0x20AC, the euro sign.
      codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    // Indexed by sequence length: the lowest code point that needs that many bytes. C0 80 decodes
    // to 0, below 0x80, and is refused as overlong; ED A0 80 gives the surrogate 0xD800, and F4 90
    // 80 80 gives 0x110000, past the last code point.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
      return false;
    position += length;
  }
  return true;
}

// Reads the constant of whichever alternative is held, so it needs no table to keep in step with
// Message.
MessageType TypeOf(const Message& message) {
  return std::visit([](const auto& typed) { return typed.TYPE; }, message);
}

// Returns string literals, so the pointer stays valid and must not be freed. The switch has no
// default, which lets compilers warn about an enumerator without a name.
const char* MessageTypeName(MessageType type) {
  switch (type) {
    case MessageType::Authenticate: return "Authenticate";
    case MessageType::JoinLobby: return "JoinLobby";
    case MessageType::LeaveLobby: return "LeaveLobby";
    case MessageType::CreateRoom: return "CreateRoom";
    case MessageType::JoinRoom: return "JoinRoom";
    case MessageType::JoinRandomRoom: return "JoinRandomRoom";
    case MessageType::JoinGame: return "JoinGame";
    case MessageType::LeaveGame: return "LeaveGame";
    case MessageType::SetProperties: return "SetProperties";
    case MessageType::SetNickname: return "SetNickname";
    case MessageType::SetRoomFlags: return "SetRoomFlags";
    case MessageType::RaiseEvent: return "RaiseEvent";
    case MessageType::RemoteCall: return "RemoteCall";
    case MessageType::Instantiate: return "Instantiate";
    case MessageType::Destroy: return "Destroy";
    case MessageType::PoseBatch: return "PoseBatch";
    case MessageType::LoadScene: return "LoadScene";
    case MessageType::ErrorReply: return "ErrorReply";
    case MessageType::AuthenticateReply: return "AuthenticateReply";
    case MessageType::OkReply: return "OkReply";
    case MessageType::RoomAddress: return "RoomAddress";
    case MessageType::GameJoined: return "GameJoined";
    case MessageType::PlayerJoined: return "PlayerJoined";
    case MessageType::PlayerLeft: return "PlayerLeft";
    case MessageType::MasterChanged: return "MasterChanged";
    case MessageType::PropertiesChanged: return "PropertiesChanged";
    case MessageType::NicknameChanged: return "NicknameChanged";
    case MessageType::RoomFlagsChanged: return "RoomFlagsChanged";
    case MessageType::EventRelay: return "EventRelay";
    case MessageType::RemoteCallRelay: return "RemoteCallRelay";
    case MessageType::Instantiated: return "Instantiated";
    case MessageType::Destroyed: return "Destroyed";
    case MessageType::PoseRelay: return "PoseRelay";
    case MessageType::SceneLoadRelay: return "SceneLoadRelay";
    case MessageType::RoomList: return "RoomList";
  }
  // Reached by numbers that match no enumerator, such as a raw byte of 0 or 18 cast to
  // MessageType.
  return "Unknown";
}

}  // namespace roomservice::protocol
