#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/Bytes.h"
#include "base/Error.h"
#include "base/Result.h"

namespace platform {

class DispatchQueue;
class AsyncSocket;

inline constexpr const char* kAsyncSocketErrorDomain = "AsyncSocketErrorDomain";
enum AsyncSocketErrorCode : long {
  kAsyncSocketBadConfigError = 1,    // a call in the wrong state or with bad arguments
  kAsyncSocketConnectError = 2,      // the host could not be resolved or reached
  kAsyncSocketReadTimeoutError = 3,  // a read did not complete within its time-out
  kAsyncSocketWriteTimeoutError = 4,
  kAsyncSocketClosedError = 5,  // the peer closed the connection
  kAsyncSocketTlsError = 6,     // handshake failed or the peer's certificate was refused
  kAsyncSocketOtherError = 7,   // any other transport failure
};

// TLS settings, keyed by the names below.
using TlsSettings = std::map<std::string, std::string>;
// The name the peer's certificate must carry; when absent, the host the
// socket connected to. A certificate is always checked.
inline constexpr const char* kTlsPeerName = "peerName";
// Certificate authorities to trust, in PEM, in addition to the system's.
inline constexpr const char* kTlsCertificateAuthorityPem = "certificateAuthorityPem";

// A numeric peer address ("127.0.0.1" or "::1") and port.
struct SocketAddress {
  std::string ip;
  uint16_t port = 0;
};

// Reports of a socket, on the queue given with setDelegate, one at a time.
class AsyncSocketDelegate {
 public:
  virtual ~AsyncSocketDelegate() = default;
  virtual void socketDidConnect(AsyncSocket& /*socket*/, const std::string& /*host*/, uint16_t /*port*/) {}
  virtual void socketDidSecure(AsyncSocket& /*socket*/) {}
  // `data` views the buffer given to the read; valid during the call.
  virtual void socketDidReadData(AsyncSocket& /*socket*/, std::span<const uint8_t> /*data*/, long /*tag*/) {}
  virtual void socketDidReadPartialData(AsyncSocket& /*socket*/, size_t /*length*/, long /*tag*/) {}
  virtual void socketDidWriteData(AsyncSocket& /*socket*/, long /*tag*/, size_t /*bytesWritten*/) {}
  virtual void socketDidWritePartialData(AsyncSocket& /*socket*/, size_t /*length*/, long /*tag*/) {}
  // The last report of a connection: none after an ordinary close.
  virtual void socketDidDisconnect(AsyncSocket& /*socket*/, const std::optional<base::Error>& /*error*/) {}
};

// An asynchronous TCP socket with optional TLS, tagged reads and writes with
// time-outs (on platform::Clock), and reports on the delegate's queue.
//
// Calls may come from any queue. Reads complete in the order asked, one at a
// time; writes likewise. Time-outs of zero or less mean none; a time-out
// ends the connection with the matching error. After socketDidDisconnect the
// socket may connect again.
//
// Virtual time: a socket counts as external work (platform::ExternalWork)
// only while bytes are in flight: a connection or handshake under way, a
// write not yet done, data read but not yet reported, and an answer to a
// completed write for a short real-time grace. A silent peer therefore never
// holds the virtual clock and read time-outs fire.
class AsyncSocket {
 public:
  virtual ~AsyncSocket() = default;

  // The delegate is held weakly; reports after it is gone are dropped.
  virtual void setDelegate(std::weak_ptr<AsyncSocketDelegate> delegate, std::shared_ptr<DispatchQueue> queue) = 0;

  // Starts a connection; an error when it cannot start (already connected or
  // connecting, empty host, port 0). The outcome arrives as socketDidConnect
  // or socketDidDisconnect.
  virtual base::Status connectToHost(const std::string& host, uint16_t port) = 0;
  virtual base::Status connectToAddress(const SocketAddress& address) = 0;

  // Reads what arrives, at most buffer->size() bytes, into buffer at offset 0.
  // The buffer is kept until the read completes.
  virtual void readData(std::shared_ptr<base::Bytes> buffer, double timeout, long tag) = 0;
  virtual void writeData(base::Bytes data, double timeout, long tag) = 0;
  // Starts TLS after the writes already queued; reads wait for the handshake.
  virtual void startTLS(TlsSettings settings) = 0;

  // Closes at once; socketDidDisconnect follows (none when not connected).
  virtual void disconnect() = 0;
  // Closes once every queued write is done.
  virtual void disconnectAfterWriting() = 0;

  // Asks the connection to stay up while the application is in the
  // background (keeps the transport's keep-alive on); false when refused.
  virtual bool enableBackgroundingOnSocket() = 0;
  virtual bool isConnected() const = 0;
};

// Makes the sockets a stream uses (tests hand in forwarding ones).
using AsyncSocketFactory = std::function<std::shared_ptr<AsyncSocket>()>;

}  // namespace platform
