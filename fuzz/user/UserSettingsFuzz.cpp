// Feeds arbitrary bytes as the data of a user settings read (its entries as
// JSON text or objects) and checks the settings row made of it: the user's id,
// a unit and a goal always (-1 where an entry is missing or unreadable), an
// error that names the entry, the row's dictionary mapping back to itself, and
// the row read back from the database equal to the row saved.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "cloud/user/KVUserSetting.h"
#include "cloud/user/KVUserSettingNetworkTask.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "support/FuzzCheck.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

namespace fs = std::filesystem;

constexpr const char* kUserId = "100042";

void root() {
  static const bool made = [] {
    std::string pattern = (fs::temp_directory_path() / "user-settings-fuzz-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    platform::Files::setRoot(pattern);
    return true;
  }();
  (void)made;
}

// The entry as the read would take it: an object, or JSON text of one.
bool readable(const base::json& data, const char* name) {
  if (!data.is_object() || !data.contains(name)) return false;
  const base::json& value = data.at(name);
  if (value.is_object()) return true;
  return value.is_string() && base::parseJson(value.get<std::string>()).is_object();
}

void checkAllUnset(const base::json& row) {
  for (const auto& [key, value] : row.items()) check(value == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  root();
  platform::ConsoleCapture quiet = platform::Console::capture();
  const base::json read = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (read.is_discarded()) return 0;

  base::Result<KVUserSetting> setting = KVUserSettingNetworkTask::settingFromReadData(read, kUserId);
  if (!setting.ok()) {
    const std::string& message = setting.error().message;
    check(message.rfind("unit: ", 0) == 0 || message.rfind("goal: ", 0) == 0);
    return 0;
  }
  const KVUserSetting& row = setting.value();
  check(row.userID() == kUserId);
  check(row.unit().has_value() && row.goal().has_value());
  const base::json dict = row.dictionary();
  if (!readable(read, KVUserSettingNetworkTask::kUnitEntryName)) checkAllUnset(dict.at("unit"));
  if (!readable(read, KVUserSettingNetworkTask::kGoalEntryName)) checkAllUnset(dict.at("goal"));

  base::Result<KVUserSetting> again = KVUserSetting::initWithDictionary(dict);
  check(again.ok() && again.value().dictionary() == dict);

  KVUserSetting saved = row;
  check(saved.saveToDB().ok());
  auto loaded = KVUserSetting::settingOfUser(kUserId);
  check(loaded.ok() && loaded.value().has_value());
  check(loaded.value()->dictionary() == dict);
  return 0;
}
