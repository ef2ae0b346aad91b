/*
 * Keeps the alarm rows in memory beside the stored slots and carries each change of a row to the
 * band. A change edits the row, prepares a copy of its slot and hands both to the sync method,
 * which writes on the band queue and comes back to the main queue. finishSync then updates the
 * store, next the rows and last the delegate, so the delegate finds both up to date. Rows and
 * slots are matched by index alone.
 */
#include "screens/devices/KVAlarmClockCellModelFactory.h"

#include <algorithm>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "ble/core/BLEQueueManager.h"
#include "foundation/NSDateKVLib.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Clock.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace {

constexpr const char* kBandQueue = "queue.band";

base::SharedInstance<KVAlarmClockCellModelFactory>& slot() {
  // Allocated once and never deleted, so the holder can still be used while other static objects
  // are being destroyed at exit.
  static auto* instance = new base::SharedInstance<KVAlarmClockCellModelFactory>();
  return *instance;
}

KVAlarmClockCellModelFactory::Attributes attributes(double size, const platform::graphics::Color& color) {
  KVAlarmClockCellModelFactory::Attributes a;
  a.font = KVAppFonts::systemFontOfSize(size);
  a.foregroundColor = color;
  return a;
}

// Hour and minute of a row's time, the sort key.
int minuteOfDay(const KVAlarmClockCellModel& row) {
  const base::DateComponents c = base::Calendar::components(row.time);
  // 07:30 gives 7 * 60 + 30 = 450, whatever the date.
  return c.hour * 60 + c.minute;
}

}  // namespace

std::shared_ptr<KVAlarmClockCellModelFactory> KVAlarmClockCellModelFactory::sharedInstance() { return slot().get(); }

const std::vector<KVAlarmClockCellModelFactory::Section>& KVAlarmClockCellModelFactory::alarmClockCellModels() {
  // Later reads stop here, so the page event is counted once per build of the rows, not once per
  // visit. The returned reference points into sections_ and is good only until the sections are
  // replaced or cleared.
  if (sections_) return *sections_;
  const Section rows = sortedAlarmClockCellModels(alarmClockCellModelsFromBandInfo());
  ZRStat::logCountEventIDAttributes("ReminderAlarmPage",
                                    {{"Count", base::stringWithFormat("%ld", static_cast<long>(rows.size()))}});
  // With no alarms there is still one section, an empty one; the callers of front() depend on it.
  sections_ = std::vector<Section>{std::move(rows)};
  return *sections_;
}

// Pass at least one section, even an empty one, because other methods take front() without a
// check.
void KVAlarmClockCellModelFactory::setAlarmClockCellModels(const std::vector<Section>& sections) {
  sections_ = sections;
}

KVAlarmClockCellModelFactory::Section KVAlarmClockCellModelFactory::alarmClockCellModelsFromBandInfo() {
  Section rows;
  for (const AlarmClockItem& item : KVBandInfo::defaultBandInfo()->allBandAlarmClock()) {
    // A hidden slot is one that was deleted or is free for use.
    if (!item.visible()) continue;
    auto row = KVAlarmClockCellModel::initWithAlarmClockItem(item);
    if (!row.ok()) {
      // The slot stays stored as it is; only the list leaves it out.
      platform::Console::write("alarm list: " + row.error().message);
      continue;
    }
    rows.push_back(std::make_shared<KVAlarmClockCellModel>(std::move(*row)));
  }
  return rows;
}

KVAlarmClockCellModelFactory::Section KVAlarmClockCellModelFactory::sortedAlarmClockCellModels(const Section& rows) {
  // Only the pointers are copied, so the sorted list shares its row objects with the one passed
  // in.
  Section sorted = rows;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Row& a, const Row& b) { return minuteOfDay(*a) < minuteOfDay(*b); });
  return sorted;
}

// Gives null when no listed row has the index, and builds the rows if this is the first read.
KVAlarmClockCellModelFactory::Row KVAlarmClockCellModelFactory::alarmClockCellModelWithIndex(uint8_t index) {
  for (const Row& row : alarmClockCellModels().front()) {
    if (row->bandIndex == index) return row;
  }
  return nullptr;
}

std::optional<AlarmClockItem> KVAlarmClockCellModelFactory::alarmClockItemWithIndex(uint8_t index) {
  // The result is a copy, so callers can change it freely; the store changes only once finishSync
  // puts a slot back.
  for (const AlarmClockItem& item : KVBandInfo::defaultBandInfo()->allBandAlarmClock()) {
    if (item.index() == index) return item;
  }
  return std::nullopt;
}

