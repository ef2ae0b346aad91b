#include "pushproto/PushCodec.h"

#include <limits>
#include <string>

#include <thrift/TConfiguration.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "pushproto/detail/CheckedBinaryProtocol.h"

namespace pushproto {

namespace {

using apache::thrift::TConfiguration;
using apache::thrift::TException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TTransportException;

// Library exceptions stop here and come back as errors.
base::Status guarded(const char* what, const std::function<void()>& work) {
  try {
    work();
    return {};
  } catch (const TTransportException& e) {
    return base::Error{kTransportErrorDomain, static_cast<long>(e.getType()), std::string(what) + ": " + e.what()};
  } catch (const TProtocolException& e) {
    return base::Error{kProtocolErrorDomain, static_cast<long>(e.getType()), std::string(what) + ": " + e.what()};
  } catch (const TException& e) {
    return base::Error{kProtocolErrorDomain, TProtocolException::UNKNOWN, std::string(what) + ": " + e.what()};
  }
}

}  // namespace

base::Result<base::Bytes> writeBinary(const std::function<uint32_t(TProtocol*)>& write) {
  base::Bytes out;
  base::Status status = guarded("writing", [&] {
    auto config = std::make_shared<TConfiguration>();
    config->setRecursionLimit(kMaxNestingDepth);
    auto buffer = std::make_shared<TMemoryBuffer>(config);
    apache::thrift::protocol::TBinaryProtocol protocol(buffer);
    write(&protocol);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    buffer->getBuffer(&data, &size);
    out.assign(data, data + size);
  });
  if (!status) return status.error();
  return out;
}

base::Status readBinary(const uint8_t* data, size_t size, const std::function<uint32_t(TProtocol*)>& read) {
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return base::Error{kTransportErrorDomain, TTransportException::BAD_ARGS,
                       "reading: input of " + std::to_string(size) + " bytes is too long"};
  }
  return guarded("reading", [&] {
    // The library checks counts against the configured message size, and
    // strings and counts against the protocol's limits: all set to the input.
    const auto limit = static_cast<int32_t>(size);
    auto config = std::make_shared<TConfiguration>(limit, limit, kMaxNestingDepth);
    // The buffer does pointer arithmetic on its start even when empty, so it
    // never gets a null one. OBSERVE: it does not write to what it is given.
    uint8_t none = 0;
    uint8_t* start = size > 0 ? const_cast<uint8_t*>(data) : &none;
    auto buffer = std::make_shared<TMemoryBuffer>(start, static_cast<uint32_t>(size), TMemoryBuffer::OBSERVE, config);
    // A limit of 0 means none; with no input there is nothing to read anyway.
    detail::CheckedBinaryProtocol protocol(buffer, limit, limit);
    read(&protocol);
  });
}

}  // namespace pushproto
