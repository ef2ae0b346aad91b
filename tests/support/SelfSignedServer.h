#pragma once

#include <memory>
#include <string>

namespace tarlin::test {

// An HTTPS server on 127.0.0.1 whose certificate (for "127.0.0.1", made at
// start) is signed by itself, so no trust store vouches for it. Answers every
// GET with 200 "hello". Stops when destroyed.
class SelfSignedServer {
 public:
  SelfSignedServer();
  ~SelfSignedServer();
  SelfSignedServer(const SelfSignedServer&) = delete;
  SelfSignedServer& operator=(const SelfSignedServer&) = delete;

  // "https://127.0.0.1:<port>"; empty when the server could not start.
  std::string baseUrl() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarlin::test
