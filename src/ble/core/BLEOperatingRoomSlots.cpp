// The waits and the notification slots of BLEOperatingRoom.
#include <algorithm>
#include <cctype>
#include <optional>

#include "base/Format.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLETask.h"
#include "ble/core/detail/BLEFormat.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"

using base::describeBytes;
using platform::ble::Uuid;

namespace {

// Every wait tests, then sleeps this long before the next test.
constexpr double kPollSeconds = 0.1;

// The waits count these sleeps instead of reading a clock: ten to a second, hence their limit of
// seconds * 10. Changing kPollSeconds alone would stretch or shrink all their time limits.
void sleepOnePoll() { platform::Clock::current().sleepFor(kPollSeconds); }

// Failure ends a wait just as success does, so the caller must still look at which of the two it
// was.
bool finished(int64_t status) { return status == kBLEStatusDone || status == kBLEStatusFailed; }

// A list goes in brackets: two packets give "(a, b)", none gives "()". The slot is read by
// reference, so the caller must hold slotsMutex_ if it lies in notifyDict_.
std::string slotText(const BLEOperatingRoom::NotifySlot& slot) {
  if (const auto* data = std::get_if<base::Bytes>(&slot)) return describeBytes(*data);
  std::string out = "(";
  const auto& list = std::get<std::vector<base::Bytes>>(slot);
  for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + describeBytes(list[i]);
  return out + ")";
}

std::string slotsText(const std::map<Uuid, BLEOperatingRoom::NotifySlot>& slots) {
  std::string out = "{";
  // A size above 1 means that an entry already follows the opening brace, so only later ones get
  // the separator, as in "{U1 = a; U2 = (b, c)}".
  for (const auto& [uuid, slot] : slots) out += (out.size() > 1 ? "; " : "") + uuid.toString() + " = " + slotText(slot);
  return out + "}";
}

}  // namespace

// ---- waits ----

bool BLEOperatingRoom::waitCentralOp(const std::shared_ptr<BLETask>& task) {
  int64_t seconds = task->manifest().lastTime();
  if (seconds < 1) return false;
  // A lastTime of 3 gives 30: up to 30 tests with a sleep after each, about 3 seconds. Less than 1
  // has already answered NO without a test.
  const int64_t limit = seconds * 10;
  KVLOG(base::stringWithFormat("---- wait CentralOp :%d------>", limit));
  int64_t sleeps = 0;
  bool early = false;
  while (sleeps < limit) {
    // Only the central is watched here, not the link, so this wait can run while no peripheral is
    // connected; checkBTON() would end it at once.
    if (finished(task->receivedata().status()) || !checkBTHardwareON()) {
      early = true;
      break;
    }
    sleepOnePoll();
    ++sleeps;
  }
  KVLOG(base::stringWithFormat("[%@] waiting %@ %@ ... (%d/%d)", roomClassName(), "", task->manifest().actionType(),
                               sleeps, limit));
  // The loop also leaves early when Bluetooth goes off, so the state is asked again to tell that
  // from a finished status.
  return early && checkBTHardwareON();
}

// Polls like waitCentralOp, but a lost link ends it too. checkBTON() goes by the room's record
// first, so a record set there has to be that of the peripheral the task talks to.
bool BLEOperatingRoom::waitPeripheralOpByWaitType(const std::shared_ptr<BLETask>& task,
                                                  const std::optional<std::string>& waitType) {
  int64_t seconds = task->manifest().lastTime();
  if (seconds < 1) return false;
  const int64_t limit = seconds * 10;
  KVLOG(base::stringWithFormat("---- wait PeripheralOP:%d------>", limit));
  int64_t sleeps = 0;
  bool early = false;
  while (sleeps < limit) {
    if (checkFinishByType(task, waitType) || !checkBTON()) {
      early = true;
      break;
    }
    sleepOnePoll();
    ++sleeps;
  }
  KVLOG(base::stringWithFormat("[%@] waiting %@ ... (%d/%d)", roomClassName(), task->manifest().actionType(), sleeps,
                               limit));
  // A status that came just before the link dropped still answers NO, since the link is tested
  // again here.
  return early && checkBTON();
}