std::optional<uint8_t> KVAlarmClockCellModelFactory::usableIndex() {
  const std::vector<AlarmClockItem> stored = KVBandInfo::defaultBandInfo()->allBandAlarmClock();
  std::optional<uint8_t> found;
  // The first match ends the search. With three stored slots of which the second is hidden, the
  // answer is that slot's own index; with all three visible it is position 3, provided there are
  // more than three places.
  for (size_t position = 0; position < KVBandInfo::kAlarmSlots && !found; ++position) {
    if (position >= stored.size()) {
      found = static_cast<uint8_t>(position);
    } else if (!stored[position].visible()) {
      found = stored[position].index();
    }
  }
  // Every slot in use: naming one of them would overwrite that alarm.
  platform::Console::write(base::stringWithFormat("usableIndex:%d", found ? int(*found) : -1));
  return found;
}

// Changes the rows only; a cell shows the new state when it is next configured or told.
void KVAlarmClockCellModelFactory::setAlarmClockCellModelsConnected(bool connected) {
  for (const Row& row : alarmClockCellModels().front()) row->conneted = connected;
}

// The row passed in is switched on and its date moved before the outcome is known. Once written,
// this same object joins the list, so the caller goes on sharing it.
void KVAlarmClockCellModelFactory::addAlarmClockCellModel(const Row& row) {
  const std::optional<uint8_t> index = usableIndex();
  row->enabled = true;
  row->time = NSDateKVLib::updateDateToTodayOrTomorrow(row->time);
  AlarmClockItem item;
  item.fillWithAlarmClockCellModel(row->enabled, row->time, row->cycleArray);
  item.setVisible(true);
  if (!index) {
    // No free slot: nothing is written; the list hears NO as for a refused write.
    item.setIndex(static_cast<uint8_t>(KVBandInfo::kAlarmSlots));
    std::weak_ptr<KVAlarmClockCellModelFactory> weak = sharedInstance();
    // Answers after the same delay as a real write, so the delegate is not called from inside this
    // method.
    platform::mainQueue().after(kReportDelay, [weak, item] {
      if (auto self = weak.lock()) self->report(item, KVAlarmClockOperationTypeAdd, false);
    });
    return;
  }
  row->bandIndex = *index;
  // Starting from the stored slot keeps whatever fields the calls below do not set; a blank one
  // serves if none is stored.
  AlarmClockItem copy = alarmClockItemWithIndex(*index).value_or(AlarmClockItem{});
  copy.setIndex(*index);
  copy.setVisible(true);
  copy.fillWithAlarmClockCellModel(row->enabled, row->time, row->cycleArray);
  syncAlarmClockItemOfAlarmClockCellModelOperation(copy, row, KVAlarmClockOperationTypeAdd);
}

// Unlike add and save, this leaves the repeat days of the slot as stored. Switching off changes
// just the enable field; switching on renews the date and time too.
void KVAlarmClockCellModelFactory::switchAlarmClockCellModelEnabled(const Row& row, bool enabled) {
  row->enabled = enabled;
  AlarmClockItem copy = alarmClockItemWithIndex(row->bandIndex).value_or(AlarmClockItem{});
  copy.setIndex(row->bandIndex);
  if (enabled) {
    row->time = NSDateKVLib::updateDateToTodayOrTomorrow(row->time);
    // The moved date goes into the slot too: a one-off alarm whose date has
    // passed would otherwise never ring and be switched off again by the store.
    AlarmClockItem moved;
    // A scratch slot turns the time into the slot's own fields, with its month counted from 0.
    // Only date and time are taken from it, so its repeat days don't reach the copy.
    moved.fillWithAlarmClockCellModel(true, row->time, row->cycleArray);
    copy.setYear(moved.year());
    copy.setMonth(moved.month());
    copy.setDay(moved.day());
    copy.setHour(moved.hour());
    copy.setMin(moved.min());
    copy.setSec(moved.sec());
  }
  copy.setEnable(row->enabled ? 1 : 0);
  syncAlarmClockItemOfAlarmClockCellModelOperation(copy, row, KVAlarmClockOperationTypeSwitch);
}

// Saving switches the alarm on even if it was off before. The row may be an edited copy;
// finishSync carries its contents over to the listed one.
void KVAlarmClockCellModelFactory::saveAlarmClockCellModel(const Row& row) {
  row->enabled = true;
  row->time = NSDateKVLib::updateDateToTodayOrTomorrow(row->time);
  AlarmClockItem copy = alarmClockItemWithIndex(row->bandIndex).value_or(AlarmClockItem{});
  copy.setIndex(row->bandIndex);
  copy.fillWithAlarmClockCellModel(row->enabled, row->time, row->cycleArray);
  syncAlarmClockItemOfAlarmClockCellModelOperation(copy, row, KVAlarmClockOperationTypeSave);
}

