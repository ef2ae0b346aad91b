// Feeds arbitrary bytes as the files of the discovery cache of the signed-in
// user: a cached list document, a mark file or a cache-time file. The first
// byte picks the file (its remainder by 3) and the list (its quotient by 3,
// modulo 4, in the order of discovery::kListKeys); the rest are the file's
// bytes, decoded as that list's document and read as the screens and the
// poller read that file. A document that reads must write back to the same
// list, and nothing may crash or write elsewhere. One file an input: reading
// every file and decoding for every list cost most of a run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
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
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  setUp();
  platform::ConsoleCapture quiet = platform::Console::capture();
  auto& store = KVDiscoveryDataManager::shareInstance();

  const char* listKey = discovery::kListKeys[data[0] / 3 % std::size(discovery::kListKeys)];
  auto decoded = discovery::decodeListDocument(bytes, listKey);
  if (decoded.ok()) {
    auto again = discovery::decodeListDocument(discovery::encodeListDocument(decoded.value()), listKey);
    check(again.ok() && again.value() == decoded.value());
  }

  const char* key = KVDiscoveryActivityItem::kListKey;
  auto put = [&](const char* folder, const char* name) {
    const std::string path = (fs::path(store.dataDocumentFilePathWithKey(folder).value()) / name).string();
    fuzzing::putFile(path, bytes);
    return path;
  };
  const int file = data[0] % 3;
  switch (file) {
    case 0: {
      const std::string path = put(KVDiscoveryDataManager::kDataFolder, listKey);
      auto list = store.getRecoveryDataConfigWithKey(listKey);
      check(!list || discovery::listSize(*list) > 0);
      (void)store.getRecoveryDataLastUpdateNew();
      // Another list's file would be read by later inputs.
      if (std::string_view(listKey) != key) fs::remove(path);
      break;
    }
    case 1:
      put(KVDiscoveryDataManager::kRedDotFolder, key);
      (void)store.getRecoveryShowRedDotStatus(key);
      break;
    default:
      put(KVDiscoveryDataManager::kCacheTimeFolder, key);
      (void)store.getSaveCacheTimeInDocumentsWithKey(key);
      break;
  }
  // The poller's save replaces whatever was there: after a fed mark or
  // campaigns' document, which it reads and compares (the others it never
  // reads).
  if (file == 1 || (file == 0 && std::string_view(listKey) == key)) {
    check(store.saveDiscoveryDataConfigInfoWithKeyWithComparedStatus(nlohmann::json::array({{{"activity_id", 1}}}), key,
                                                                     1));
    check(store.getRecoveryShowRedDotStatus(key));
  }
  return 0;
}