bool BLEOperatingRoom::checkFinishByType(const std::shared_ptr<BLETask>& task,
                                         const std::optional<std::string>& waitType) {
  BLEReceiveData& rd = task->receivedata();
  if (!waitType) return finished(rd.status());
  if (*waitType == "write") return finished(rd.wstatus());
  if (*waitType == "read") return finished(rd.rstatus());
  if (*waitType == "notify") return finished(rd.nstatus());
  if (*waitType == "writeWithoutResponse") {
    // No confirmation will arrive for such a write, so this test sets the status itself and
    // doOPWrite then finds it done.
    rd.setWstatus(kBLEStatusDone);
    return true;
  }
  // An unknown wait type never finishes: its wait runs to the limit unless the link drops first.
  return false;
}

// The two waits need different kinds of slot: "checkAvailable" a single value, the comparison a
// list. Given the wrong kind, or no slot, either one gives up at once.
bool BLEOperatingRoom::waitNotify(const std::shared_ptr<BLETask>& task) {
  if (task->senddata().stringForKey(kNotifyCompareType) == std::optional<std::string>("checkAvailable"))
    return waitNotifyCheckAvailable(task);
  return waitNotifyCompareValue(task);
}

// Takes the non-empty value in the slot, even one that came before the wait began, and puts it in
// the task's data. The slot keeps it, so a second wait finds the same value unless a reset or a
// newer value comes between.
bool BLEOperatingRoom::waitNotifyCheckAvailable(const std::shared_ptr<BLETask>& task) {
  auto uuid = taskCharacteristicUuid(task);
  std::optional<std::string> slots;  // set when the task's slot holds no single value
  {
    std::lock_guard lock(slotsMutex_);
    auto it = uuid ? notifyDict_.find(*uuid) : notifyDict_.end();
    if (it == notifyDict_.end() || !std::holds_alternative<base::Bytes>(it->second)) {
      // Having a value is the flag, and the text serves the log alone: with logging off it is an
      // empty string and still ends the wait.
      slots = KVLogger::takes(KVLogLevelLog) ? slotsText(notifyDict_) : std::string();
    }
  }
  if (slots) {
    KVLOG(base::stringWithFormat("<<<<<<<<<<  %@ is not waitable DATA,of task: %@",
                                 uuid ? uuid->toString() : std::string("(null)"), task->description()));
    KVLOG(base::stringWithFormat("<<<<<<<<<<  %@ ", *slots));
    return false;
  }
  const int64_t limit = task->manifest().lastTime() * 10;
  KVLOG(base::stringWithFormat("---- oper waitNotify :%d------>", limit));
  int64_t sleeps = 0;
  bool found = false;
  while (sleeps < limit) {
    if (!checkBTON()) break;
    std::optional<base::Bytes> data;
    {
      std::lock_guard lock(slotsMutex_);
      // Looked up anew on each poll, because another thread may have removed or replaced the slot
      // since. The uuid is set here, as a missing one took the branch above. An empty value means
      // that nothing has come yet.
      auto it = notifyDict_.find(*uuid);
      if (it != notifyDict_.end())
        if (const auto* bytes = std::get_if<base::Bytes>(&it->second); bytes && !bytes->empty()) data = *bytes;
    }
    if (data) {
      task->receivedata().setData(*data);
      found = true;
      break;
    }
    sleepOnePoll();
    ++sleeps;
  }
  KVLOG(base::stringWithFormat("waiting %@ ... (%d/%d)", task->manifest().actionType(), sleeps, limit));
  return found;
}

