#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "energy/TLEnergyEvent.h"

namespace platform {
class Preferences;
}

// The missions of each user: today's records, the queue of finished missions
// the credit service has not confirmed, and the marks of one-time missions
// it has reported, in the preference suite "TLEnergyEventManager<user id>"
// (looked up at every call, so a change of user takes effect at once).
//
//   today's records  "<yyyy-MM-dd>TLEnergyEventManagerForlocalRecord<user id>"
//                    (today in the current time zone); the first write of a
//                    day removes the keys of past days
//   the queue        "TLEnergyEventManagerForSync<user id>"
//   one-time marks   the identifier itself, true
//
// A list is an array of items, each one event's keyed archive (StoreCoder
// keys "1", "3" to "6"); an item that does not decode is skipped, and a key
// that holds no list reads as an empty one. Every change stores the whole
// list. A write the suite cannot make is kept by the suite and written with
// its next change; the suite says so on the console. A suite file that cannot
// be read is moved aside by the suite, which starts empty.
//
// Besides, the cached mission list of the missions screen: "events.plist" in
// the user's own caches folder. Main thread, except where said.
class TLEnergyEventManager {
 public:
  static constexpr const char* kClassName = "TLEnergyEventManager";
  static constexpr const char* kEventsFileName = "events.plist";

  // The instance primitives live here; the store keeps no state of its own.
  static std::shared_ptr<TLEnergyEventManager> shareInstance();

  // Records a finished mission once per calendar day: a one-time mission
  // (value 1100000 or more) the service has reported is never recorded again.
  // The event gets now as its finish time and joins today's records and the
  // queue. No request, no gate.
  static void eventFinished(const std::string& eventId);
  // Today's records that were finished on today's calendar day.
  static std::vector<TLEnergyEvent> localEventsToday();
  static std::vector<TLEnergyEvent> unsyncEvents();
  // Removes from the queue every event equal to one of `events`.
  static void removeFromUnsyncEvents(const std::vector<TLEnergyEvent>& events);
  // The "items" of a task-status reply, in order: each that maps replaces its
  // equals among today's records (appended after the others), and a
  // one-time mission is marked done for good. Items that do not map are
  // skipped. Anything but an array changes nothing.
  static void writeTodayEventsToLocal(const base::json& items);
  // The items that map onto events, in order.
  static std::vector<TLEnergyEvent> eventsFromItems(const base::json& items);

  // Identifier -> {"eventName", "eventDescription"}: the 14 missions.
  static base::json eventLocalDic();
  static std::string keyForSync();
  static std::string keyForLocalRecord();

  // New lists of new events in table order. The defaults have status 0,
  // sync mark -1 and no times; the bare ones the identifier only.
  static std::vector<TLEnergyEvent> tempDefaultsEventArray();
  static std::vector<TLEnergyEvent> tempEventArray();
  // Section 0 the 5 daily missions, section 1 the 6 one-time ones, else none.
  static std::vector<TLEnergyEvent> tempEventArrayInSection(long section);
  static std::vector<TLEnergyEvent> tempEventArrayWithKeys(const std::vector<std::string>& keys);
  static std::vector<TLEnergyEvent> tempDefaultsEventArrayWithKeys(const std::vector<std::string>& keys);
  static long numberOfSections() { return 2; }
  static long rowsCountInSection(long section);

  // The cached list's file ("" when no user with a usable id is signed in);
  // the path goes to the console as "列表地址:%@".
  static std::string dataPath();
  // Writes the list on a global queue; "存储任务列表成功" or "存储任务列表失败"
  // goes to the console. Any thread.
  static void saveEnergyEventsWithArray(const std::vector<TLEnergyEvent>& events);
  // The cached list, or nothing when the file is missing or is no list.
  static std::optional<std::vector<TLEnergyEvent>> getEnergyEventsFromLocal();

  // --- instance primitives on the current user's suite
  std::vector<TLEnergyEvent> readObjectArrayForKey(const std::string& key) const;
  void saveObjectArrayForArrayKey(const std::vector<TLEnergyEvent>& events, const std::string& key);
  // Appends, duplicates included.
  void addEventForKey(const TLEnergyEvent& event, const std::string& key);
  void removeEventForKey(const TLEnergyEvent& event, const std::string& key);
  void removeEventsForKey(const std::vector<TLEnergyEvent>& events, const std::string& key);
  // The current user's suite; null when the suite cannot be had (the reason
  // is on the console).
  platform::Preferences* eventFinishedPlist() const;

  // Lists as stored and back.
  static base::json archiveList(const std::vector<TLEnergyEvent>& events);
  static std::vector<TLEnergyEvent> unarchiveList(const base::json& items);
};