// The slot is hidden and disabled rather than removed, which makes its index available to
// usableIndex again. The operation value tells the delegate where the deletion came from; the rows
// are treated alike for both delete values.
void KVAlarmClockCellModelFactory::deleteAlarmClockCellModelOperation(const Row& row, int64_t operation) {
  AlarmClockItem copy = alarmClockItemWithIndex(row->bandIndex).value_or(AlarmClockItem{});
  copy.setIndex(row->bandIndex);
  copy.setVisible(false);
  copy.setEnable(0);
  syncAlarmClockItemOfAlarmClockCellModelOperation(copy, row, operation);
}

// The slot travels by value, so the band queue works on its own copy. The row pointer only passes
// through that queue and is not read until finishSync runs on the main queue.
void KVAlarmClockCellModelFactory::syncAlarmClockItemOfAlarmClockCellModelOperation(const AlarmClockItem& item,
                                                                                    const Row& row, int64_t operation) {
  // Held strongly, so the factory lives until the outcome has been dealt with, even if the shared
  // instance is let go meanwhile.
  std::shared_ptr<KVAlarmClockCellModelFactory> self = sharedInstance();
  BLEQueueManager::getQueueWithName(kBandQueue)->async([self, item, row, operation] {
    auto logic = BandLogic::shareInstance();
    // Checked in the job itself, as the band may drop out while the job waits. This path goes
    // straight to report: nothing is stored and no save event is counted.
    if (!logic->isConnectedBand()) {
      platform::mainQueue().after(kReportDelay, [self, item, operation] { self->report(item, operation, false); });
      return;
    }
    const bool written = logic->setupLogic()->writeAlarmInfo(item);
    // A confirmed write is stored even when the list has gone: the band holds it.
    platform::mainQueue().after(
        kReportDelay, [self, item, row, operation, written] { self->finishSync(item, row, operation, written); });
  });
}

void KVAlarmClockCellModelFactory::finishSync(const AlarmClockItem& item, const Row& row, int64_t operation,
                                              bool success) {
  ZRStat::logCountEventIDAttributes("ReminderAlarmSave", {{"Result", success ? "1" : "0"}});
  if (success) {
    // The rows as they were before this slot is stored (built now if none were), so a row is added once.
    Section rows = alarmClockCellModels().front();
    auto store = KVBandInfo::defaultBandInfo();
    std::vector<AlarmClockItem> stored = store->allBandAlarmClock();
    auto slotOf =
        std::find_if(stored.begin(), stored.end(), [&](const AlarmClockItem& s) { return s.index() == item.index(); });
    if (slotOf != stored.end()) {
      slotOf->fillWithAlarmClockItem(item);
      store->setAlarms(stored);
    } else {
      platform::Console::write(base::stringWithFormat("alarm list: no stored slot %d", int(item.index())));
    }
    store->updatebandAlarmClock();
    store->saveToFile();

    switch (operation) {
      case KVAlarmClockOperationTypeSwitch:
      case KVAlarmClockOperationTypeSave:
        for (const Row& listed : rows) {
          if (listed->bandIndex == item.index()) {
            // Copying into the listed object keeps its identity, so cells that hold the pointer
            // see the new values. When the switch acted on the listed row itself, this is a
            // harmless self-assignment.
            listed->fillWithAlarmClockCellModel(*row);
            break;
          }
        }
        // The time of day may have changed, and with it the row's place.
        rows = sortedAlarmClockCellModels(rows);
        break;
      case KVAlarmClockOperationTypeDeleteFromEdit:
      case KVAlarmClockOperationTypeDeleteFromList:
        std::erase_if(rows, [&](const Row& listed) { return listed->bandIndex == item.index(); });
        break;
      case KVAlarmClockOperationTypeAdd:
        rows.push_back(row);
        rows = sortedAlarmClockCellModels(rows);
        break;
      // An unknown operation still has its slot stored, but the rows stay as they are.
      default:
        break;
    }
    setAlarmClockCellModels({rows});
  }
  // Comes last and also runs for a refused write, which has left the store and the list's order
  // alone.
  report(item, operation, success);
}

void KVAlarmClockCellModelFactory::report(const AlarmClockItem& item, int64_t operation, bool success) {
  if (auto delegate = delegate_.lock()) delegate->alarmClockItemOperationDidSync(item, operation, success);
}