// Judges packets by their first byte, oldest first. With success 1 and failure 2, packets starting
// with 5, 2 and 1 give NO: 5 is passed over, 2 settles it and 1 is not looked at. If both numbers
// are the same, success wins because it is tested first.
bool BLEOperatingRoom::waitNotifyCompareValue(const std::shared_ptr<BLETask>& task) {
  auto uuid = taskCharacteristicUuid(task);
  std::optional<std::string> slots;  // set when the task's slot holds no list
  {
    std::lock_guard lock(slotsMutex_);
    auto it = uuid ? notifyDict_.find(*uuid) : notifyDict_.end();
    if (it == notifyDict_.end() || !std::holds_alternative<std::vector<base::Bytes>>(it->second)) {
      slots = KVLogger::takes(KVLogLevelLog) ? slotsText(notifyDict_) : std::string();
    }
  }
  if (slots) {
    KVLOG(base::stringWithFormat("<<<<<<<<<<  %@ is not waitable array,of task: %@",
                                 uuid ? uuid->toString() : std::string("(null)"), task->description()));
    KVLOG(base::stringWithFormat("<<<<<<<<<<  %@ ", *slots));
    return false;
  }
  const int64_t success = task->manifest().notifySuccess();
  const int64_t failure = task->manifest().notifyFail();
  const int64_t limit = task->manifest().lastTime() * 10;
  KVLOG(base::stringWithFormat("---- oper waitNotify :%d------>", limit));
  int64_t sleeps = 0;
  std::optional<bool> verdict;
  while (sleeps < limit && !verdict) {
    if (!checkBTON()) {
      verdict = false;
      break;
    }
    // Copied under the lock and judged outside it, so incoming values are not held up. Nothing is
    // taken from the slot: each poll starts again at the oldest packet, and one from before the
    // wait can decide it.
    std::vector<base::Bytes> packets;
    {
      std::lock_guard lock(slotsMutex_);
      auto it = notifyDict_.find(*uuid);
      if (it != notifyDict_.end())
        if (const auto* list = std::get_if<std::vector<base::Bytes>>(&it->second)) packets = *list;
    }
    for (const auto& packet : packets) {
      if (packet.empty()) continue;
      if (packet[0] == success) {
        verdict = true;
        break;
      }
      if (packet[0] == failure) {
        verdict = false;
        break;
      }
    }
    if (verdict) break;
    sleepOnePoll();
    ++sleeps;
  }
  KVLOG(base::stringWithFormat("waiting %@ ... (%d/%d)", task->manifest().actionType(), sleeps, limit));
  // No verdict within the limit counts as failure. A lastTime of 0 gives a limit of 0, so no
  // packet is looked at.
  return verdict.value_or(false);
}

// ---- notification slots and watchers ----

void BLEOperatingRoom::addNotifyValueSlot(const std::shared_ptr<BLETask>& task) {
  auto uuid = taskCharacteristicUuid(task);
  if (!uuid) return;
  bool data = task->senddata().stringForKey(kNotifyValueType) == std::optional<std::string>("data");
  std::string slots;
  {
    std::lock_guard lock(slotsMutex_);
    // The kind is fixed here: "data" keeps the latest value, another type or none makes a list. An
    // existing slot is replaced, so switching on again drops what it held.
    notifyDict_[*uuid] = data ? NotifySlot(base::Bytes{}) : NotifySlot(std::vector<base::Bytes>{});
    if (KVLogger::takes(KVLogLevelLog)) slots = slotsText(notifyDict_);
  }
  KVLOG(base::stringWithFormat("initNotifyValue Dict :      %@", slots));
}

// From now on values for this characteristic are logged and dropped. A watcher is not removed with
// the slot; delNotifyValueWatcher does that.
void BLEOperatingRoom::delNotifyValueSlot(const std::shared_ptr<BLETask>& task) {
  auto uuid = taskCharacteristicUuid(task);
  if (!uuid) return;
  {
    std::lock_guard lock(slotsMutex_);
    notifyDict_.erase(*uuid);
  }
  KVLOG(base::stringWithFormat("delNotifyValueSlot: %@", uuid->toString()));
}

// Empties the slots of the whole room, not just that of the given task. Keys and kinds stay, so a
// wait still finds a list where a list was, and the watchers stay too.
void BLEOperatingRoom::resetNotify(const std::shared_ptr<BLETask>&) {
  std::string slots;
  {
    std::lock_guard lock(slotsMutex_);
    for (auto& [uuid, slot] : notifyDict_) {
      if (std::holds_alternative<base::Bytes>(slot)) {
        slot = base::Bytes{};
      } else {
        slot = std::vector<base::Bytes>{};
      }
    }
    if (KVLogger::takes(KVLogLevelLog)) slots = slotsText(notifyDict_);
  }
  KVLOG(base::stringWithFormat("reseting notify...%@", slots));
}

