#pragma once

#include <functional>
#include <memory>

#include "devcloud/Http.h"

namespace devcloud::detail {

class TlsIdentity;

// The HTTP transport of the development cloud: an HTTP/1.1 server on
// 127.0.0.1 that hands every request, with its headers and query in arrival
// order, to one dispatch function on a worker thread, and writes its reply.
// With a TLS identity it speaks HTTPS (TLS 1.2 and later) instead.
class RecordingServer {
 public:
  using Dispatch = std::function<Reply(Request)>;

  explicit RecordingServer(Dispatch dispatch, std::shared_ptr<TlsIdentity> tls = nullptr);
  ~RecordingServer();
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  // Binds 127.0.0.1; port 0 picks a free one. The bound port, or -1.
  int bind(int port);
  // Accepts and serves until stop(); call on a thread of its own. On return
  // every worker thread has been joined.
  void run();
  bool isRunning() const;
  // Closes the listener and ends the open connections; run() then returns.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devcloud::detail
