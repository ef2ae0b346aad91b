#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One row of the reminder hub.
struct KVFunctionReminderCellModel {
  enum ItemType : int64_t { kItemTypeAlarm = 0, kItemTypeCallReminder = 2 };
  enum AccessoryType : int64_t { kAccessoryArrow = 0, kAccessorySwitch = 1 };

  std::string iconName;
  std::string disableIconName;  // kept, not drawn
  std::string itemName;
  std::string itemDetailName;
  bool enabled = false;
  int64_t itemType = kItemTypeAlarm;
  int64_t accessoryType = kAccessoryArrow;
};

// The hub's rows: one section of the call reminder (its detail the stored
// delay, 3 s when off or unset) and the alarms, both with the arrow. Built on
// first request and kept until set to none. Main thread only.
class KVFunctionReminderCellModelFactory {
 public:
  using Row = std::shared_ptr<KVFunctionReminderCellModel>;
  using Sections = std::vector<std::vector<Row>>;

  static std::shared_ptr<KVFunctionReminderCellModelFactory> sharedInstance();

  const Sections& functionReminderCellModels();
  void setFunctionReminderCellModels(std::optional<Sections> sections) { sections_ = std::move(sections); }
  bool hasFunctionReminderCellModels() const { return sections_.has_value(); }
  // Sets `enabled` on every row of the first section.
  void setFunctionReminderCellModelsEnabled(bool enabled);

 private:
  std::optional<Sections> sections_;
};
