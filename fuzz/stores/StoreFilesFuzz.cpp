// Feeds arbitrary bytes as the files the application keeps on disk — the
// preferences, the keychain and a configuration store's keyed archive — and
// has each read them, use a value and write back. A file that cannot be read
// must be moved aside, never crash the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVBaseConfigStore.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "support/FastFiles.h"
#include "support/FuzzCheck.h"

using fuzzing::putFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& root = fuzzing::fastRoot("store-files-fuzz");
  platform::ConsoleCapture quiet = platform::Console::capture();

  putFile(root + "/Library/Preferences/standard.json", bytes);
  platform::Preferences::resetAll();
  platform::Preferences& prefs = platform::Preferences::standard();
  (void)prefs.objectForKey("TARLIN_USERINFO_SAVE_STR");
  (void)prefs.integerForKey("k");
  prefs.setObjectForKey(1, "k");
  (void)prefs.synchronize();
  check(prefs.integerForKey("k") == 1);

  platform::FileKeychain keychain;
  putFile(keychain.path(), bytes);
  (void)keychain.data("service", "account", "");
  (void)keychain.setString("value", "service", "account", "");

  const std::string archive = KVBaseConfigStore::getFilePath(KVAppCommonInfo::storeFileName());
  putFile(archive, bytes);
  auto store = KVBaseConfigStore::loadFromFile<KVAppCommonInfo>();
  (void)store->isFetchSuccessAllBandData();
  store->updateFetchAllBandData(true);
  (void)store->saveToFile();
  return 0;
}
