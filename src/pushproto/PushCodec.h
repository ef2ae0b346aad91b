#pragma once

// Bytes in and out of push structures with the Thrift binary protocol over a
// memory buffer, with the library's exceptions turned into errors.

#include <cstdint>
#include <functional>
#include <memory>

#include "base/Bytes.h"
#include "base/Result.h"
#include "pushproto/PushField.h"

namespace pushproto {

// Error domains; the code is the library exception's type number
// (TTransportException::END_OF_FILE, TProtocolException::SIZE_LIMIT, ...).
inline constexpr const char* kTransportErrorDomain = "TTransportException";
inline constexpr const char* kProtocolErrorDomain = "TProtocolException";

// Nesting deeper than this (structures, maps and lists inside one another,
// skipped or not) ends in TProtocolException::DEPTH_LIMIT.
inline constexpr int kMaxNestingDepth = 64;

// Runs `write` on a binary protocol over a growing memory buffer and answers
// the bytes written.
[[nodiscard]] base::Result<base::Bytes> writeBinary(const std::function<uint32_t(TProtocol*)>& write);

// Runs `read` on a binary protocol over `data`. The protocol is bounded by the
// input: no string or count longer than the input is accepted (SIZE_LIMIT),
// so hostile lengths never allocate beyond it, and nesting is bounded by
// kMaxNestingDepth. Trailing bytes after what `read` consumes are ignored.
[[nodiscard]] base::Status readBinary(const uint8_t* data, size_t size,
                                      const std::function<uint32_t(TProtocol*)>& read);

template <class S>
[[nodiscard]] base::Result<base::Bytes> serialize(const S& s) {
  return writeBinary([&s](TProtocol* p) { return s.write(p); });
}

// Reads a new structure; on error nothing of it reaches the caller.
template <class S>
[[nodiscard]] base::Result<std::shared_ptr<S>> deserialize(const uint8_t* data, size_t size) {
  auto s = std::make_shared<S>();
  base::Status status = readBinary(data, size, [&s](TProtocol* p) { return s->read(p); });
  if (!status) return status.error();
  return s;
}

template <class S>
[[nodiscard]] base::Result<std::shared_ptr<S>> deserialize(const base::Bytes& bytes) {
  return deserialize<S>(bytes.data(), bytes.size());
}

}  // namespace pushproto
