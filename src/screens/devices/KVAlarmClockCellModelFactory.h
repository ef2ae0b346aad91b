#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/Calendar.h"
#include "ble/profile/AlarmClockItem.h"
#include "platform/graphics/AttributedString.h"
#include "screens/devices/KVAlarmClockCellModel.h"

// What a write to an alarm slot was for.
enum KVAlarmClockOperationType : int64_t {
  KVAlarmClockOperationTypeAdd = 0,
  KVAlarmClockOperationTypeSwitch = 1,
  KVAlarmClockOperationTypeSave = 2,
  KVAlarmClockOperationTypeDeleteFromEdit = 3,
  KVAlarmClockOperationTypeDeleteFromList = 4,
};

// Told on the main thread of each write's outcome (YES: the band took it).
class KVAlarmClockCellModelFactoryDelegate {
 public:
  virtual ~KVAlarmClockCellModelFactoryDelegate() = default;
  virtual void alarmClockItemOperationDidSync(const AlarmClockItem& item, int64_t operation, bool success) = 0;
};

// The alarm list's model: the rows of the visible slots of the band store,
// sorted by time of day, and the writer that turns a change of a row into a
// write of one slot on "queue.band", storing the slot and updating the rows
// once the band took it. Every outcome comes back on the main thread 0.382 s
// after the job ends, to the one delegate (held weakly). The rows are built
// on the first read and kept until clear (sign-out). Main thread only.
class KVAlarmClockCellModelFactory {
 public:
  using Row = std::shared_ptr<KVAlarmClockCellModel>;
  using Section = std::vector<Row>;
  using Attributes = platform::graphics::TextAttributes;
  static constexpr double kReportDelay = 0.382;

  static std::shared_ptr<KVAlarmClockCellModelFactory> sharedInstance();

  // One section; built on first read (usage event "ReminderAlarmPage").
  const std::vector<Section>& alarmClockCellModels();
  // Replaces the sections (the lists are copied, the rows shared).
  void setAlarmClockCellModels(const std::vector<Section>& sections);
  // One row per visible slot that names a date, in list order; a slot that
  // gives no row is written to the console and stays stored.
  Section alarmClockCellModelsFromBandInfo();
  // Ascending by hour, then minute (dates and seconds play no part); stable.
  static Section sortedAlarmClockCellModels(const Section& rows);
  Row alarmClockCellModelWithIndex(uint8_t index);
  // A copy of the first stored slot with that index.
  std::optional<AlarmClockItem> alarmClockItemWithIndex(uint8_t index);
  // The first free slot (a position past the list's end, or a hidden slot's
  // index); none when every slot is visible.
  std::optional<uint8_t> usableIndex();
  void setAlarmClockCellModelsConnected(bool connected);

  // The four changes; each writes one slot (syncAlarmClockItemOfAlarmClockCellModelOperation).
  void addAlarmClockCellModel(const Row& row);
  void switchAlarmClockCellModelEnabled(const Row& row, bool enabled);
  void saveAlarmClockCellModel(const Row& row);
  void deleteAlarmClockCellModelOperation(const Row& row, int64_t operation);
  void syncAlarmClockItemOfAlarmClockCellModelOperation(const AlarmClockItem& item, const Row& row, int64_t operation);

  // 08:00 workdays and 09:00 weekend today, visible and off, slots 0 and 1.
  std::vector<AlarmClockItem> defaultAlarmClockCellModels();
  // Now in the current calendar, seconds 0.
  static base::DateComponents currentDateComponents();
  // The slot's fields with the month made 1-based.
  static base::DateComponents dateComponentsWithAlarmClockItem(const AlarmClockItem& item);

  const std::vector<int64_t>& everydayCycleArray();
  const std::vector<int64_t>& workdayCycleArray();
  const std::vector<int64_t>& weekendCycleArray();
  Attributes numberAttributesDictionaryWithEnabled(bool enabled);
  Attributes unitAttributesDictionaryWithEnabled(bool enabled);

  void setDelegate(std::weak_ptr<KVAlarmClockCellModelFactoryDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<KVAlarmClockCellModelFactoryDelegate> delegate() const { return delegate_.lock(); }

  // Forgets the rows, the day lists, the attribute sets and the delegate.
  void clear();

 private:
  // The write's outcome on the main thread.
  void finishSync(const AlarmClockItem& item, const Row& row, int64_t operation, bool success);
  void report(const AlarmClockItem& item, int64_t operation, bool success);

  std::optional<std::vector<Section>> sections_;
  std::optional<std::vector<int64_t>> everyday_, workday_, weekend_;
  std::optional<Attributes> number_, unit_, disabledNumber_, disabledUnit_;
  std::weak_ptr<KVAlarmClockCellModelFactoryDelegate> delegate_;
};
