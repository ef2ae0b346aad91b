/*
 * Builds gallery entries for the alarm, call reminder and older reminder list screens. Entries
 * that need certain data swap it into shared state in the build, in the order keep, replace, show,
 * and put the kept value back in the tear-down; the shared state is the band store's alarms and
 * call delay and the calendar's default locale. The kept value sits behind a shared pointer
 * because build and tear-down are separate closures. Entries that carry their data in the screen's
 * own model, or need none, have no tear-down.
 */
#include "screens/devices/gallery/ReminderScreensGallery.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "ble/profile/AlarmClockItem.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/devices/KVALarmClockTipsViewController.h"
#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "screens/devices/KVAlarmClockDetailViewController.h"
#include "screens/devices/KVAlarmClockSelectViewController.h"
#include "screens/devices/KVAlarmClockViewController.h"
#include "screens/devices/KVBandRemindViewController.h"
#include "screens/devices/KVFunctionCallReminderViewController.h"
#include "screens/devices/KVPhoneReminderViewController.h"
#include "screens/devices/KVReminderRecoverViewController.h"
#include "ui/Gallery.h"
#include "ui/Registrations.h"

namespace screens::devices::gallery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

// When an entry's own step runs: after the band connected and the bar slid away.
constexpr double kAfterConnecting = 3;
// Two seconds after the step at 3, so its effect has time to finish before the instant.
constexpr double kSettled = 5;

// Makes one alarm slot dated today. `dow` is a bit mask of repeat days: 31 sets bits 0 to 4, the
// five workdays, 21 is 1 + 4 + 16 and so three of them, and 0 means a one-off alarm.
AlarmClockItem slot(uint8_t index, bool visible, bool enabled, int hour, int minute, uint8_t dow) {
  const base::DateComponents today = KVAlarmClockCellModelFactory::currentDateComponents();
  AlarmClockItem item;
  item.setIndex(index);
  item.setVisible(visible);
  item.setEnable(enabled ? 1 : 0);
  item.setYear(today.year);
  // The slot counts months from 0 while the date components count from 1, so March goes in as 2.
  item.setMonth(static_cast<uint8_t>(today.month - 1));
  item.setDay(static_cast<uint8_t>(today.day));
  item.setHour(static_cast<uint8_t>(hour));
  item.setMin(static_cast<uint8_t>(minute));
  item.setDow(dow);
  return item;
}

// Ten slots: the given ones first, hidden ones after.
std::vector<AlarmClockItem> slots(std::vector<AlarmClockItem> given) {
  // Filling starts at the number of given slots, so each added index equals its position: three
  // given slots are followed by 3 to 9. A list already full gets nothing added.
  for (size_t k = given.size(); k < KVBandInfo::kAlarmSlots; ++k) {
    given.push_back(slot(static_cast<uint8_t>(k), false, false, 0, 0, 0));
  }
  return given;
}

// A one-off alarm tonight, the workdays on and three days off.
std::vector<AlarmClockItem> threeKinds() {
  return slots({slot(0, true, true, 23, 30, 0), slot(1, true, true, 7, 30, 31), slot(2, true, false, 9, 0, 21)});
}

