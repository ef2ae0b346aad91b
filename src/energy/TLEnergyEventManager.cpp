/*
 * Keeps each user's finished missions as JSON lists in a preference suite, and a separate mission
 * list as a versioned JSON file in the caches folder. A finished mission goes through
 * eventFinished into two lists: the day's records, which stop a repeat on that day, and a queue
 * that holds it until removeFromUnsyncEvents takes it out. writeTodayEventsToLocal merges a reply
 * into the day's records and sets the marks that eventFinished later checks; it leaves the queue
 * alone. A list is changed by reading, editing and storing the whole array, so changes must run
 * one after another.
 */
#include "energy/TLEnergyEventManager.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/JsonParse.h"
#include "base/SharedInstance.h"
#include "energy/detail/Missions.h"
#include "energy/detail/Days.h"
#include "energy/detail/NumberText.h"
#include "foundation/KVUserInfo.h"
#include "foundation/StoreCoder.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Preferences.h"

namespace {

using energy::detail::kDailyMissions;
using energy::detail::kMissions;
using energy::detail::kOnceMissions;

// The test against this bound is purely numeric, so the table's 1200000, 1200001 and 1300000 pass
// it as well as the one-time missions.
constexpr int64_t kFirstOnceMission = 1100000;
constexpr const char* kDateFormat = "yyyy-MM-dd";
// getEnergyEventsFromLocal takes a file with another number for no cache, so raise this when the
// stored shape changes.
constexpr int kEventsFileVersion = 1;

std::string userId() { return KVUserInfo::defaultUserInfo()->getUserId(); }

base::Date now() { return platform::Clock::current().now(); }

// What follows the date in every day's record key of the current user.
std::string dayKeySuffix() {
  // Must stay the same text that keyForLocalRecord puts after its date; if the two drift apart,
  // isDayKey matches nothing and past days pile up.
  return base::stringWithFormat("%@ForlocalRecord%@", TLEnergyEventManager::kClassName, userId());
}

// The size is tested first because compare throws when its start lies beyond the end of the key.
// Only the shape of the date counts: "2024-99-99" plus the suffix would pass.
bool isDayKey(const std::string& key, const std::string& suffix) {
  const size_t dateLength = 10;  // "yyyy-MM-dd"
  if (key.size() != dateLength + suffix.size() || key.compare(dateLength, std::string::npos, suffix) != 0) return false;
  for (size_t i = 0; i < dateLength; ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? key[i] != '-' : (key[i] < '0' || key[i] > '9')) return false;
  }
  return true;
}

// The first write of a day's records removes the records of past days, which
// nothing reads again: without it the suite grows by a key every day. Dates
// written "yyyy-MM-dd" compare as texts; a later day (the zone changed) stays.
void removePastDays(platform::Preferences& suite, const std::string& todayKey) {
  // Once today's key exists the clean-up for this day is done, so later saves skip the scan of the
  // whole suite.
  if (suite.objectForKey(todayKey)) return;
  const std::string suffix = dayKeySuffix();
  base::json removals = base::json::object();
  // Needs a name of its own: items() only refers to the object it is called on, and a temporary
  // would be gone before the loop ran.
  const base::json stored = suite.dictionaryRepresentation();
  for (const auto& [key, value] : stored.items()) {
    // Compares the ten date characters alone, so "2024-05-09" goes when today is "2024-05-10"
    // while today's own key is kept.
    if (isDayKey(key, suffix) && key.compare(0, 10, todayKey, 0, 10) < 0) removals[key] = nullptr;
  }
  if (!removals.empty()) (void)suite.setObjectsForKeys(removals);
}

// Identifiers of the events, for membership tests by equality.
std::set<std::string> identifiers(const std::vector<TLEnergyEvent>& events) {
  std::set<std::string> ids;
  for (const TLEnergyEvent& event : events) ids.insert(event.eventId);
  return ids;
}

// Copies a window of kMissions with no range check, so first + count must not exceed the table's
// 14 rows; the callers reach 11 at most.
std::vector<TLEnergyEvent> eventsOf(size_t first, size_t count, bool defaults) {
  std::vector<TLEnergyEvent> events;
  for (size_t i = first; i < first + count; ++i) {
    TLEnergyEvent event = TLEnergyEvent::initWithEventId(std::string(kMissions[i].id));
    if (defaults) event.syncFlag = -1;
    events.push_back(std::move(event));
  }
  return events;
}

