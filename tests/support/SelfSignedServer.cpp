/*
 * Serves HTTPS from a background thread with a certificate made in the constructor. Each failing
 * step returns early without a usable port, and the empty base URL is how callers learn of it.
 */
#include "support/SelfSignedServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <thread>

namespace tarlin::test {

struct SelfSignedServer::Impl {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = -1;

  // Order matters: stop the listen loop, join the thread that uses the server, destroy the server,
  // then free the certificate and key. The OpenSSL free functions accept null, so a half-built
  // object is fine.
  ~Impl() {
    if (server) server->stop();
    if (thread.joinable()) thread.join();
    server.reset();
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

SelfSignedServer::SelfSignedServer() : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  s.certificate = X509_new();
  if (s.key == nullptr || s.certificate == nullptr) return;
  X509_set_version(s.certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(s.certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(s.certificate), -3600);
  // Twenty years of 365 days, 630,720,000 seconds.
  X509_gmtime_adj(X509_getm_notAfter(s.certificate), 3600L * 24 * 365 * 20);
  X509_set_pubkey(s.certificate, s.key);
  X509_NAME* name = X509_get_subject_name(s.certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(s.certificate, name);  // its own issuer
  if (X509_sign(s.certificate, s.key, EVP_sha256()) == 0) return;
  s.server = std::make_unique<httplib::SSLServer>(s.certificate, s.key);
  if (!s.server->is_valid()) return;
  s.server->Get(
      "/.*", [](const httplib::Request&, httplib::Response& response) { response.set_content("hello", "text/plain"); });
  s.port = s.server->bind_to_any_port("127.0.0.1");
  // The thread's reference stays valid because the heap-held Impl joins it before going away.
  if (s.port <= 0) return;
  // Bound and listening already: a client may connect before the loop runs.
  s.thread = std::thread([&s] { s.server->listen_after_bind(); });
}

SelfSignedServer::~SelfSignedServer() = default;

std::string SelfSignedServer::baseUrl() const {
  return impl_->port > 0 ? "https://127.0.0.1:" + std::to_string(impl_->port) : std::string();
}

}  // namespace tarlin::test
