#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"
#include "base/Result.h"

namespace platform::net {
class HttpTransport;
}

namespace platform::patch {

inline constexpr const char* kErrorDomain = "platform.patch";
inline constexpr long kErrorWeakKey = 1;           // an RSA key under kMinKeyBits
inline constexpr long kErrorUnreadableKey = 2;     // no RSA public key in PEM form
inline constexpr long kErrorDownload = 3;          // the service failed or answered an unexpected status
inline constexpr long kErrorMalformedPackage = 4;  // not a package, or the service's reply is unreadable
inline constexpr long kErrorTooLarge = 5;          // a package above kMaxPackageBytes
inline constexpr long kErrorBadSignature = 6;      // the signature does not verify with the key
inline constexpr long kErrorStore = 7;             // the accepted package could not be kept
inline constexpr long kErrorNotStarted = 8;        // sync before a successful start

inline constexpr int kMinKeyBits = 2048;
inline constexpr size_t kMaxPackageBytes = 1u << 20;

// An RSA public key checked for size when read.
class PublicKey {
 public:
  // Refuses keys under kMinKeyBits (kErrorWeakKey) and anything that is no
  // RSA public key (kErrorUnreadableKey).
  [[nodiscard]] static base::Result<PublicKey> fromPem(std::string_view pem);
  // Whether `signature` is an RSA PKCS #1 v1.5 signature with SHA-256 over `message`.
  bool verifies(std::string_view message, std::string_view signature) const;
  int bits() const;

 private:
  struct Key;
  std::shared_ptr<const Key> key_;
};

struct Script {
  std::string name;
  std::string content;
  bool operator==(const Script&) const = default;
};

// A patch package: a JSON object {"id": text, "scripts": [{"name", "content"}],
// "signature": base64}. The signature covers signedMessage(): the identifier
// and then each script's name and content, each as "<length>:<bytes>".
struct Package {
  std::string id;
  std::vector<Script> scripts;
  std::string signature;  // raw bytes

  [[nodiscard]] static base::Result<Package> parse(std::string_view bytes);
  std::string signedMessage() const;
  // Parses and verifies: the package only when its signature verifies.
  [[nodiscard]] static base::Result<Package> accept(std::string_view bytes, const PublicKey& key);
};

// Downloads script patches from the patch service and keeps the last one
// whose signature verifies with the configured key. Nothing here interprets
// scripts: the client records which package it would run.
//
// Service: GET <base>/patch/latest?appkey=<key>&version=<version> answers
// {"patch": null} or {"patch": {"id": text, "url": address}} (an absolute
// http(s) address or a path on the service); the package is then fetched
// from that address. A package that fails (download, size, form, signature,
// store) is discarded with its error and the earlier one stays in force.
//
// The accepted package is kept as downloaded in
// Files::libraryDirectory()/"ScriptPatch"/"accepted.json" and is verified
// again when read at start, so a file changed on disk is never run.
// Main thread: every call and every completion.
class ScriptPatchClient : public std::enable_shared_from_this<ScriptPatchClient> {
 public:
  static constexpr const char* kLatestPath = "/patch/latest";
  static constexpr const char* kStoreFolder = "ScriptPatch";
  static constexpr const char* kStoreFile = "accepted.json";

  using Completion = std::function<void(const std::optional<base::Error>& error)>;

  static std::shared_ptr<ScriptPatchClient> create(std::shared_ptr<net::HttpTransport> transport,
                                                   std::string serviceBaseURL);

  // Takes the application key and the public key and loads the package an
  // earlier sync accepted (the one run at this start). A refused key leaves
  // the client unstarted.
  [[nodiscard]] base::Status startWithAppKey(const std::string& appKey, std::string_view publicKeyPem);
  // Asks for a newer package for `version`; completion with no error when
  // there was none or it was accepted.
  void sync(const std::string& version, Completion completion = {});

  // The package in force at this start (read at startWithAppKey), if any.
  const std::optional<Package>& startedPackage() const { return started_; }
  // The package that the next start would run.
  const std::optional<Package>& acceptedPackage() const { return accepted_; }

  static std::string storePath();

 private:
  ScriptPatchClient(std::shared_ptr<net::HttpTransport> transport, std::string serviceBaseURL);
  void get(const std::string& url, std::function<void(base::Result<std::string>)> done);
  void download(const std::string& url, Completion completion);
  void finish(const Completion& completion, const std::optional<base::Error>& error);

  std::shared_ptr<net::HttpTransport> transport_;
  std::string base_;
  std::string appKey_;
  std::optional<PublicKey> key_;
  std::optional<Package> started_;
  std::optional<Package> accepted_;
};

}  // namespace platform::patch
