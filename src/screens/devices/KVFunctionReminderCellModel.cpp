/*
 * Builds the reminder hub's rows on first request and then hands out the same shared rows, so a
 * change of their enabled flag reaches everyone holding them. The call delay is formatted into the
 * text at build time; a new delay appears only after the rows are set to none and requested again.
 */
#include "screens/devices/KVFunctionReminderCellModel.h"

#include "base/Format.h"
#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "screens/devices/KVFunctionReminderHelper.h"

namespace {

base::SharedInstance<KVFunctionReminderCellModelFactory>& slot() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static auto* instance = new base::SharedInstance<KVFunctionReminderCellModelFactory>();
  return *instance;
}

}  // namespace

std::shared_ptr<KVFunctionReminderCellModelFactory> KVFunctionReminderCellModelFactory::sharedInstance() {
  return slot().get();
}

const KVFunctionReminderCellModelFactory::Sections& KVFunctionReminderCellModelFactory::functionReminderCellModels() {
  // The returned reference points into sections_, so replacing or clearing the sections
  // invalidates it.
  if (sections_) return *sections_;
  const int64_t delay = KVFunctionReminderHelper::shownCallDelay();
  auto call = std::make_shared<KVFunctionReminderCellModel>();
  call->iconName = "remind_callreminder_icon_n";
  call->disableIconName = "remind_callreminder_icon_dis";
  call->itemName = base::localized("functionRemind_callReminder");
  call->itemDetailName =
      base::stringWithFormat(base::localized("functionRemind_callReminderText"), static_cast<long>(delay));
  call->itemType = KVFunctionReminderCellModel::kItemTypeCallReminder;
  auto alarms = std::make_shared<KVFunctionReminderCellModel>();
  alarms->iconName = "remind_clock_icon_n";
  alarms->disableIconName = "remind_clock_icon_dis";
  alarms->itemName = base::localized("functionRemind_clock");
  alarms->itemDetailName = base::localized("functionRemind_clockText");
  alarms->itemType = KVFunctionReminderCellModel::kItemTypeAlarm;
  // Both rows start disabled, the struct's default, until setFunctionReminderCellModelsEnabled()
  // says otherwise.
  sections_ = Sections{{call, alarms}};
  return *sections_;
}

void KVFunctionReminderCellModelFactory::setFunctionReminderCellModelsEnabled(bool enabled) {
  const Sections& sections = functionReminderCellModels();
  // A caller may have set an empty list, and front() on that is undefined.
  if (sections.empty()) return;
  for (const Row& row : sections.front()) row->enabled = enabled;
}