std::optional<Uuid> BLEOperatingRoom::watchedUuid(const std::shared_ptr<BLETask>& task) {
  auto text = task->senddata().stringForKey(kWatchCharacterStr);
  if (!text) return std::nullopt;
  std::string s = *text;
  // Strips the prefix in either case before the text is upper-cased: "0xfee1" becomes "FEE1", and
  // "fee1" ends the same.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.erase(0, 2);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return Uuid::parse(s);
}

// The slot is looked up and the watcher stored under one lock, so the slot cannot go in between.
// Each characteristic has one watcher: a later task replaces the earlier, and the map keeps the
// task alive until then or until it is removed.
bool BLEOperatingRoom::addNotifyValueWatcher(const std::shared_ptr<BLETask>& task) {
  auto uuid = watchedUuid(task);
  {
    std::lock_guard lock(slotsMutex_);
    if (uuid && notifyDict_.count(*uuid) > 0) {
      notifyWatcher_[*uuid] = task;
      return true;
    }
  }
  KVLOG(base::stringWithFormat("<<<<<<<<<<< no notify need be watched !:%@", task->description()));
  return false;
}

void BLEOperatingRoom::delNotifyValueWatcher(const std::shared_ptr<BLETask>& task) {
  auto uuid = watchedUuid(task);
  if (!uuid) return;
  std::lock_guard lock(slotsMutex_);
  notifyWatcher_.erase(*uuid);
}

// Gives a copy made under the lock; it does not follow values that come later.
std::optional<BLEOperatingRoom::NotifySlot> BLEOperatingRoom::notifySlot(const Uuid& uuid) const {
  std::lock_guard lock(slotsMutex_);
  auto it = notifyDict_.find(uuid);
  if (it == notifyDict_.end()) return std::nullopt;
  return it->second;
}

std::shared_ptr<BLETask> BLEOperatingRoom::notifyWatcher(const Uuid& uuid) const {
  std::lock_guard lock(slotsMutex_);
  auto it = notifyWatcher_.find(uuid);
  return it == notifyWatcher_.end() ? nullptr : it->second;
}

// Works in two locked steps with the receiver called between them, when slotsMutex_ is free, so
// the receiver may use the slots itself. The slot must be looked up again afterwards. For a list
// that holds two packets, a third is appended and the watcher's value is built from all three.
void BLEOperatingRoom::addNotifyValueByUUID(const base::Bytes& value, const Uuid& uuid) {
  {
    std::lock_guard lock(slotsMutex_);
    if (notifyDict_.count(uuid) == 0) {
      // Unasked-for values (no slot: notifications not switched on here, or
      // plain reads) are only logged.
      KVERR(base::stringWithFormat("<<<<<<<<<< no (%@) notify moniter (data:%@)!", uuid.toString(),
                                   ble::detail::describeValue(uuid, value)));
      return;
    }
  }
  if (auto receiver = notifyValueReceiver()) receiver(value, uuid);
  KVLOG(base::stringWithFormat("addNotifyValue:[%@] byUUID:[%@]", ble::detail::describeValue(uuid, value),
                               uuid.toString()));

  std::shared_ptr<BLETask> watcher;
  std::optional<BLEWatchValue> forWatcher;
  bool listed = false;
  {
    std::lock_guard lock(slotsMutex_);
    auto it = notifyDict_.find(uuid);
    if (it == notifyDict_.end()) return;  // switched off meanwhile
    if (auto* list = std::get_if<std::vector<base::Bytes>>(&it->second)) {
      list->push_back(value);
      listed = true;
      // Built while the lock is held, since another thread may change the list as soon as it is
      // released.
      forWatcher = BLEWatchValue(*list);
    } else {
      it->second = value;
      forWatcher = BLEWatchValue(value);
    }
    auto w = notifyWatcher_.find(uuid);
    if (w != notifyWatcher_.end()) watcher = w->second;
  }
  if (listed) {
    KVLOG(base::stringWithFormat("Character:[%@],Data:[%@]", uuid.toString(), ble::detail::describeValue(uuid, value)));
  }
  // Sent with the lock released: slotsMutex_ is not recursive, so an observer that asks for a slot
  // or removes its watcher would otherwise block itself. The local pointer keeps the task alive if
  // it is removed meanwhile, and both branches above have set forWatcher.
  if (watcher) watcher->receivedata().watchSignal().sendNext(*forWatcher);
}
