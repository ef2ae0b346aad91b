#pragma once

// The binary protocol with type codes checked before they become TType.
//
// The library casts any received type byte to TType, and a byte outside that
// enumeration's range (say 0x63) is undefined behaviour before it is ever
// rejected. Here a field of an undefined type ends in INVALID_DATA, and an
// undefined element type of a map, set or list comes back as T_STOP: our map
// and list readers do not look at element types, and skip refuses T_STOP.

#include <cstdint>
#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>

namespace pushproto::detail {

class CheckedBinaryProtocol : public apache::thrift::protocol::TBinaryProtocol {
 public:
  using TType = apache::thrift::protocol::TType;

  CheckedBinaryProtocol(std::shared_ptr<apache::thrift::transport::TTransport> transport, int32_t stringLimit,
                        int32_t containerLimit)
      : apache::thrift::protocol::TBinaryProtocol(std::move(transport), stringLimit, containerLimit, false, true) {}

  // Found by name from the library's skip template, which runs on this class.
  uint32_t readFieldBegin(std::string& name, TType& fieldType, int16_t& fieldId);
  uint32_t readMapBegin(TType& keyType, TType& valueType, uint32_t& size);
  uint32_t readListBegin(TType& elementType, uint32_t& size);
  uint32_t readSetBegin(TType& elementType, uint32_t& size);

  uint32_t readFieldBegin_virt(std::string& name, TType& fieldType, int16_t& fieldId) override {
    return readFieldBegin(name, fieldType, fieldId);
  }
  uint32_t readMapBegin_virt(TType& keyType, TType& valueType, uint32_t& size) override {
    return readMapBegin(keyType, valueType, size);
  }
  uint32_t readListBegin_virt(TType& elementType, uint32_t& size) override { return readListBegin(elementType, size); }
  uint32_t readSetBegin_virt(TType& elementType, uint32_t& size) override { return readSetBegin(elementType, size); }
  uint32_t skip_virt(TType type) override;

 private:
  uint32_t readCount(uint32_t& size);
  void checkAvailable(uint32_t count, long minimumEntrySize);
};

}  // namespace pushproto::detail
