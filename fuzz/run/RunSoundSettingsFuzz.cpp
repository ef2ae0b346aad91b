// Feeds arbitrary bytes as the run sound settings file and has the store read
// it: the values must come out within their ranges (a volume from 0 to 1, a
// damaged file giving the defaults), and a write and a second read must give
// them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/KVBaseConfigStore.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "screens/run/KVRunSettingsInfo.h"
#include "support/FastFiles.h"
#include "support/FuzzCheck.h"

namespace {

void setUp() {
  static const bool done = [] {
    fuzzing::fastRoot("run-sound-settings-fuzz");
    platform::Preferences::standard().setObjectForKey("fuzz-user", "TARLIN_USERINFO_SAVE_STR");
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  platform::ConsoleCapture quiet = platform::Console::capture();
  fuzzing::putFile(KVBaseConfigStore::getFilePath(KVRunSettingsInfo::storeFileName()),
                   std::string_view(reinterpret_cast<const char*>(data), size));

  auto store = KVBaseConfigStore::loadFromFile<KVRunSettingsInfo>();
  const double volume = store->volume();
  check(volume >= 0 && volume <= 1);
  const bool enabled = store->isPlaySoundEnabled();
  check(store->saveToFile());
  auto again = KVBaseConfigStore::loadFromFile<KVRunSettingsInfo>();
  check(again->volume() == volume && again->isPlaySoundEnabled() == enabled);
  return 0;
}
