/*
 * Reads field, map, list and set headers so that a raw type byte is tested before it becomes a
 * TType. A container header takes one path: its type bytes, then the count with its sign and limit
 * checks, then a question to the transport whether that many smallest elements can still follow. A
 * failed step throws, so a caller does not get to loop over a refused count.
 */
#include "pushproto/detail/CheckedBinaryProtocol.h"

namespace pushproto::detail {

namespace tp = apache::thrift::protocol;

namespace {

// The types the binary protocol can carry, T_STOP aside; none for any other byte.
bool isWireType(int8_t code) {
  switch (code) {
    case tp::T_BOOL:
    case tp::T_BYTE:
    case tp::T_DOUBLE:
    case tp::T_I16:
    case tp::T_I32:
    case tp::T_I64:
    case tp::T_STRING:
    case tp::T_STRUCT:
    case tp::T_MAP:
    case tp::T_SET:
    case tp::T_LIST:
      return true;
    default:
      return false;
  }
}

tp::TType elementType(int8_t code) { return isWireType(code) ? static_cast<tp::TType>(code) : tp::T_STOP; }

// Bytes an element takes at least; 0 for T_STOP, which no reader can skip.
long minimumSize(tp::TType type) {
  switch (type) {
    case tp::T_BOOL:
    case tp::T_BYTE:
      return 1;
    case tp::T_I16:
      return 2;
    case tp::T_I32:
    // A text takes at least its four-byte length, and a container its four-byte count; a
    // container's own type bytes are left out, so 4 is a lower bound.
    case tp::T_STRING:
    case tp::T_MAP:
    case tp::T_SET:
    case tp::T_LIST:
      return 4;
    case tp::T_DOUBLE:
    case tp::T_I64:
      return 8;
    // An empty structure is a lone stop byte.
    case tp::T_STRUCT:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

uint32_t CheckedBinaryProtocol::readFieldBegin(std::string&, TType& fieldType, int16_t& fieldId) {
  int8_t code = 0;
  uint32_t n = readByte(code);
  // No id follows a stop byte; reading one would eat into whatever comes next.
  if (code == tp::T_STOP) {
    fieldType = tp::T_STOP;
    fieldId = 0;
    return n;
  }
  if (!isWireType(code)) {
    throw tp::TProtocolException(tp::TProtocolException::INVALID_DATA,
                                 "invalid field type code " + std::to_string(code));
  }
  fieldType = static_cast<TType>(code);
  return n + readI16(fieldId);
}

uint32_t CheckedBinaryProtocol::readCount(uint32_t& size) {
  int32_t count = 0;
  uint32_t n = readI32(count);
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  if (count < 0) throw tp::TProtocolException(tp::TProtocolException::NEGATIVE_SIZE);
  // A limit of 0 means no limit.
  if (container_limit_ && count > container_limit_) {
    throw tp::TProtocolException(tp::TProtocolException::SIZE_LIMIT);
  }
  size = static_cast<uint32_t>(count);
  return n;
}

void CheckedBinaryProtocol::checkAvailable(uint32_t count, long minimumEntrySize) {
  trans_->checkReadBytesAvailable(static_cast<long>(count) * minimumEntrySize);
}

uint32_t CheckedBinaryProtocol::readMapBegin(TType& keyType, TType& valueType, uint32_t& size) {
  int8_t key = 0;
  int8_t value = 0;
  uint32_t n = readByte(key);
  n += readByte(value);
  n += readCount(size);
  keyType = elementType(key);
  valueType = elementType(value);
  // A thousand entries of text to i64 need at least 1000 * (4 + 8) = 12000 bytes.
  checkAvailable(size, minimumSize(keyType) + minimumSize(valueType));
  return n;
}

uint32_t CheckedBinaryProtocol::readListBegin(TType& type, uint32_t& size) {
  int8_t code = 0;
  uint32_t n = readByte(code);
  n += readCount(size);
  type = elementType(code);
  checkAvailable(size, minimumSize(type));
  return n;
}

uint32_t CheckedBinaryProtocol::readSetBegin(TType& type, uint32_t& size) { return readListBegin(type, size); }

uint32_t CheckedBinaryProtocol::skip_virt(TType type) { return tp::skip(*this, type); }

}  // namespace pushproto::detail
