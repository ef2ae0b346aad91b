// Feeds arbitrary bytes as the files of the discovery cache: a cached list
// document, a mark file and a cache-time file of the signed-in user. Each is
// read as the screens and the poller read it; a document that reads must
// write back to the same list, and nothing may crash or write elsewhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "discovery/KVDiscoveryDataManager.h"
#include "discovery/KVDiscoveryList.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "support/FastFiles.h"
#include "support/FuzzCheck.h"

namespace fs = std::filesystem;

namespace {

void setUp() {
  static const bool done = [] {
    fuzzing::fastRoot("discovery-list-fuzz");
    KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  setUp();
  platform::ConsoleCapture quiet = platform::Console::capture();
  auto& store = KVDiscoveryDataManager::shareInstance();

  for (const char* key : discovery::kListKeys) {
    auto decoded = discovery::decodeListDocument(bytes, key);
    if (decoded.ok()) {
      auto again = discovery::decodeListDocument(discovery::encodeListDocument(decoded.value()), key);
      check(again.ok() && again.value() == decoded.value());
    }
  }

  const char* key = KVDiscoveryActivityItem::kListKey;
  for (const char* folder : {KVDiscoveryDataManager::kDataFolder, KVDiscoveryDataManager::kRedDotFolder,
                             KVDiscoveryDataManager::kCacheTimeFolder}) {
    fuzzing::putFile((fs::path(store.dataDocumentFilePathWithKey(folder).value()) / key).string(), bytes);
  }
  auto list = store.getRecoveryDataConfigWithKey(key);
  check(!list || discovery::listSize(*list) > 0);
  (void)store.getRecoveryShowRedDotStatus(key);
  (void)store.getSaveCacheTimeInDocumentsWithKey(key);
  (void)store.getRecoveryDataLastUpdateNew();
  // The poller's save replaces whatever was there.
  check(store.saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(nlohmann::json::array({{{"activity_id", 1}}}),
                                                                   key, 1));
  check(store.getRecoveryShowRedDotStatus(key));
  return 0;
}
