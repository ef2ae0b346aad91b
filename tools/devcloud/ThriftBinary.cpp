/*
 * Reads and writes structs in Thrift's binary layout, where a field is a type byte, a two-byte id
 * and a value, and a zero byte closes the struct. Reader moves one cursor over the input while
 * structure and read call each other for nested values; a failure at any depth travels up as
 * nullopt. writeStruct and write are the mirror image. The static makers build values to be
 * written, and the thrift... functions fetch a field by id if it has the wanted type.
 */
#include "devcloud/detail/ThriftBinary.h"

namespace devcloud::detail {

namespace {

// Bounds the recursion, so deeply nested input is refused instead of exhausting the stack. Depth
// 32 is still read, 33 is not.
constexpr int kMaxDepth = 32;

// Holds a view, not a copy, so the bytes must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool done() const { return at_ == bytes_.size(); }

  std::optional<ThriftStruct> structure(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    ThriftStruct out;
    while (true) {
      auto type = u8();
      if (!type) return std::nullopt;
      // The closing byte has no id after it, so this test has to come before the id is read.
      if (*type == 0) return out;
      auto id = be(2);
      if (!id) return std::nullopt;
      auto value = read(*type, depth);
      if (!value) return std::nullopt;
      // A repeated id keeps its last value.
      out[static_cast<int16_t>(*id)] = std::move(*value);
    }
  }

 private:
  std::optional<uint8_t> u8() {
    if (at_ >= bytes_.size()) return std::nullopt;
    return static_cast<uint8_t>(bytes_[at_++]);
  }

  std::optional<int64_t> be(size_t width) {
    // at_ never passes the end, so this subtraction cannot wrap.
    if (bytes_.size() - at_ < width) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<uint8_t>(bytes_[at_++]);
    // Sign-extend from the field's width.
    int shift = static_cast<int>(64 - 8 * width);
    // With width 2, the bytes FF FE give 0xFFFE; shifted up 48 bits and back down it becomes -2.
    // With width 8 the shift is 0.
    return static_cast<int64_t>(value << shift) >> shift;
  }

  std::optional<uint32_t> count() {
    // be returns a signed number, so a count with its top bit set arrives negative and is refused
    // below.
    auto n = be(4);
    // Every item takes at least one byte, so a count past the input is a lie.
    if (!n || *n < 0 || static_cast<uint64_t>(*n) > bytes_.size() - at_) return std::nullopt;
    return static_cast<uint32_t>(*n);
  }

  std::optional<ThriftValue> read(uint8_t type, int depth) {
    ThriftValue v;
    v.type = type;
    switch (type) {
      case ThriftValue::kBool:
      case ThriftValue::kByte: {
        auto b = u8();
        if (!b) return std::nullopt;
        v.integer = type == ThriftValue::kBool ? (*b != 0) : static_cast<int8_t>(*b);
        return v;
      }
      case ThriftValue::kI16:
      case ThriftValue::kI32:
      case ThriftValue::kI64:
      // A double's eight bytes are kept as raw bits in integer, so write can put the same bits
      // back; they are not a number to calculate with.
      case ThriftValue::kDouble: {
        size_t width = type == ThriftValue::kI16 ? 2 : type == ThriftValue::kI32 ? 4 : 8;
        auto n = be(width);
        if (!n) return std::nullopt;
        v.integer = *n;
        return v;
      }
      case ThriftValue::kString: {
        auto n = count();
        if (!n) return std::nullopt;
        // count has shown that this many bytes remain, so the text is complete and at_ stays
        // within the input.
        v.text = std::string(bytes_.substr(at_, *n));
        at_ += *n;
        return v;
      }
      case ThriftValue::kStruct: {
        auto s = structure(depth + 1);
        if (!s) return std::nullopt;
        v.fields = std::make_shared<ThriftStruct>(std::move(*s));
        return v;
      }
      case ThriftValue::kMap: {
        auto k = u8();
        auto t = u8();
        auto n = count();
        // read has no depth test of its own, so maps, sets and lists test before reading their
        // items.
        if (!k || !t || !n || depth + 1 > kMaxDepth) return std::nullopt;
        v.keyType = *k;
        v.itemType = *t;
        for (uint32_t i = 0; i < *n; ++i) {
          auto key = read(*k, depth + 1);
          // A failed key leaves value empty too, so the one test below covers both.
          auto value = key ? read(*t, depth + 1) : std::nullopt;
          if (!value) return std::nullopt;
          // Keys and values alternate: pair i sits at items 2i and 2i + 1, which is why write
          // halves the size.
          v.items.push_back(std::move(*key));
          v.items.push_back(std::move(*value));
        }
        return v;
      }
      case ThriftValue::kSet:
      case ThriftValue::kList: {
        auto t = u8();
        auto n = count();
        if (!t || !n || depth + 1 > kMaxDepth) return std::nullopt;
        v.itemType = *t;
        for (uint32_t i = 0; i < *n; ++i) {
          auto item = read(*t, depth + 1);
          if (!item) return std::nullopt;
          v.items.push_back(std::move(*item));
        }
        return v;
      }
      default:
        // The length of an unknown type is not known, so it cannot be skipped and the whole read
        // fails.
        return std::nullopt;
    }
  }

