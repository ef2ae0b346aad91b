// Feeds arbitrary bytes, read as JSON, to the energy records: as a task-status
// reply reconciled with today's records, as the stored items of a mission list
// and as a credit reply. Checks that today's records become the ones the reply
// did not list followed by each listed mission once, that every one-time
// mission listed is marked, that stored items that decode survive a round
// trip unchanged, and that a credit reply never leaves a negative or unset
// field behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "support/FuzzCheck.h"
#include "support/MemoryStores.h"

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

namespace fs = std::filesystem;

// Suites in memory, one per name: the target checks the records, not the disk.
using fuzzing::MemoryPreferences;

std::map<std::string, std::shared_ptr<MemoryPreferences>>& suites() {
  static auto* made = new std::map<std::string, std::shared_ptr<MemoryPreferences>>;
  return *made;
}

void setUpOnce() {
  static const bool done = [] {
    std::string pattern = (fs::temp_directory_path() / "energy-records-fuzz-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr);
    platform::Files::setRoot(pattern);
    platform::Preferences::installWrapper([](platform::Preferences& suite) {
      auto memory = std::make_shared<MemoryPreferences>(suite.name());
      suites()[suite.name()] = memory;
      return memory;
    });
    KVUserInfo::defaultUserInfo()->updateUserId("1000000001");
    return true;
  }();
  (void)done;
}

std::vector<std::string> ids(const std::vector<TLEnergyEvent>& events) {
  std::vector<std::string> out;
  for (const auto& event : events) out.push_back(event.eventId);
  return out;
}

void reconcile(const base::json& items) {
  auto manager = TLEnergyEventManager::shareInstance();
  const std::string todayKey = TLEnergyEventManager::keyForLocalRecord();
  const std::vector<TLEnergyEvent> local = {TLEnergyEvent::initWithEventId("1000001"),
                                            TLEnergyEvent::initWithEventId("1100003")};
  manager->saveObjectArrayForArrayKey(local, todayKey);

  const std::vector<TLEnergyEvent> listed = TLEnergyEventManager::eventsFromItems(items);
  TLEnergyEventManager::writeTodayEventsToLocal(items);
  const std::vector<std::string> today = ids(manager->readObjectArrayForKey(todayKey));

  // The unlisted local records first, in order, then each listed one once,
  // at the place of its last copy.
  std::set<std::string> listedIds;
  for (const auto& event : listed) listedIds.insert(event.eventId);
  std::vector<std::string> expected;
  for (const auto& event : local) {
    if (!listedIds.count(event.eventId)) expected.push_back(event.eventId);
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < listed.size() && !later; ++j) later = listed[j].eventId == listed[i].eventId;
    if (!later) expected.push_back(listed[i].eventId);
  }
  check(today == expected);
  platform::Preferences* suite = manager->eventFinishedPlist();
  for (const auto& event : listed) {
    check(!event.eventId.empty());
    if (event.eventType() == TLEnergyEventTypeOnce) check(suite->boolForKey(event.eventId));
  }
}

void roundTrip(const base::json& items) {
  const std::vector<TLEnergyEvent> decoded = TLEnergyEventManager::unarchiveList(items);
  const base::json archived = TLEnergyEventManager::archiveList(decoded);
  check(archived.size() == decoded.size());
  check(TLEnergyEventManager::archiveList(TLEnergyEventManager::unarchiveList(archived)) == archived);
}

void applyCredit(const base::json& reply) {
  auto center = TLEnergyCenter::shareInstance();
  center->clear();
  center->setCredicInfo(reply);
  center->saveCreditInfoToLocal(reply);
  if (std::optional<base::json> stored = center->readCreditInfoToLocal()) {
    for (const auto& [key, value] : stored->items()) check(!value.is_null());
  }
  check(center->runDistance() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUpOnce();
  platform::ConsoleCapture quiet = platform::Console::capture();
  const base::json input = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (input.is_discarded()) return 0;
  for (auto& [name, suite] : suites()) suite->clear();

  const base::json items = input.is_object() && input.contains("items") ? input["items"] : input;
  reconcile(items);
  roundTrip(items);
  applyCredit(input);
  return 0;
}
