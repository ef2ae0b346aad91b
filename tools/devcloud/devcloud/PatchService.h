#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "devcloud/Http.h"

namespace devcloud {

class DevCloud;

// The script patch service, in memory:
//   GET /patch/latest?appkey=<key>&version=<version>
//       {"patch": null} or {"patch": {"id": text, "url": "/patch/packages/<id>"}};
//       400 without a version, 403 for an application key other than the
//       one set (any key while none is set)
//   GET /patch/packages/<id>   the package's bytes as published, 404 unknown
// Packages are published by the test or the demo, signed as they choose.
// Thread-safe.
class PatchService {
 public:
  static constexpr const char* kLatestPath = "/patch/latest";
  static constexpr const char* kPackagePrefix = "/patch/packages/";

  static std::shared_ptr<PatchService> install(DevCloud& cloud);

  void setAppKey(std::string appKey);
  // The latest patch of `version` from now on; served under its identifier.
  void publish(const std::string& version, const std::string& id, std::string packageBytes);
  // No patch for `version` from now on (published packages stay downloadable).
  void withdraw(const std::string& version);

 private:
  Reply latest(const Request& request) const;
  Reply package(const Request& request) const;

  mutable std::mutex mutex_;  // guards everything below
  std::string appKey_;
  std::map<std::string, std::string> latestByVersion_;  // version -> id
  std::map<std::string, std::string> packages_;         // id -> bytes
};

// Signs patch packages as the patch service's owner would: an RSA key pair
// made at run time (never kept), the package's JSON with its identifier, its
// scripts and the base64 RSA PKCS #1 v1.5 SHA-256 signature over the
// identifier and each script's name and content, each as "<length>:<bytes>".
class PatchSigner {
 public:
  using Scripts = std::vector<std::pair<std::string, std::string>>;  // name, content

  explicit PatchSigner(int bits = 2048);
  ~PatchSigner();
  PatchSigner(const PatchSigner&) = delete;
  PatchSigner& operator=(const PatchSigner&) = delete;

  std::string publicKeyPem() const;
  std::string package(const std::string& id, const Scripts& scripts) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

}  // namespace devcloud
