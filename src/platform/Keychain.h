#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"

namespace platform {

// Secret items, each named by (service, account, access group); the three must
// all match (an empty access group is a group of its own). Values are bytes;
// text goes in as UTF-8. Values never appear in a log, a console line or an
// error message.
//
// Calls are synchronous, may come from any thread and are serialised. Errors
// use the domain kErrorDomain; reading or removing an item that does not exist
// fails with kErrorItemNotFound.
class Keychain {
 public:
  static constexpr const char* kErrorDomain = "platform.keychain";
  static constexpr long kErrorItemNotFound = 1;
  static constexpr long kErrorStorage = 2;

  virtual ~Keychain();

  // The installed keychain: a FileKeychain under the Files root unless a test
  // installed another. install(nullptr) restores it.
  static Keychain& shared();
  static void install(std::shared_ptr<Keychain> keychain);

  [[nodiscard]] virtual base::Status setData(const base::Bytes& value, const std::string& service,
                                             const std::string& account, const std::string& accessGroup) = 0;
  [[nodiscard]] virtual base::Result<base::Bytes> data(const std::string& service, const std::string& account,
                                                       const std::string& accessGroup) = 0;
  [[nodiscard]] virtual base::Status remove(const std::string& service, const std::string& account,
                                            const std::string& accessGroup) = 0;

  [[nodiscard]] base::Status setString(const std::string& value, const std::string& service, const std::string& account,
                                       const std::string& accessGroup);
  [[nodiscard]] base::Result<std::string> string(const std::string& service, const std::string& account,
                                                 const std::string& accessGroup);
};

// Forwards every call to another keychain; a test overrides one call to inject
// a fault.
class ForwardingKeychain : public Keychain {
 public:
  explicit ForwardingKeychain(std::shared_ptr<Keychain> target) : target_(std::move(target)) {}

  base::Status setData(const base::Bytes& value, const std::string& service, const std::string& account,
                       const std::string& accessGroup) override;
  base::Result<base::Bytes> data(const std::string& service, const std::string& account,
                                 const std::string& accessGroup) override;
  base::Status remove(const std::string& service, const std::string& account, const std::string& accessGroup) override;

 protected:
  Keychain& target() { return *target_; }

 private:
  std::shared_ptr<Keychain> target_;
};

// The keychain here: one JSON file readable and writable by the user alone
// (mode 0600, in a folder of mode 0700), by default
// <root>/Library/Keychains/keychain.json under the Files root current at each
// call. Every change rewrites the file atomically. A file that cannot be read is
// moved aside to "<file>.corrupt-<n>" (mode kept), reported by path alone, and
// the keychain starts empty; if it cannot be moved, writes fail.
class FileKeychain final : public Keychain {
 public:
  // An empty path follows the Files root.
  explicit FileKeychain(std::string path = {});

  base::Status setData(const base::Bytes& value, const std::string& service, const std::string& account,
                       const std::string& accessGroup) override;
  base::Result<base::Bytes> data(const std::string& service, const std::string& account,
                                 const std::string& accessGroup) override;
  base::Status remove(const std::string& service, const std::string& account, const std::string& accessGroup) override;

  // Where the items are kept now.
  std::string path() const;

 private:
  const std::string fixedPath_;
  std::mutex mutex_;  // serialises read-modify-write of the file
};

}  // namespace platform
