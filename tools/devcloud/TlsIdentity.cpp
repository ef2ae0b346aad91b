/*
 * Makes a throwaway TLS server identity in memory with OpenSSL: two fresh P-256 keys, a
 * self-signed authority, and a server certificate signed by it. make runs these steps in order,
 * because the server certificate needs the authority's key and name, and returns an error at the
 * first step it sees fail. The finished object holds the authority's certificate as PEM text and
 * owns the server's SSL_CTX. The authority's key is freed when make returns.
 */
#include "devcloud/detail/TlsIdentity.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace devcloud::detail {

namespace {

constexpr const char* kDomain = "devcloud.tls";
// Starting an hour in the past lets a client whose clock runs a little slow accept the
// certificate.
constexpr long kValidBeforeSeconds = 3600;
constexpr long kValidForSeconds = 7 * 24 * 3600;

// One deleter with an overload per OpenSSL type, so early returns free whatever was made so far.
struct Freer {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  void operator()(X509* cert) const { X509_free(cert); }
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer>;
using Cert = std::unique_ptr<X509, Freer>;

base::Error failure(const std::string& step) { return base::Error{kDomain, 1, "cannot " + step}; }

bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The extensions are computed from these two certificates: "hash" from the subject's public key,
  // "keyid" from the issuer's key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (extension == nullptr) return false;
  bool added = X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key` named `commonName`, signed by `issuerKey` as
// `issuer` (itself when null); a server's names its subject alternative names.
Cert makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                     bool authority, const std::string& alternativeNames = {}) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  // Versions count from 0, so 2 means version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kValidBeforeSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValidForSeconds);
  // Must precede the extensions, since the subject key identifier is a hash of this key.
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("devcloud"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  // A self-signed certificate copies its own subject here, so the subject has to be complete by
  // now.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool extended = authority ? addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
                                  addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                                  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash")
                            : addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
                                  addExtension(cert.get(), signer, NID_subject_alt_name, alternativeNames.c_str()) &&
                                  addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
                                  addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!extended) return nullptr;
  // Signing comes last because the signature covers everything set above. Success returns the
  // signature's length, hence the test for 0 or less.
  if (X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

std::string pemOf(X509* cert) {
  std::unique_ptr<BIO, Freer> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
  char* data = nullptr;
  long length = BIO_get_mem_data(bio.get(), &data);
  // data points into the BIO's buffer, so the text is copied before the BIO is freed.
  return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

}  // namespace

base::Result<std::shared_ptr<TlsIdentity>> TlsIdentity::make(const std::vector<std::string>& hostNames) {
  Key caKey(EVP_EC_gen("P-256"));
  Key serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) return failure("make the keys");
  Cert ca = makeCertificate(caKey.get(), "devcloud throwaway authority", 1, nullptr, caKey.get(), true);
  if (!ca) return failure("make the authority's certificate");
  std::string names = "IP:127.0.0.1,DNS:localhost";
  for (const std::string& name : hostNames) names += ",DNS:" + name;
  // The serial differs from the authority's 1, as one issuer must not use a serial twice.
  Cert server = makeCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false, names);
  if (!server) return failure("make the server certificate");

  std::shared_ptr<TlsIdentity> identity(new TlsIdentity);
  identity->caPem_ = pemOf(ca.get());
  if (identity->caPem_.empty()) return failure("write the authority's certificate");
  identity->context_ = SSL_CTX_new(TLS_server_method());
  if (identity->context_ == nullptr) return failure("make the server context");
  SSL_CTX_set_min_proto_version(identity->context_, TLS1_2_VERSION);
  // The context takes its own references, so the local certificate and key can be freed on return.
  if (SSL_CTX_use_certificate(identity->context_, server.get()) != 1 ||
      SSL_CTX_use_PrivateKey(identity->context_, serverKey.get()) != 1 ||
      SSL_CTX_check_private_key(identity->context_) != 1) {
    return failure("load the server identity");
  }
  return identity;
}

TlsIdentity::~TlsIdentity() {
  if (context_ != nullptr) SSL_CTX_free(context_);
}

}  // namespace devcloud::detail