// The rows made here serve only to fill the slots. They are off because initWithTimeCycleArray
// leaves enabled false.
std::vector<AlarmClockItem> KVAlarmClockCellModelFactory::defaultAlarmClockCellModels() {
  auto at = [](int hour) {
    base::DateComponents c = currentDateComponents();
    c.hour = hour;
    c.minute = 0;
    // If the calendar has no such time today, the start of today is used instead.
    return base::Calendar::dateFromComponents(c).valueOr(base::Calendar::startOfDay(platform::Clock::current().now()));
  };
  const KVAlarmClockCellModel workdays = KVAlarmClockCellModel::initWithTimeCycleArray(at(8), workdayCycleArray());
  const KVAlarmClockCellModel weekend = KVAlarmClockCellModel::initWithTimeCycleArray(at(9), weekendCycleArray());
  std::vector<AlarmClockItem> slots;
  for (const KVAlarmClockCellModel* row : {&workdays, &weekend}) {
    AlarmClockItem item;
    item.setVisible(true);
    // The count so far is the index, so the workday alarm gets 0 and the weekend alarm 1.
    item.setIndex(static_cast<uint8_t>(slots.size()));
    item.fillWithAlarmClockCellModel(row->enabled, row->time, row->cycleArray);
    slots.push_back(item);
  }
  return slots;
}

base::DateComponents KVAlarmClockCellModelFactory::currentDateComponents() {
  base::DateComponents c = base::Calendar::components(platform::Clock::current().now());
  c.second = 0;
  c.millisecond = 0;
  c.weekday = 0;
  return c;
}

base::DateComponents KVAlarmClockCellModelFactory::dateComponentsWithAlarmClockItem(const AlarmClockItem& item) {
  base::DateComponents c;
  c.year = static_cast<int>(item.year());
  // The slot counts months from 0: 0 becomes 1 for January and 11 becomes 12. A stored 12 becomes
  // 13, which initWithAlarmClockItem then refuses as no date.
  c.month = item.month() + 1;
  c.day = item.day();
  c.hour = item.hour();
  c.minute = item.min();
  return c;
}

// Built on first use and kept until clear, after which a reference from an earlier call is no
// longer valid. The same goes for the two lists below.
const std::vector<int64_t>& KVAlarmClockCellModelFactory::everydayCycleArray() {
  if (!everyday_) everyday_ = std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7};
  return *everyday_;
}

const std::vector<int64_t>& KVAlarmClockCellModelFactory::workdayCycleArray() {
  if (!workday_) workday_ = std::vector<int64_t>{2, 3, 4, 5, 6};
  return *workday_;
}

const std::vector<int64_t>& KVAlarmClockCellModelFactory::weekendCycleArray() {
  // Ascending, so Sunday comes before Saturday. cycleArrayWithDow yields the same order, and
  // cycleString needs the two to match exactly.
  if (!weekend_) weekend_ = std::vector<int64_t>{1, 7};
  return *weekend_;
}

// Each of the four sets is made once and handed out as a copy. The size is the same enabled or
// disabled, 19 for numbers and 14 for units, so a change of connection alters the colour and not
// the text's width.
KVAlarmClockCellModelFactory::Attributes KVAlarmClockCellModelFactory::numberAttributesDictionaryWithEnabled(
    bool enabled) {
  if (enabled) {
    if (!number_) number_ = attributes(19, KVAppColor::kvDarkTextColor());
    return *number_;
  }
  if (!disabledNumber_) disabledNumber_ = attributes(19, KVAppColor::kvDisabledLightGrayTextColor());
  return *disabledNumber_;
}

KVAlarmClockCellModelFactory::Attributes KVAlarmClockCellModelFactory::unitAttributesDictionaryWithEnabled(
    bool enabled) {
  if (enabled) {
    if (!unit_) unit_ = attributes(14, KVAppColor::kvLightGrayTextColor());
    return *unit_;
  }
  if (!disabledUnit_) disabledUnit_ = attributes(14, KVAppColor::kvDisabledLightGrayTextColor());
  return *disabledUnit_;
}

// The next read builds the rows afresh from the band store, and a delegate has to be set again. A
// write still under way keeps the factory alive and finishes later, telling whichever delegate is
// set by then, if there is one.
void KVAlarmClockCellModelFactory::clear() {
  sections_.reset();
  everyday_.reset();
  workday_.reset();
  weekend_.reset();
  number_.reset();
  unit_.reset();
  disabledNumber_.reset();
  disabledUnit_.reset();
  delegate_.reset();
}
