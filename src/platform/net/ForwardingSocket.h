/*
 * Wraps a shared target socket and passes each call straight to it, keeping no connection state of
 * its own. The delegate is registered with the target too, so its events do not pass through this
 * object. A subclass overrides single calls and reaches the wrapped socket through target().
 */
#pragma once

#include "platform/net/AsyncSocket.h"

namespace platform {

// Forwards every call to another socket, so a test overrides one call (refuse
// a connection, drop a write, fail a handshake) in a few lines.
class ForwardingSocket : public AsyncSocket {
 public:
  // The target must not be null, since the forwarding methods dereference it without a check.
  explicit ForwardingSocket(std::shared_ptr<AsyncSocket> target) : target_(std::move(target)) {}

  void setDelegate(std::weak_ptr<AsyncSocketDelegate> delegate, std::shared_ptr<DispatchQueue> queue) override {
    target_->setDelegate(std::move(delegate), std::move(queue));
  }
  // Calls the target makes on itself stay inside it, so overriding this does not affect
  // connectToAddress(), or the reverse.
  base::Status connectToHost(const std::string& host, uint16_t port) override {
    return target_->connectToHost(host, port);
  }
  base::Status connectToAddress(const SocketAddress& address) override { return target_->connectToAddress(address); }
  void readData(std::shared_ptr<base::Bytes> buffer, double timeout, long tag) override {
    target_->readData(std::move(buffer), timeout, tag);
  }
  void writeData(base::Bytes data, double timeout, long tag) override {
    target_->writeData(std::move(data), timeout, tag);
  }
  void startTLS(TlsSettings settings) override { target_->startTLS(std::move(settings)); }
  void disconnect() override { target_->disconnect(); }
  void disconnectAfterWriting() override { target_->disconnectAfterWriting(); }
  bool enableBackgroundingOnSocket() override { return target_->enableBackgroundingOnSocket(); }
  bool isConnected() const override { return target_->isConnected(); }

 protected:
  const std::shared_ptr<AsyncSocket>& target() const { return target_; }

 private:
  std::shared_ptr<AsyncSocket> target_;
};

}  // namespace platform