// The alarm list on the given slots (none: the store's), built afresh; the
// tear-down puts the store's slots back and forgets the rows.
ui::GalleryEntry alarmListEntry(std::string name, std::string state, bool onDataWorld,
                                std::optional<std::vector<AlarmClockItem>> alarms,
                                std::function<void(KVAlarmClockViewController&)> later = nullptr) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "alarm-list";
  entry.state = std::move(state);
  entry.opensOnDataWorld = onDataWorld;
  entry.instants = {onDataWorld ? kSettled : 0.5};
  auto kept = std::make_shared<std::optional<std::vector<AlarmClockItem>>>();
  entry.build = [alarms, later, kept](const WindowPtr& window) -> std::shared_ptr<void> {
    auto store = KVBandInfo::defaultBandInfo();
    *kept = store->alarms();
    // Without given alarms the store keeps its own; that is different from a list of ten hidden
    // slots, which shows the page with no alarms.
    if (alarms) store->setAlarms(*alarms);
    // The row models sit in a shared instance, so those of an earlier entry have to go before this
    // screen asks for its own.
    KVAlarmClockCellModelFactory::sharedInstance()->clear();
    auto screen = std::make_shared<KVAlarmClockViewController>();
    auto navigation = ui::showInNavigation(window, screen);
    // The step waits 3 seconds, which fits the development world's instant at 5. An entry off that
    // world has its instant at 0.5, before such a step would run.
    if (later) {
      std::weak_ptr<KVAlarmClockViewController> weak = screen;
      platform::mainQueue().after(kAfterConnecting, [weak, later] {
        if (auto shown = weak.lock()) later(*shown);
      });
    }
    return navigation;
  };
  entry.tearDown = [kept] {
    // The slots go back first and the rows are cleared after, so rows built later come from the
    // restored slots.
    KVBandInfo::defaultBandInfo()->setAlarms(*kept);
    KVAlarmClockCellModelFactory::sharedInstance()->clear();
  };
  return entry;
}

// Opens the detail page on a model made for it alone, so nothing has to be put back. The model's
// time is today at the given hour and minute.
ui::GalleryEntry detailEntry(std::string name, std::string state, uint64_t viewType, int hour, int minute,
                             std::vector<int64_t> days) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "alarm-detail";
  entry.state = std::move(state);
  entry.build = [viewType, hour, minute, days](const WindowPtr& window) -> std::shared_ptr<void> {
    base::DateComponents c = KVAlarmClockCellModelFactory::currentDateComponents();
    c.hour = hour;
    c.minute = minute;
    auto screen = std::make_shared<KVAlarmClockDetailViewController>();
    // If the components give no valid date, the present time stands in, so the page still has a
    // model.
    screen->model = std::make_shared<KVAlarmClockCellModel>(KVAlarmClockCellModel::initWithTimeCycleArray(
        base::Calendar::dateFromComponents(c).valueOr(platform::Clock::current().now()), days));
    screen->model->enabled = true;
    // Model and view type are set before the page is shown, so both are there when its view loads.
    screen->viewType = viewType;
    return ui::showInNavigation(window, screen);
  };
  return entry;
}

// Shows the repeat-day picker under a given default locale, which decides the first day of the
// week: en_US starts with Sunday, en_GB with Monday.
ui::GalleryEntry dayPickerEntry(std::string name, std::string state, std::string locale) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "alarm-repeat-days";
  entry.state = std::move(state);
  auto previous = std::make_shared<std::string>();
  entry.build = [locale, previous](const WindowPtr& window) -> std::shared_ptr<void> {
    *previous = base::Calendar::defaultLocale();
    base::Calendar::setDefaultLocale(locale);
    auto picker = std::make_shared<KVAlarmClockSelectViewController>();
    // Days are numbered from 1 for Sunday to 7 for Saturday here, so this marks both ends of the
    // Sunday-first week.
    picker->model = std::make_shared<KVAlarmClockCellModel>(
        KVAlarmClockCellModel::initWithTimeCycleArray(platform::Clock::current().now(), {1, 7}));
    return ui::showInNavigation(window, picker);
  };
  entry.tearDown = [previous] { base::Calendar::setDefaultLocale(*previous); };
  return entry;
}

// The stored text is the delay in seconds, or -1 for off. It is kept and replaced before the
// screen is created.
ui::GalleryEntry phoneEntry(std::string name, std::string state, std::string stored, bool pickerOpen) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = "call-reminder";
  entry.state = std::move(state);
  auto kept = std::make_shared<std::string>();
  entry.build = [stored, pickerOpen, kept](const WindowPtr& window) -> std::shared_ptr<void> {
    auto store = KVBandInfo::defaultBandInfo();
    *kept = store->getPhoneCallNotify();
    store->updatePhoneCallNotify(stored);
    auto screen = std::make_shared<KVPhoneReminderViewController>();
    auto navigation = ui::showInNavigation(window, screen);
    if (pickerOpen) screen->openPickerView();
    return navigation;
  };
  entry.tearDown = [kept] { KVBandInfo::defaultBandInfo()->updatePhoneCallNotify(*kept); };
  return entry;
}

