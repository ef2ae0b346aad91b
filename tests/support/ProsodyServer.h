#pragma once

#include <memory>
#include <string>

namespace tarlin::test {

// A private standard XMPP server for tests: the machine's prosody binary in
// the foreground with a throwaway configuration and data folder, client
// connections on a free loopback port (encryption offered, not required) and
// direct TLS on another, with a certificate for "localhost" and 127.0.0.1
// made at start and signed by itself. No server-to-server, no HTTP. Never
// touches the package's own service or configuration. Stops when destroyed.
class ProsodyServer {
 public:
  // "/usr/bin/prosody" when installed, else "".
  static std::string binary();

  ProsodyServer();
  ~ProsodyServer();
  ProsodyServer(const ProsodyServer&) = delete;
  ProsodyServer& operator=(const ProsodyServer&) = delete;

  // Starts the server and waits (real time, bounded) until it accepts;
  // false with a reason in error() when it could not.
  bool start();
  const std::string& error() const;
  int clientPort() const;
  int directTlsPort() const;
  // The certificate in PEM, for clients to trust.
  const std::string& certificatePem() const;
  // The server's log so far (for failure messages).
  std::string log() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarlin::test
