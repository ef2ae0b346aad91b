/*
 * Stores secrets as base64 text in a versioned JSON file, and picks the process-wide keychain that
 * callers get. A FileKeychain call takes its mutex, resolves the path, loads and checks the whole
 * list, then answers from it or writes the changed list back; no list is kept between calls, so
 * the file is the only state. The text calls are built on the virtual byte calls, so an override
 * of setData or data sees text too.
 */
#include "platform/Keychain.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/Base64.h"
#include "base/Json.h"
#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Files.h"

namespace platform {

namespace {

constexpr int kFormatVersion = 1;

base::Error storageError(const std::string& message) {
  return base::Error{Keychain::kErrorDomain, Keychain::kErrorStorage, message};
}

base::Error notFound(const std::string& service, const std::string& account, const std::string& group) {
  return base::Error{
      Keychain::kErrorDomain, Keychain::kErrorItemNotFound,
      "no keychain item for service \"" + service + "\", account \"" + account + "\", access group \"" + group + "\""};
}

// The object test comes first, so a stray number or string in the list is turned down before it is
// indexed. Data that does not decode as base64 fails here too, which lets FileKeychain::data
// dereference the decoded value without a check.
bool validItem(const base::json& item) {
  for (const char* field : {"service", "account", "accessGroup", "data"}) {
    if (!item.is_object() || !item.contains(field) || !item[field].is_string()) return false;
  }
  return base::base64Decode(item["data"].get<std::string>()).has_value();
}

// Expects an item that passed validItem: indexing a const JSON object by an absent key is
// undefined in nlohmann::json.
bool sameItem(const base::json& item, const std::string& service, const std::string& account,
              const std::string& group) {
  return item["service"] == service && item["account"] == account && item["accessGroup"] == group;
}

// The items in the file: an empty list when there is none. The parser's own
// messages quote the text and so the secrets; only the kind of damage is told.
base::Result<base::json> loadItems(const std::string& path) {
  auto contents = Files::readFile(path);
  if (!contents.ok() && contents.error().code == Files::kErrorNotFound) return base::json::array();
  std::string problem;
  if (!contents.ok()) {
    problem = "cannot be read";
  } else {
    base::json doc = base::parseJson(contents.value());
    if (doc.is_discarded()) {
      problem = "not JSON";
    } else if (!doc.is_object() || !doc.contains("version") || doc["version"] != kFormatVersion) {
      problem = "unknown format version";
    } else if (!doc.contains("items") || !doc["items"].is_array()) {
      problem = "no item list";
    } else {
      // One bad item condemns the whole file: dropping just that item would let the next save
      // erase it for good, while moving the file aside keeps it.
      bool allValid = true;
      for (const auto& item : doc["items"]) allValid = allValid && validItem(item);
      if (allValid) return std::move(doc["items"]);
      problem = "damaged item";
    }
  }
  // Reads come through here as well, so a mere lookup can move a damaged file away. If the move
  // fails, the error stops setData and remove before saveItems, so the damaged file is not
  // overwritten.
  auto aside = Files::moveAside(path);
  if (!aside.ok()) {
    Console::write("Keychain: " + path + " " + problem + " and cannot be moved aside");
    return storageError("keychain file " + path + " " + problem + " and cannot be moved aside");
  }
  Console::write("Keychain: " + path + " " + problem + "; moved to " + aside.value() + ", starting empty");
  return base::json::array();
}

base::Status saveItems(const std::string& path, const base::json& items) {
  base::json doc = {{"version", kFormatVersion}, {"items", items}};
  base::Status written = Files::writeFileAtomically(path, doc.dump(), 0600);
  if (!written.ok()) return storageError(written.error().message);
  return {};
}

std::atomic<Keychain*> gInstalled{nullptr};

// Built on first use and never destroyed, so references stay valid while statics are torn down at
// exit.
Keychain& defaultKeychain() {
  static auto* keychain = new FileKeychain;
  return *keychain;
}

std::vector<std::shared_ptr<Keychain>>& installedKeychains() {
  static auto* list = new std::vector<std::shared_ptr<Keychain>>;
  return *list;
}

std::mutex gInstallMutex;  // guards installedKeychains()

}  // namespace

Keychain::~Keychain() = default;

Keychain& Keychain::shared() {
  Keychain* installed = gInstalled.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : defaultKeychain();
}

void Keychain::install(std::shared_ptr<Keychain> keychain) {
  // The static's initialiser runs once, so repeated installs register one reset hook. That hook
  // comes back into install with nullptr and takes the lock itself.
  static const bool hooked = (base::registerResetHook([] { install(nullptr); }), true);
  (void)hooked;
  std::lock_guard<std::mutex> lock(gInstallMutex);
  // Kept alive: shared() hands out references another thread may still hold.
  if (keychain) installedKeychains().push_back(keychain);
  // Stored after the list owns the keychain, so shared() cannot pick up a pointer without an
  // owner. The release pairs with the acquire in shared(), which makes the built object visible to
  // the reading thread.
  gInstalled.store(keychain.get(), std::memory_order_release);
}

base::Status Keychain::setString(const std::string& value, const std::string& service, const std::string& account,
                                 const std::string& accessGroup) {
  return setData(base::bytesFromString(value), service, account, accessGroup);
}

base::Result<std::string> Keychain::string(const std::string& service, const std::string& account,
                                           const std::string& accessGroup) {
  auto bytes = data(service, account, accessGroup);
  if (!bytes.ok()) return bytes.error();
  return base::stringFromBytes(bytes.value());
}

base::Status ForwardingKeychain::setData(const base::Bytes& value, const std::string& service,
                                         const std::string& account, const std::string& accessGroup) {
  return target_->setData(value, service, account, accessGroup);
}

base::Result<base::Bytes> ForwardingKeychain::data(const std::string& service, const std::string& account,
                                                   const std::string& accessGroup) {
  return target_->data(service, account, accessGroup);
}

base::Status ForwardingKeychain::remove(const std::string& service, const std::string& account,
                                        const std::string& accessGroup) {
  return target_->remove(service, account, accessGroup);
}

FileKeychain::FileKeychain(std::string path) : fixedPath_(std::move(path)) {}

std::string FileKeychain::path() const {
  if (!fixedPath_.empty()) return fixedPath_;
  std::string folder = Files::libraryDirectory() + "/Keychains";
  // Errors are dropped here: a folder that cannot be made shows when the file is written. The
  // chmod also sets the mode of a folder that was there already.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  ::chmod(folder.c_str(), 0700);
  return folder + "/keychain.json";
}

base::Status FileKeychain::setData(const base::Bytes& value, const std::string& service, const std::string& account,
                                   const std::string& accessGroup) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Resolved once, so the load and the save use the same file even if the Files root changes in
  // between.
  std::string file = path();
  auto items = loadItems(file);
  if (!items.ok()) return items.error();
  base::json list = std::move(items.value());
  base::json item = {
      {"service", service}, {"account", account}, {"accessGroup", accessGroup}, {"data", base::base64Encode(value)}};
  bool replaced = false;
  for (auto& existing : list) {
    if (sameItem(existing, service, account, accessGroup)) {
      // Copied, not moved, because the loop goes on and would put the value in a duplicate entry
      // too.
      existing = item;
      replaced = true;
    }
  }
  if (!replaced) list.push_back(std::move(item));
  return saveItems(file, list);
}

base::Result<base::Bytes> FileKeychain::data(const std::string& service, const std::string& account,
                                             const std::string& accessGroup) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto items = loadItems(path());
  if (!items.ok()) return items.error();
  for (const auto& item : items.value()) {
    if (sameItem(item, service, account, accessGroup)) return *base::base64Decode(item["data"].get<std::string>());
  }
  return notFound(service, account, accessGroup);
}

base::Status FileKeychain::remove(const std::string& service, const std::string& account,
                                  const std::string& accessGroup) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string file = path();
  auto items = loadItems(file);
  if (!items.ok()) return items.error();
  base::json kept = base::json::array();
  bool found = false;
  for (auto& item : items.value()) {
    if (sameItem(item, service, account, accessGroup)) {
      found = true;
    } else {
      kept.push_back(std::move(item));
    }
  }
  // Returns before the save, so removing an absent item does not rewrite the file.
  if (!found) return notFound(service, account, accessGroup);
  return saveItems(file, kept);
}

}  // namespace platform