// Keys are not looked up in the mission table: an unknown or repeated key still yields an event,
// in the order given.
std::vector<TLEnergyEvent> eventsWithKeys(const std::vector<std::string>& keys, bool defaults) {
  std::vector<TLEnergyEvent> events;
  for (const std::string& key : keys) {
    TLEnergyEvent event = TLEnergyEvent::initWithEventId(key);
    if (defaults) event.syncFlag = -1;
    events.push_back(std::move(event));
  }
  return events;
}

// The holder is allocated once and never deleted, so it can still be used while other static
// objects are being destroyed at exit.
base::SharedInstance<TLEnergyEventManager>& slot() {
  static auto* instance = new base::SharedInstance<TLEnergyEventManager>();
  return *instance;
}

}  // namespace

std::shared_ptr<TLEnergyEventManager> TLEnergyEventManager::shareInstance() { return slot().get(); }

// --- keys and lists

std::string TLEnergyEventManager::keyForSync() { return base::stringWithFormat("%@ForSync%@", kClassName, userId()); }

// The result changes at midnight, so a caller that reads and then writes must ask once and reuse
// the key, as eventFinished does.
std::string TLEnergyEventManager::keyForLocalRecord() {
  return base::stringWithFormat("%@%@ForlocalRecord%@", base::Calendar::format(now(), kDateFormat), kClassName,
                                userId());
}

base::json TLEnergyEventManager::archiveList(const std::vector<TLEnergyEvent>& events) {
  base::json items = base::json::array();
  for (const TLEnergyEvent& event : events) {
    foundation::StoreCoder coder;
    event.encodeWithCoder(coder);
    items.push_back(coder.values());
  }
  return items;
}

// Since a change rewrites the whole list, an item skipped here disappears from the store with the
// next save under its key.
std::vector<TLEnergyEvent> TLEnergyEventManager::unarchiveList(const base::json& items) {
  std::vector<TLEnergyEvent> events;
  if (!items.is_array()) return events;
  for (const base::json& item : items) {
    if (!item.is_object()) continue;
    if (std::optional<TLEnergyEvent> event = TLEnergyEvent::initWithCoder(foundation::StoreCoder(item))) {
      events.push_back(std::move(*event));
    }
  }
  return events;
}

// --- instance primitives

platform::Preferences* TLEnergyEventManager::eventFinishedPlist() const {
  base::Result<platform::Preferences*> suite = platform::Preferences::suite(std::string(kClassName) + userId());
  if (!suite.ok()) {
    platform::Console::write("TLEnergyEventManager: no suite for the user: " + suite.error().message);
    return nullptr;
  }
  return suite.value();
}

// A missing suite, a missing key and a value that is no list all give an empty result, so callers
// cannot tell a failure from an empty list.
std::vector<TLEnergyEvent> TLEnergyEventManager::readObjectArrayForKey(const std::string& key) const {
  platform::Preferences* suite = eventFinishedPlist();
  if (suite == nullptr) return {};
  std::optional<base::json> stored = suite->objectForKey(key);
  return stored ? unarchiveList(*stored) : std::vector<TLEnergyEvent>{};
}

void TLEnergyEventManager::saveObjectArrayForArrayKey(const std::vector<TLEnergyEvent>& events,
                                                      const std::string& key) {
  platform::Preferences* suite = eventFinishedPlist();
  if (suite == nullptr) return;
  // Has to come before the store: once today's key is written, removePastDays returns at once and
  // the old days would remain. Saves of the queue do not trigger it.
  if (key == keyForLocalRecord()) removePastDays(*suite, key);
  (void)suite->setObjectForKey(archiveList(events), key);
  (void)suite->synchronize();
}

void TLEnergyEventManager::addEventForKey(const TLEnergyEvent& event, const std::string& key) {
  std::vector<TLEnergyEvent> events = readObjectArrayForKey(key);
  events.push_back(event);
  saveObjectArrayForArrayKey(events, key);
}

void TLEnergyEventManager::removeEventForKey(const TLEnergyEvent& event, const std::string& key) {
  removeEventsForKey({event}, key);
}

