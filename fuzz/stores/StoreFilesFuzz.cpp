// Feeds arbitrary bytes as the files the application keeps on disk — the
// preferences, the keychain and a configuration store's keyed archive — and
// has the reader read them, use a value and write back. The first byte picks
// the file (its value modulo 3, in that order), the rest are its bytes: one
// file an input, so each costs one read and one write. A file that cannot be
// read must be moved aside, never crash the reader.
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
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string& root = fuzzing::fastRoot("store-files-fuzz");
  platform::ConsoleCapture quiet = platform::Console::capture();

  switch (data[0] % 3) {
    case 0: {
      putFile(root + "/Library/Preferences/standard.json", bytes);
      platform::Preferences::resetAll();
      platform::Preferences& prefs = platform::Preferences::standard();
      (void)prefs.objectForKey("TARLIN_USERINFO_SAVE_STR");
      (void)prefs.integerForKey("k");
      prefs.setObjectForKey(1, "k");
      (void)prefs.synchronize();
      check(prefs.integerForKey("k") == 1);
      break;
    }
    case 1: {
      platform::FileKeychain keychain;
      putFile(keychain.path(), bytes);
      (void)keychain.data("service", "account", "");
      if (keychain.setString("value", "service", "account", "").ok()) {
        const base::Result<std::string> kept = keychain.string("service", "account", "");
        check(kept.ok() && *kept == "value");
      }
      break;
    }
    default: {
      const std::string archive = KVBaseConfigStore::getFilePath(KVAppCommonInfo::storeFileName());
      putFile(archive, bytes);
      auto store = KVBaseConfigStore::loadFromFile<KVAppCommonInfo>();
      (void)store->isFetchSuccessAllBandData();
      store->updateFetchAllBandData(true);
      (void)store->saveToFile();
      break;
    }
  }
  return 0;
}
