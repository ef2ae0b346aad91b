/*
 * Sets alarms and a call reminder by tapping through the app's own screens, then compares the
 * stored settings with what the simulated band holds. Screen work goes to the main queue in short
 * blocks, while the calling thread sleeps between polls, so the steps belong on another queue. The
 * alarm step adds, switches off and deletes one slot in that order, since each part needs the row
 * the one before it left. It then fills the stored list for a refusal test and puts it back.
 */
#include "DemoSteps.h"
#include "DemoWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "blesim/SimulatedBand.h"
#include "ble/profile/AlarmClockItem.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/devices/KVALarmClockTipsViewController.h"
#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "screens/devices/KVAlarmClockDetailViewController.h"
#include "screens/devices/KVAlarmClockSelectViewController.h"
#include "screens/devices/KVAlarmClockViewController.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/devices/KVPhoneReminderViewController.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/ZRProgressHUD.h"

namespace demo {
namespace {

// Bounds a single wait, not a whole step: adding an alarm passes through several waits, and each
// starts again from zero.
constexpr double kReminderLimitSeconds = 30;
constexpr double kReminderPollSeconds = 0.1;
// Nothing hands this index to the add screen. The waits and read-backs rely on the new alarm
// landing in slot 2.
constexpr uint8_t kNewSlot = 2;

// Runs `work` on the main queue and waits for it.
void onMain(const std::function<void()>& work) { platform::mainQueue().sync(work); }

// Polls `done` on the main queue until it holds or the limit passed.
bool waitOnMain(const std::function<bool()>& done) {
  // The condition is tested before the first sleep, so one that already holds costs no delay. Only
  // the sleeps are counted, about 300 of 0.1 s, so slow main queue work makes the real wait longer
  // than 30 s.
  for (double waited = 0; waited < kReminderLimitSeconds; waited += kReminderPollSeconds) {
    bool held = false;
    onMain([&] { held = done(); });
    if (held) return true;
    platform::Clock::current().sleepFor(kReminderPollSeconds);
  }
  return false;
}

// The slot as the band holds it: "07:00 on, days 31", or "empty".
std::string bandSlot(const blesim::SimulatedBand& band, uint8_t index) {
  const auto alarms = band.alarms();
  const auto found = alarms.find(index);
  // Byte 10 is the highest one read below, so a shorter record is told as empty instead of being
  // read past its end.
  if (found == alarms.end() || found->second.size() < 11) return "empty";
  const base::Bytes& c = found->second;
  // Bytes 6 and 7 give the time, byte 2 the switch and byte 10 the day bits. With 7, 0, 1 and 31
  // the text is "07:00 on, days 31", where 31 = 1 + 2 + 4 + 8 + 16 stands for Monday to Friday.
  // setBandAlarms compares this wording literally, so both have to change together.
  return base::stringWithFormat("%02d:%02d %@, days %d", int(c[6]), int(c[7]), std::string(c[2] ? "on" : "off"),
                                int(c[10]));
}

// The alert on screen, if any (main queue).
std::shared_ptr<KVAlertView> shownAlert() {
  // An alert is looked for as the root view of a window of its own, not on the navigation stack.
  // Windows without a root controller and alerts no longer visible are passed over.
  for (const auto& window : platform::ui::Window::windows()) {
    auto root = window->rootViewController();
    auto alert = root ? std::dynamic_pointer_cast<KVAlertView>(root->view()) : nullptr;
    if (alert && alert->isVisible()) return alert;
  }
  return nullptr;
}

// Main queue only, like the other screen helpers. The alarm waits pair it with a check of the
// outcome, so that the next tap comes after the progress view has gone.
bool hudShown() {
  auto hud = ZRProgressHUD::sharedView();
  return hud && hud->superview();
}

// The row of the slot, or none (main queue).
std::shared_ptr<KVAlarmClockCell> cellOfSlot(KVAlarmClockViewController& list, uint8_t index) {
  // A row's position need not equal its slot number, so the row is found by bandIndex. The rows
  // are those of the first section, matching section 0 in the index path below.
  const auto& rows = KVAlarmClockCellModelFactory::sharedInstance()->alarmClockCellModels().front();
  for (size_t k = 0; k < rows.size(); ++k) {
    if (rows[k]->bandIndex != index) continue;
    // Laying out first gives a row that was just added or changed its cell before the table is
    // asked for it.
    list.tableView->layoutIfNeeded();
    return std::dynamic_pointer_cast<KVAlarmClockCell>(list.tableView->cellForRowAtIndexPath({0, k}));
  }
  return nullptr;
}

// The screen on top once the navigation has settled (main queue).
template <class Screen>
std::shared_ptr<Screen> settledTop(const StepWindow& screens) {
  // A null during a transition makes waitOnMain ask again, so no tap reaches a screen that is
  // still sliding in. A different screen on top also gives null, through the cast.
  if (screens.navigation->isTransitioning()) return nullptr;
  return std::dynamic_pointer_cast<Screen>(screens.navigation->topViewController());
}

// Adds a 07:00 alarm for Monday to Friday as a user would: the add screen,
// the day picker, the time, save; then closes the tips page of the first save.
bool addWeekdayAlarm(const std::shared_ptr<KVAlarmClockViewController>& list, StepWindow& screens) {
  // Each change of screen is followed by a wait for settledTop. That is why the blocks after the
  // waits use the screen they fetch without a null check.
  onMain([&] { list->buttonAddTapped(); });
  if (!waitOnMain([&] { return settledTop<KVAlarmClockDetailViewController>(screens) != nullptr; })) return false;
  onMain([&] {
    auto detail = settledTop<KVAlarmClockDetailViewController>(screens);
    detail->tableViewDidSelectRowAtIndexPath(*detail->tableView, {0, 0});
  });
  if (!waitOnMain([&] { return settledTop<KVAlarmClockSelectViewController>(screens) != nullptr; })) return false;
  onMain([&] {
    auto picker = settledTop<KVAlarmClockSelectViewController>(screens);
    const auto& days = picker->dataSource().front();
    for (size_t k = 0; k < days.size(); ++k) {
      // Types 2 to 6 are the five working days. The picker may list them in any order, as the type
      // decides and not the row.
      if (days[k]->itemType >= 2 && days[k]->itemType <= 6) {
        picker->tableView->selectRowAtIndexPath({0, k}, false, platform::ui::TableViewScrollPosition::none);
      }
    }
    picker->buttonBackTapped();
  });
  if (!waitOnMain([&] { return settledTop<KVAlarmClockDetailViewController>(screens) != nullptr; })) return false;
  onMain([&] {
    auto detail = settledTop<KVAlarmClockDetailViewController>(screens);
    // Today's components supply the date, and only hour and minute are replaced, so the picker
    // gets 07:00 of the current day.
    base::DateComponents seven = KVAlarmClockCellModelFactory::currentDateComponents();
    seven.hour = 7;
    seven.minute = 0;
    detail->datePicker->userPickDate(base::Calendar::dateFromComponents(seven).value().timeIntervalSince1970());
    detail->buttonSaveTapped();
  });
  // The model alone is not enough: the progress view must be gone and the navigation at rest
  // before the tips page is looked for.
  const bool written = waitOnMain([&] {
    return KVAlarmClockCellModelFactory::sharedInstance()->alarmClockCellModelWithIndex(kNewSlot) != nullptr &&
           !hudShown() && !screens.navigation->isTransitioning();
  });
  // The tips page may be absent, which is no failure: the cast then gives null and the last wait
  // ends at its first poll.
  onMain([&] {
    auto presented = screens.navigation->presentedViewController();
    if (auto tips = std::dynamic_pointer_cast<KVALarmClockTipsViewController>(presented)) tips->confimButtonTapped();
  });
  return written && waitOnMain([&] { return screens.navigation->presentedViewController() == nullptr; });
}

}  // namespace

// Returns true only if the slot read back as expected after each change and the eleventh alarm was
// refused. The refusal test comes last because it replaces the stored list that the earlier parts
// work on.
bool setBandAlarms(Stage& stage) {
  std::shared_ptr<KVAlarmClockViewController> list;
  StepWindow screens;
  onMain([&] {
    list = std::make_shared<KVAlarmClockViewController>();
    screens.open(list);
  });
  // The common way out, for success and failure alike: it closes the window and drops the list on
  // the main queue, then logs and tells the result. It returns ok unchanged, so callers can return
  // it directly.
  auto finish = [&](bool ok, const std::string& told) {
    onMain([&] {
      screens.close();
      list.reset();
    });
    KVLogger::log("[Demo] " + told);
    stage.story.say(told);
    return ok;
  };
  if (!waitOnMain([&] { return list->isConnected(); })) return finish(false, "Alarms: the band did not connect");

  // Added, read back from the band.
  if (!addWeekdayAlarm(list, screens)) return finish(false, "Alarms: the new alarm was not written");
  const std::string added = bandSlot(*stage.band, kNewSlot);
  // Switched off with its row's switch.
  bool switched = false;
  onMain([&] {
    auto cell = cellOfSlot(*list, kNewSlot);
    if (!cell) return;
    // The handler is called by hand once the state is set, standing for the user's flick of the
    // switch.
    cell->switchAlarmClock->setOn(false);
    cell->switchAlarmClockValueChanged(cell->switchAlarmClock.get());
    switched = true;
  });
  // The search text follows bandSlot's format, so an "empty" slot does not pass for a switched-off
  // one.
  if (!switched ||
      !waitOnMain([&] { return bandSlot(*stage.band, kNewSlot).find(" off,") != std::string::npos && !hudShown(); })) {
    return finish(false, "Alarms: the switch was not written");
  }
  const std::string off = bandSlot(*stage.band, kNewSlot);
  // Deleted in editing mode, confirmed.
  bool asked = false;
  onMain([&] {
    list->buttonEditTapped();
    auto cell = cellOfSlot(*list, kNewSlot);
    if (!cell) return;
    cell->buttonDeleteTapped(cell->buttonDelete.get());
    if (auto alert = shownAlert()) {
      alert->buttonFirstOtherTapped();
      asked = true;
    }
  });
  // The band's bytes of a switched-off slot do not change: the row's going tells the outcome.
  if (!asked || !waitOnMain([] {
        return KVAlarmClockCellModelFactory::sharedInstance()->alarmClockCellModelWithIndex(kNewSlot) == nullptr &&
               !hudShown();
      })) {
    return finish(false, "Alarms: the delete was not written");
  }
  const std::string deleted = bandSlot(*stage.band, kNewSlot);
  bool hidden = false;
  // A deleted alarm stays in the store as an item that is not visible. If no item carries the
  // index, hidden stays false and the step fails.
  for (const AlarmClockItem& item : KVBandInfo::defaultBandInfo()->allBandAlarmClock()) {
    if (item.index() == kNewSlot) hidden = !item.visible();
  }
  const std::string alarms =
      base::stringWithFormat("Alarms: a weekday alarm added in slot %d (band: %@), switched off (%@), deleted (%@%@)",
                             int(kNewSlot), added, off, deleted, std::string(hidden ? ", hidden" : ""));
  KVLogger::log("[Demo] " + alarms);

  // Ten alarms, as the settings download can leave them: an eleventh is refused.
  auto store = KVBandInfo::defaultBandInfo();
  // Kept as an optional, so that having no stored list is restored as such and not as an empty
  // list.
  const std::optional<std::vector<AlarmClockItem>> kept = store->alarms();
  std::vector<AlarmClockItem> ten = store->allBandAlarmClock();
  const base::DateComponents today = KVAlarmClockCellModelFactory::currentDateComponents();
  for (AlarmClockItem& item : ten) {
    if (item.visible()) continue;
    item.setVisible(true);
    item.setYear(today.year);
    // The item counts months from 0, the components from 1: December goes in as 11.
    item.setMonth(static_cast<uint8_t>(today.month - 1));
    item.setDay(static_cast<uint8_t>(today.day));
    item.setHour(6);
    // The slot number serves as the minute, giving the filled alarms different times: slot 4 rings
    // at 06:04. The day value 127 sets seven bits, one for each day.
    item.setMin(item.index());
    item.setDow(127);
  }
  std::string refused;
  // Filling, refusal and restoring share one block, so no other main queue work runs while the ten
  // alarms are stored.
  onMain([&] {
    store->setAlarms(ten);
    KVAlarmClockCellModelFactory::sharedInstance()->clear();
    KVAlarmClockCellModelFactory::sharedInstance()->setDelegate(list);
    list->tableView->reloadData();
    list->buttonAddTapped();
    if (auto alert = shownAlert()) {
      refused = alert->message();
      alert->buttonCancelTapped();
    }
    store->setAlarms(kept);
    KVAlarmClockCellModelFactory::sharedInstance()->clear();
  });
  const bool ok =
      added == "07:00 on, days 31" && off == "07:00 off, days 31" && deleted == off && hidden && !refused.empty();
  KVLogger::log(
      base::stringWithFormat("[Demo]   with ten alarms an eleventh is refused: \"%@\"; the band's slot %d "
                             "stays %@",
                             refused, int(kNewSlot), bandSlot(*stage.band, kNewSlot)));
  // One line: each step as the band's slot read back.
  return finish(ok,
                base::stringWithFormat("Alarms, slot %d read back: added (%@), off (%@), deleted%@; ten alarms %@ an "
                                       "eleventh",
                                       int(kNewSlot), added, off,
                                       std::string(deleted == off && hidden ? " and hidden" : " (" + deleted + ")"),
                                       std::string(refused.empty() ? "do not refuse" : "refuse")));
}

// Picks a delay on the reminder screen and polls the band until its value shows it. Success needs
// three things to agree: the stored text, the value read from the band and a rewrite check that
// finds nothing to do.
bool setCallReminder(Stage& stage) {
  std::shared_ptr<KVPhoneReminderViewController> screen;
  StepWindow screens;
  onMain([&] {
    screen = std::make_shared<KVPhoneReminderViewController>();
    screens.open(screen);
    screen->openPickerView();
    // 3, 5, 10, ... seconds: the third row.
    screen->pickerView->userSelectRowInComponent(2, 0);
    screen->confirmChangedTaget();
  });
  // The write, the band's answer (25) and the read back are the band queue's.
  std::string read;
  // Starts as true, the failing answer, so only a real check can clear it.
  bool rewrite = true;
  for (double waited = 0; waited < kReminderLimitSeconds && read != "010a"; waited += kReminderPollSeconds) {
    platform::Clock::current().sleepFor(kReminderPollSeconds);
    // Both answers are taken in one block on the band queue, so they describe the same moment. The
    // loop ends on "010a", whose last byte 0a is the 10 seconds chosen.
    BandLogicBase::bandQueue()->sync([&] {
      read = BandLogic::shareInstance()->setupLogic()->readPhoneCallNotifyValue();
      rewrite = KVFunctionReminderHelper::isPhoneCallSettingNeedReWrite();
    });
  }
  onMain([&] {
    screens.close();
    screen.reset();
  });
  const std::string stored = KVBandInfo::defaultBandInfo()->getPhoneCallNotify();
  const std::string told = base::stringWithFormat(
      "Call reminder: a 10 s delay stored as \"%@\", FF0F reads %@; the rewrite check after a bind answers %@", stored,
      read, std::string(rewrite ? "yes" : "no"));
  KVLogger::log("[Demo] " + told);
  stage.story.say(told);
  return stored == "10" && read == "010a" && !rewrite;
}

}  // namespace demo