// Matches by identifier alone, so a daily mission queued on two different days loses both entries
// to one event with that identifier.
void TLEnergyEventManager::removeEventsForKey(const std::vector<TLEnergyEvent>& events, const std::string& key) {
  const std::set<std::string> ids = identifiers(events);
  std::vector<TLEnergyEvent> stored = readObjectArrayForKey(key);
  const size_t before = stored.size();
  std::erase_if(stored, [&](const TLEnergyEvent& e) { return ids.count(e.eventId) != 0; });
  // When nothing matched, the stored list is already right and the write is spared.
  if (stored.size() != before) saveObjectArrayForArrayKey(stored, key);
}

// --- recording and reconciling

void TLEnergyEventManager::eventFinished(const std::string& eventId) {
  auto manager = shareInstance();
  platform::Preferences* suite = manager->eventFinishedPlist();
  if (suite == nullptr) return;
  // "1000003" is below the bound, so its mark is not even looked up; "1100002" is dropped once its
  // mark is true. An identifier without leading digits reads as 0 and counts as below.
  if (energy::detail::integerValue(eventId) >= kFirstOnceMission && suite->boolForKey(eventId)) return;
  const std::string todayKey = keyForLocalRecord();
  std::vector<TLEnergyEvent> today = manager->readObjectArrayForKey(todayKey);
  TLEnergyEvent event = TLEnergyEvent::initWithEventId(eventId);
  // Returning here leaves both lists untouched, so a mission repeated on the same day is not
  // queued a second time.
  if (std::find(today.begin(), today.end(), event) != today.end()) return;
  // Set before the event is copied into either list, so the day's record and the queue entry carry
  // the same finish time.
  event.standardEventTime = now();
  today.push_back(event);
  manager->saveObjectArrayForArrayKey(today, todayKey);
  manager->addEventForKey(event, keyForSync());
}

std::vector<TLEnergyEvent> TLEnergyEventManager::localEventsToday() {
  std::vector<TLEnergyEvent> events = shareInstance()->readObjectArrayForKey(keyForLocalRecord());
  const base::Date today = now();
  // The date in the key is not enough, because records merged from a reply bring their own finish
  // times. One from yesterday, or with none, is left out of the result but stays stored.
  std::erase_if(events, [&](const TLEnergyEvent& e) {
    return !e.standardEventTime || !energy::detail::sameCalendarDay(*e.standardEventTime, today);
  });
  return events;
}

std::vector<TLEnergyEvent> TLEnergyEventManager::unsyncEvents() {
  return shareInstance()->readObjectArrayForKey(keyForSync());
}

void TLEnergyEventManager::removeFromUnsyncEvents(const std::vector<TLEnergyEvent>& events) {
  if (events.empty()) return;
  shareInstance()->removeEventsForKey(events, keyForSync());
}

std::vector<TLEnergyEvent> TLEnergyEventManager::eventsFromItems(const base::json& items) {
  std::vector<TLEnergyEvent> events;
  if (!items.is_array()) return events;
  for (const base::json& item : items) {
    base::Result<TLEnergyEvent> event = TLEnergyEvent::initWithDictionary(item);
    // A record without an identifier names no mission to reconcile.
    if (event.ok() && !event.value().eventId.empty()) events.push_back(std::move(event).value());
  }
  return events;
}

void TLEnergyEventManager::writeTodayEventsToLocal(const base::json& items) {
  const std::vector<TLEnergyEvent> events = eventsFromItems(items);
  if (events.empty()) return;
  auto manager = shareInstance();
  platform::Preferences* suite = manager->eventFinishedPlist();
  if (suite == nullptr) return;
  // Item by item, each replaces its equals and goes last: the records the
  // reply does not list keep their order, followed by the reply's, each at
  // the place of its last copy in the reply.
  std::unordered_map<std::string, size_t> last;
  // Later copies overwrite earlier ones. For a reply A, B, A this holds A = 2 and B = 1, so the
  // loop below skips index 0 and appends B, then A.
  for (size_t i = 0; i < events.size(); ++i) last[events[i].eventId] = i;
  const std::string todayKey = keyForLocalRecord();
  std::vector<TLEnergyEvent> today = manager->readObjectArrayForKey(todayKey);
  // A local record of a mission the reply lists is dropped whole, so the reply's finish time and
  // status replace the local ones.
  std::erase_if(today, [&](const TLEnergyEvent& e) { return last.count(e.eventId) != 0; });
  base::json marks = base::json::object();
  for (size_t i = 0; i < events.size(); ++i) {
    if (last[events[i].eventId] != i) continue;
    today.push_back(events[i]);
    // Marks that are already true are left out, so a reply that brings no new one-time mission
    // causes no second write.
    if (events[i].eventType() == TLEnergyEventTypeOnce && !suite->boolForKey(events[i].eventId)) {
      marks[events[i].eventId] = true;
    }
  }
  manager->saveObjectArrayForArrayKey(today, todayKey);
  // One write for every mark, however long the reply.
  if (!marks.empty()) (void)suite->setObjectsForKeys(marks);
}

