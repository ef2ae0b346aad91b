/*
 * Forwards socket events to the matching XMPPStream methods, dropping the socket argument, and
 * ignores events that arrive after the stream is gone.
 */
#pragma once

#include <memory>

#include "platform/net/AsyncSocket.h"
#include "push/XMPPStream.h"

namespace push::detail {

// Hands a socket's reports (already on the stream queue) to the stream, while
// the stream lives.
class StreamSocketListener final : public platform::AsyncSocketDelegate {
 public:
  explicit StreamSocketListener(std::weak_ptr<XMPPStream> stream) : stream_(std::move(stream)) {}

  void socketDidConnect(platform::AsyncSocket&, const std::string&, uint16_t) override {
    // The locked pointer keeps the stream alive until its handler returns, even if the handler
    // releases the last other reference.
    if (auto s = stream_.lock()) s->socketDidConnect();
  }
  void socketDidSecure(platform::AsyncSocket&) override {
    if (auto s = stream_.lock()) s->socketDidSecure();
  }
  void socketDidReadData(platform::AsyncSocket&, std::span<const uint8_t> data, long tag) override {
    if (auto s = stream_.lock()) s->socketDidReadData(data, tag);
  }
  void socketDidReadPartialData(platform::AsyncSocket&, size_t length, long tag) override {
    if (auto s = stream_.lock()) s->socketDidReadPartialData(length, tag);
  }
  // The tag comes before the byte count here but after the length in the partial reports. Both are
  // integers, so swapping them would still compile.
  void socketDidWriteData(platform::AsyncSocket&, long tag, size_t bytes) override {
    if (auto s = stream_.lock()) s->socketDidWriteData(tag, bytes);
  }
  void socketDidWritePartialData(platform::AsyncSocket&, size_t length, long tag) override {
    if (auto s = stream_.lock()) s->socketDidWritePartialData(length, tag);
  }
  void socketDidDisconnect(platform::AsyncSocket&, const std::optional<base::Error>& error) override {
    if (auto s = stream_.lock()) s->socketDidDisconnect(error);
  }

 private:
  // Weak, so that a socket's listener does not keep the stream alive.
  std::weak_ptr<XMPPStream> stream_;
};

}  // namespace push::detail
