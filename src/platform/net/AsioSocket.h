#pragma once

#include <memory>

#include "platform/net/AsyncSocket.h"

namespace platform {

// The socket that runs here: asio over TCP, OpenSSL for TLS, one I/O thread
// per socket. Peer certificates are always verified (system authorities plus
// any given in the settings) against the peer name.
class AsioSocket final : public AsyncSocket, public std::enable_shared_from_this<AsioSocket> {
 public:
  static std::shared_ptr<AsioSocket> create();
  ~AsioSocket() override;

  void setDelegate(std::weak_ptr<AsyncSocketDelegate> delegate, std::shared_ptr<DispatchQueue> queue) override;
  base::Status connectToHost(const std::string& host, uint16_t port) override;
  base::Status connectToAddress(const SocketAddress& address) override;
  void readData(std::shared_ptr<base::Bytes> buffer, double timeout, long tag) override;
  void writeData(base::Bytes data, double timeout, long tag) override;
  void startTLS(TlsSettings settings) override;
  void disconnect() override;
  void disconnectAfterWriting() override;
  bool enableBackgroundingOnSocket() override;
  bool isConnected() const override;

  struct Core;

 private:
  AsioSocket();
  std::shared_ptr<Core> core_;
};

}  // namespace platform