  std::string_view bytes_;
  size_t at_ = 0;
};

void putBe(std::string& out, uint64_t value, size_t width) {
  // The highest byte goes first: 0x0102 with width 2 becomes 01, 02.
  for (size_t i = width; i-- > 0;) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

void write(std::string& out, const ThriftValue& v);

void writeStruct(std::string& out, const ThriftStruct& s) {
  for (const auto& [id, value] : s) {
    out.push_back(static_cast<char>(value.type));
    putBe(out, static_cast<uint16_t>(id), 2);
    write(out, value);
  }
  out.push_back(0);
}

void write(std::string& out, const ThriftValue& v) {
  switch (v.type) {
    case ThriftValue::kBool:
    case ThriftValue::kByte:
      out.push_back(static_cast<char>(v.integer));
      break;
    case ThriftValue::kI16:
      putBe(out, static_cast<uint64_t>(v.integer), 2);
      break;
    case ThriftValue::kI32:
      putBe(out, static_cast<uint64_t>(v.integer), 4);
      break;
    case ThriftValue::kI64:
    case ThriftValue::kDouble:
      putBe(out, static_cast<uint64_t>(v.integer), 8);
      break;
    case ThriftValue::kString:
      putBe(out, v.text.size(), 4);
      out += v.text;
      break;
    case ThriftValue::kStruct:
      // A struct value without fields goes out as an empty struct, a single zero byte.
      writeStruct(out, v.fields ? *v.fields : ThriftStruct{});
      break;
    case ThriftValue::kMap:
      out.push_back(static_cast<char>(v.keyType));
      out.push_back(static_cast<char>(v.itemType));
      putBe(out, v.items.size() / 2, 4);
      // Items are written by their own types, so these must agree with the two types announced in
      // the header, or a reader loses its place.
      for (const auto& item : v.items) write(out, item);
      break;
    // Sets and lists share this layout.
    default:
      out.push_back(static_cast<char>(v.itemType));
      putBe(out, v.items.size(), 4);
      for (const auto& item : v.items) write(out, item);
      break;
  }
}

}  // namespace

ThriftValue ThriftValue::boolean(bool value) {
  ThriftValue v;
  v.type = kBool;
  v.integer = value ? 1 : 0;
  return v;
}

ThriftValue ThriftValue::i32(int32_t value) {
  ThriftValue v;
  v.type = kI32;
  v.integer = value;
  return v;
}

ThriftValue ThriftValue::i64(int64_t value) {
  ThriftValue v;
  v.type = kI64;
  v.integer = value;
  return v;
}

ThriftValue ThriftValue::string(std::string value) {
  ThriftValue v;
  v.type = kString;
  v.text = std::move(value);
  return v;
}

// The fields sit behind a shared pointer, so copies of the value share one struct.
ThriftValue ThriftValue::structure(ThriftStruct value) {
  ThriftValue v;
  v.type = kStruct;
  v.fields = std::make_shared<ThriftStruct>(std::move(value));
  return v;
}

ThriftValue ThriftValue::stringMap(const std::map<std::string, std::string>& value) {
  ThriftValue v;
  v.type = kMap;
  v.keyType = kString;
  v.itemType = kString;
  for (const auto& [key, item] : value) {
    v.items.push_back(string(key));
    v.items.push_back(string(item));
  }
  return v;
}

ThriftValue ThriftValue::stringList(const std::vector<std::string>& value) {
  ThriftValue v;
  v.type = kList;
  v.itemType = kString;
  for (const auto& item : value) v.items.push_back(string(item));
  return v;
}

// Succeeds as soon as the outermost struct closes; bytes after it are left unread.
std::optional<ThriftStruct> readThriftStruct(std::string_view bytes) {
  Reader reader(bytes);
  return reader.structure(0);
}

std::string writeThriftStruct(const ThriftStruct& value) {
  std::string out;
  writeStruct(out, value);
  return out;
}

std::optional<std::string> thriftText(const ThriftStruct& value, int16_t id) {
  auto it = value.find(id);
  if (it == value.end() || it->second.type != ThriftValue::kString) return std::nullopt;
  return it->second.text;
}

// Booleans come back as 0 or 1. A double is refused, because its integer member holds raw bits.
std::optional<int64_t> thriftInteger(const ThriftStruct& value, int16_t id) {
  auto it = value.find(id);
  if (it == value.end()) return std::nullopt;
  switch (it->second.type) {
    case ThriftValue::kBool:
    case ThriftValue::kByte:
    case ThriftValue::kI16:
    case ThriftValue::kI32:
    case ThriftValue::kI64:
      return it->second.integer;
    default:
      return std::nullopt;
  }
}

// The pointer is borrowed from the field, so it must not be used once the last value sharing that
// struct is gone.
const ThriftStruct* thriftStruct(const ThriftStruct& value, int16_t id) {
  auto it = value.find(id);
  if (it == value.end() || it->second.type != ThriftValue::kStruct) return nullptr;
  return it->second.fields.get();
}

// An absent field, one of another type and an empty list all give an empty result, and items that
// are not strings are dropped.
std::vector<std::string> thriftStringList(const ThriftStruct& value, int16_t id) {
  std::vector<std::string> out;
  auto it = value.find(id);
  if (it == value.end() || it->second.type != ThriftValue::kList) return out;
  for (const auto& item : it->second.items) {
    if (item.type == ThriftValue::kString) out.push_back(item.text);
  }
  return out;
}

}  // namespace devcloud::detail
