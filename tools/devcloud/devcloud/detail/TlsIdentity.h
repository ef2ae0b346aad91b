#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace devcloud::detail {

// A throwaway certificate authority made at run time, and a server identity
// for 127.0.0.1, "localhost" and `hostNames` that it signs (P-256 keys, valid
// from an hour ago for a week of wall time). Nothing is written to disk: clients trust the
// authority through caPem(). Thread-safe once made.
class TlsIdentity {
 public:
  static base::Result<std::shared_ptr<TlsIdentity>> make(const std::vector<std::string>& hostNames = {});
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;

  // The authority's certificate in PEM.
  const std::string& caPem() const { return caPem_; }
  // A server context with the identity loaded (TLS 1.2 and later).
  SSL_CTX* serverContext() const { return context_; }

 private:
  TlsIdentity() = default;

  std::string caPem_;
  SSL_CTX* context_ = nullptr;
};

}  // namespace devcloud::detail