// A screen presented without animation over a plain one.
template <class Screen>
ui::GalleryEntry presentedEntry(std::string name, std::string screenName, std::string state) {
  ui::GalleryEntry entry;
  entry.name = std::move(name);
  entry.screen = std::move(screenName);
  entry.state = std::move(state);
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    auto root = platform::ui::ViewController::create();
    window->setRootViewController(root);
    // The root has to be in the window first, since a controller presents from one that is on
    // screen. `Screen` needs a constructor without arguments.
    root->presentViewController(std::make_shared<Screen>(), false);
    return root;
  };
  return entry;
}

}  // namespace

base::Status addReminderScreensGalleryEntries(ui::Gallery& gallery) {
  ui::Registrations added;
  added.keep(
      gallery.add(alarmListEntry("alarm-list-connected", "connected: once, workdays, other days", true, threeKinds())));
  added.keep(gallery.add(alarmListEntry("alarm-list-not-connected", "not connected", false, std::nullopt)));
  added.keep(gallery.add(alarmListEntry("alarm-list-editing", "editing", true, threeKinds(),
                                        [](KVAlarmClockViewController& list) { list.buttonEditTapped(); })));
  added.keep(gallery.add(alarmListEntry("alarm-list-empty", "no alarms", true, slots({}))));
  added.keep(
      gallery.add(detailEntry("alarm-add", "adding", KVAlarmClockDetailViewController::kViewTypeAdd, 16, 0, {})));
  // Days 2 to 6 are Monday to Friday, in the numbering from Sunday as 1; the slots' bit mask is
  // not used here.
  added.keep(gallery.add(detailEntry("alarm-edit", "editing, workdays", KVAlarmClockDetailViewController::kViewTypeEdit,
                                     7, 30, {2, 3, 4, 5, 6})));
  added.keep(
      gallery.add(dayPickerEntry("alarm-repeat-days-sunday-first", "Sunday first, Sunday and Saturday", "en_US")));
  added.keep(
      gallery.add(dayPickerEntry("alarm-repeat-days-monday-first", "Monday first, Sunday and Saturday", "en_GB")));
  added.keep(gallery.add(presentedEntry<KVALarmClockTipsViewController>("alarm-tips", "alarm-tips", "first save")));
  added.keep(gallery.add(phoneEntry("call-reminder-on", "on, 5 s", "5", false)));
  added.keep(gallery.add(phoneEntry("call-reminder-off", "off", "-1", false)));
  added.keep(gallery.add(phoneEntry("call-reminder-picker", "choosing the delay", "10", true)));
  added.keep(gallery.add(presentedEntry<KVReminderRecoverViewController>("call-reminder-recover",
                                                                         "call-reminder-recover", "after a bind")));
  ui::GalleryEntry older;
  older.name = "band-remind-list";
  older.screen = "band-remind-list";
  older.state = "two fixed rows";
  older.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    return ui::showInNavigation(window, std::make_shared<KVBandRemindViewController>());
  };
  added.keep(gallery.add(std::move(older)));
  ui::GalleryEntry olderCall;
  olderCall.name = "function-call-reminder-list";
  olderCall.screen = "function-call-reminder-list";
  olderCall.state = "two fixed rows";
  olderCall.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    return ui::showInNavigation(window, std::make_shared<KVFunctionCallReminderViewController>());
  };
  added.keep(gallery.add(std::move(olderCall)));
  return added.status();
}

}  // namespace screens::devices::gallery