// --- the mission vocabulary and lists

base::json TLEnergyEventManager::eventLocalDic() {
  base::json table = base::json::object();
  for (const auto& mission : kMissions) {
    // Each inner brace pair starts with a string, which the JSON library reads as key and value,
    // so the entry becomes an object and not an array of arrays.
    table[std::string(mission.id)] = {{"eventName", std::string(mission.name)},
                                      {"eventDescription", std::string(mission.description)}};
  }
  return table;
}

std::vector<TLEnergyEvent> TLEnergyEventManager::tempDefaultsEventArray() {
  // Takes the first 11 rows; the table's last three entries have texts in eventLocalDic but belong
  // to no list.
  return eventsOf(0, kDailyMissions + kOnceMissions, true);
}

std::vector<TLEnergyEvent> TLEnergyEventManager::tempEventArray() {
  return eventsOf(0, kDailyMissions + kOnceMissions, false);
}

std::vector<TLEnergyEvent> TLEnergyEventManager::tempEventArrayInSection(long section) {
  if (section == 0) return eventsOf(0, kDailyMissions, false);
  // Rows 5 to 10, identifiers 1100000 to 1100005. This rests on the one-time missions following
  // the daily ones directly in kMissions.
  if (section == 1) return eventsOf(kDailyMissions, kOnceMissions, false);
  return {};
}

std::vector<TLEnergyEvent> TLEnergyEventManager::tempEventArrayWithKeys(const std::vector<std::string>& keys) {
  return eventsWithKeys(keys, false);
}

std::vector<TLEnergyEvent> TLEnergyEventManager::tempDefaultsEventArrayWithKeys(const std::vector<std::string>& keys) {
  return eventsWithKeys(keys, true);
}

long TLEnergyEventManager::rowsCountInSection(long section) {
  if (section == 0) return static_cast<long>(kDailyMissions);
  if (section == 1) return static_cast<long>(kOnceMissions);
  return 0;
}

// --- the cached mission list

std::string TLEnergyEventManager::dataPath() {
  // The user's folder exists only for an id that is safe as a folder name.
  if (KVUserInfo::defaultUserInfo()->getUserIDDirPath().empty()) return "";
  const std::string path = platform::Files::cachesDirectory() + "/" + userId() + "/" + kEventsFileName;
  platform::Console::write(base::stringWithFormat("列表地址:%@", path));
  return path;
}

void TLEnergyEventManager::saveEnergyEventsWithArray(const std::vector<TLEnergyEvent>& events) {
  const std::string path = dataPath();
  // Path and text are both made on the calling thread and captured by value, so neither a change
  // of user nor a change to the list affects the pending write. The content is JSON despite the
  // file name's ending.
  const std::string text = base::json{{"version", kEventsFileVersion}, {"events", archiveList(events)}}.dump();
  platform::globalAsync([path, text] {
    const bool saved = !path.empty() && platform::Files::writeFileAtomically(path, text).ok();
    platform::Console::write(saved ? "存储任务列表成功" : "存储任务列表失败");
  });
}

std::optional<std::vector<TLEnergyEvent>> TLEnergyEventManager::getEnergyEventsFromLocal() {
  const std::string path = dataPath();
  if (path.empty()) return std::nullopt;
  base::Result<std::string> text = platform::Files::readFile(path);
  if (!text.ok()) return std::nullopt;
  const base::json document = base::parseJson(text.value());
  if (!document.is_object()) return std::nullopt;
  auto version = document.find("version");
  auto events = document.find("events");
  // Each iterator is compared with end() before it is dereferenced, so the order of these
  // conditions matters.
  if (version == document.end() || *version != kEventsFileVersion || events == document.end() || !events->is_array()) {
    return std::nullopt;
  }
  // A stored empty array comes back as an empty list, which is different from the nullopt that
  // means no usable cache.
  return unarchiveList(*events);
}
