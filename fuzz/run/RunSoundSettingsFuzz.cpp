// Feeds arbitrary bytes as the run sound settings file and has the store read
// it: the values must come out within their ranges (a volume from 0 to 1, a
// damaged file giving the defaults), and a write and a second read must give
// them back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/KVBaseConfigStore.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "screens/run/KVRunSettingsInfo.h"
#include "support/FuzzCheck.h"

namespace fs = std::filesystem;

namespace {

void setUp() {
  static const bool done = [] {
    std::string pattern = (fs::temp_directory_path() / "run-sound-settings-fuzz-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    platform::Files::setRoot(pattern);
    platform::Preferences::standard().setObjectForKey("fuzz-user", "TARLIN_USERINFO_SAVE_STR");
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  platform::ConsoleCapture quiet = platform::Console::capture();
  const std::string path = KVBaseConfigStore::getFilePath(KVRunSettingsInfo::storeFileName());
  std::error_code ignored;
  fs::remove_all(fs::path(path).parent_path(), ignored);
  fs::create_directories(fs::path(path).parent_path(), ignored);
  check(platform::Files::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data), size)).ok());

  auto store = KVBaseConfigStore::loadFromFile<KVRunSettingsInfo>();
  const double volume = store->volume();
  check(volume >= 0 && volume <= 1);
  const bool enabled = store->isPlaySoundEnabled();
  check(store->saveToFile());
  auto again = KVBaseConfigStore::loadFromFile<KVRunSettingsInfo>();
  check(again->volume() == volume && again->isPlaySoundEnabled() == enabled);
  return 0;
}
