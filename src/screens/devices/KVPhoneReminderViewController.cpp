/*
 * Shows the call reminder's setting in two rows and lets the user switch it or pick another delay.
 * The band store holds the setting and is read afresh for each row, while applied_ remembers the
 * switch state last shown or accepted, so that a refused change can be undone. The panel moves by
 * changing pickerContainerBottomConstraint and running viewDidLayoutSubviews inside an animation.
 * Both ways of changing the setting first ask bandTakesSettings, then go through
 * KVFunctionReminderHelper.
 */
#include "screens/devices/KVPhoneReminderViewController.h"

#include <algorithm>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "ble/core/BLEHospital.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "screens/devices/KVAlarmClockDetailCell.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/devices/KVPhoneReminderCell.h"
#include "screens/devices/detail/Looks.h"
#include "screens/devices/detail/Uploads.h"
#include "social/ZRStat.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr double kPhoneReminderTopInset = 15;
constexpr double kTipsSide = 16;
constexpr double kTipsGap = 12;
constexpr double kPanelSide = 8;
constexpr double kPanelTitleHeight = 44;
constexpr double kPanelButtonsHeight = 44;
constexpr const char* kOff = "-1";

// Read anew on every call, so a setting changed elsewhere shows at the next row set-up or tap
// without a copy to keep in step.
std::string stored() { return KVBandInfo::defaultBandInfo()->getPhoneCallNotify(); }

}  // namespace

std::shared_ptr<platform::ui::View> KVPhoneReminderViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::plain);
  table->setAccessibilityIdentifier(kTableId);
  table->setBackgroundColor(platform::ui::Color::clear());
  root->addSubview(table);
  auto tips = platform::ui::Label::create();
  tips->setAccessibilityIdentifier(kTipsId);
  tips->setNumberOfLines(0);
  tips->setFont(KVAppFonts::systemFontOfSize(12));
  tips->setTextColor(KVAppColor::kvLightGrayTextColor());
  root->addSubview(tips);

  // Added last, so it covers the table and the tips when shown. It starts hidden, and isPickerOpen
  // takes that flag as the panel's state.
  auto dimming = platform::ui::View::create();
  dimming->setAccessibilityIdentifier(kDimmingId);
  dimming->setHidden(true);
  // The black background is a sibling of the panel, not its parent, so fading its alpha leaves the
  // panel opaque.
  auto background = platform::ui::View::create();
  background->setAccessibilityIdentifier(kPickerBackgroundId);
  background->setBackgroundColor(platform::ui::Color::black());
  background->setAlpha(0);
  dimming->addSubview(background);
  auto panel = platform::ui::View::create();
  panel->setAccessibilityIdentifier(kPickerContainerId);
  panel->setBackgroundColor(platform::ui::Color::white());
  panel->layer()->setCornerRadius(6);
  panel->setClipsToBounds(true);
  auto title = platform::ui::Label::create();
  title->setAccessibilityIdentifier(kPickerTitleId);
  title->setFont(KVAppFonts::systemFontOfSize(16));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  panel->addSubview(title);
  auto picker = platform::ui::PickerView::create();
  picker->setAccessibilityIdentifier(kPickerId);
  panel->addSubview(picker);
  for (const char* id : {kCancelId, kConfirmId}) {
    auto button = platform::ui::Button::create();
    button->setAccessibilityIdentifier(id);
    // Comparing pointers is enough here, because id is copied from the very constant it is
    // compared with.
    button->setTitleColor(id == kConfirmId ? KVAppColor::kvAppTintColor() : KVAppColor::kvLightGrayTextColor(),
                          platform::ui::ControlState::normal);
    button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
    button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
    panel->addSubview(button);
  }
  dimming->addSubview(panel);
  root->addSubview(dimming);
  return root;
}

void KVPhoneReminderViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  tipsLabel = outlet<platform::ui::Label>(root, kTipsId);
  dimmingView = outlet<platform::ui::View>(root, kDimmingId);
  pickerBackgroundView = outlet<platform::ui::View>(root, kPickerBackgroundId);
  pickerContainer = outlet<platform::ui::View>(root, kPickerContainerId);
  pickerView = outlet<platform::ui::PickerView>(root, kPickerId);
  pickerTitleLabel = outlet<platform::ui::Label>(root, kPickerTitleId);
  cancelButton = outlet<platform::ui::Button>(root, kCancelId);
  confirmButton = outlet<platform::ui::Button>(root, kConfirmId);

  auto self = selfAs<KVPhoneReminderViewController>();
  // The screen owns the buttons and they keep their actions, so the actions below hold the screen
  // weakly to avoid a cycle.
  auto weak = weakSelfAs<KVPhoneReminderViewController>();
  tableView->registerCellForReuseIdentifier(KVPhoneReminderCell::kNibName, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVPhoneReminderCell>(platform::ui::TableViewCellStyle::plain, identifier);
  });
  tableView->registerCellForReuseIdentifier(KVAlarmClockDetailCell::kNibName, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVAlarmClockDetailCell>(platform::ui::TableViewCellStyle::plain,
                                                                     identifier);
  });
  tableView->setContentInset(platform::ui::EdgeInsets{kPhoneReminderTopInset, 0, 0, 0});
  tableView->setScrollEnabled(false);
  tableView->dataSource = self;
  tableView->delegate = self;
  if (pickerView) {
    pickerView->dataSource = self;
    pickerView->delegate = self;
  }

  // The reminder starts on with 3 s. Turned on here it is on as much as by
  // the switch: the band is told (now, or at its next connection) and the
  // mission of switching it on is done, else the missions say it is not.
  if (stored().empty()) {
    KVFunctionReminderHelper::syncPhoneCallNotifyEnabledTime(true, KVFunctionReminderHelper::kDefaultDelay);
    TLEnergyEventManager::eventFinished(kEnergyEvent);
  }
  if (cancelButton) {
    cancelButton->setTitle(base::localized("public_cancel"), platform::ui::ControlState::normal);
    cancelButton->addAction([weak] {
      if (auto screen = weak.lock()) screen->closePickerView();
    });
  }
  if (confirmButton) {
    confirmButton->setTitle(base::localized("public_confirm"), platform::ui::ControlState::normal);
    confirmButton->addAction([weak] {
      if (auto screen = weak.lock()) screen->confirmChangedTaget();
    });
  }
  titleLabel = looks::setUpNavigationBar(*this, base::localized("functionRemind_callReminder"), kBackId, [weak] {
    if (auto screen = weak.lock()) screen->buttonBackTapped();
  });
  if (tipsLabel) tipsLabel->setText(base::localized("functionRemind_tipsText"));
  // The picker's row count and views come from this copy, so the picker has no rows before this
  // point.
  pickerData_ = kDelays;
  // Starts the panel closed, so the first layout puts it just below the bottom edge.
  pickerContainerBottomConstraint = -panelHeight();
}

void KVPhoneReminderViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  looks::defaultStatusBar();
}

// The frame, the closed position and the buttons' place are all worked out from this one sum. A
// part added to the panel must be counted here, or the closed panel would no longer lie exactly
// out of sight.
double KVPhoneReminderViewController::panelHeight() const {
  return kPanelTitleHeight + platform::ui::PickerView::kDefaultHeight + kPanelButtonsHeight;
}

// Runs on layout passes and is also called directly by the opening and closing code. It works only
// from the current bounds, the bar height and pickerContainerBottomConstraint, so calling it again
// with the same values gives the same frames. Calls made inside an animation block turn the new
// frames into movement.
void KVPhoneReminderViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double top = looks::navigationBarHeight(*this);
  // The top inset is part of the height: 15 + 2 * 60 = 135. Scrolling is off, so a row added
  // without raising the 2 would be cut off.
  const double tableHeight = kPhoneReminderTopInset + 2 * kRowHeight;
  if (tableView) tableView->setFrame(Rect::make(0, top, width, tableHeight));
  if (tipsLabel) {
    const double tipsWidth = std::max(0.0, width - 2 * kTipsSide);
    // The height is measured at the final width, since the text wraps; the width is kept from
    // going negative while the view is very narrow or not yet sized.
    tipsLabel->setFrame(
        Rect::make(kTipsSide, top + tableHeight + kTipsGap, tipsWidth, tipsLabel->sizeThatFits({tipsWidth, 0}).height));
  }
  if (dimmingView) dimmingView->setFrame(bounds);
  if (pickerBackgroundView) pickerBackgroundView->setFrame(Rect::make(0, 0, width, bounds.size.height));
  if (pickerContainer) {
    const double height = panelHeight();
    const double panelWidth = std::max(0.0, width - 2 * kPanelSide);
    // The constraint counts upwards from the bottom edge. In a view 600 high with a panel of 300,
    // the closed value -300 gives a top of 600, just out of sight, and the open value 8 gives 292,
    // so the panel ends at 592, 8 above the edge.
    pickerContainer->setFrame(
        Rect::make(kPanelSide, bounds.size.height - pickerContainerBottomConstraint - height, panelWidth, height));
    if (pickerTitleLabel) pickerTitleLabel->setFrame(Rect::make(0, 0, panelWidth, kPanelTitleHeight));
    if (pickerView) {
      pickerView->setFrame(Rect::make(0, kPanelTitleHeight, panelWidth, platform::ui::PickerView::kDefaultHeight));
    }
    const double buttonsTop = height - kPanelButtonsHeight;
    if (cancelButton) cancelButton->setFrame(Rect::make(0, buttonsTop, panelWidth / 2, kPanelButtonsHeight));
    if (confirmButton) {
      confirmButton->setFrame(Rect::make(panelWidth / 2, buttonsTop, panelWidth / 2, kPanelButtonsHeight));
    }
  }
}

// Stays true while the panel slides down, because closePickerView hides the dimming view only when
// its animation has ended.
bool KVPhoneReminderViewController::isPickerOpen() const { return dimmingView && !dimmingView->isHidden(); }

size_t KVPhoneReminderViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return 2; }

std::shared_ptr<platform::ui::TableViewCell> KVPhoneReminderViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const std::string setting = stored();
  if (path.row == 0) {
    auto cell = std::static_pointer_cast<KVPhoneReminderCell>(
        table.dequeueReusableCellWithIdentifierForIndexPath(KVPhoneReminderCell::kNibName, path));
    if (cell->callNotificationLabel) {
      cell->callNotificationLabel->setText(base::localized("functionRemind_openCallNotification"));
    }
    // Setting up this row also resets the state that switchValueChanged compares with, so the
    // switch and applied_ agree after each reload. Both "-1" and an empty setting count as off;
    // "5" counts as on.
    applied_ = setting != kOff && !setting.empty();
    if (cell->reminderSwitch) cell->reminderSwitch->setOn(applied_, false);
    auto weak = weakSelfAs<KVPhoneReminderViewController>();
    // Assigned, not added: a reused cell gets its handler replaced, so one change is never
    // reported twice.
    cell->onSwitchChanged = [weak](platform::ui::Switch& sender) {
      if (auto screen = weak.lock()) screen->switchValueChanged(sender);
    };
    cell->topLineView()->setHidden(false);
    cell->middleLineView()->setHidden(true);
    cell->bottomLineView()->setHidden(true);
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
    return cell;
  }
  auto cell = std::static_pointer_cast<KVAlarmClockDetailCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVAlarmClockDetailCell::kNibName, path));
  auto row = KVAlarmClockDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType(
      "", base::localized("functionRemind_vibrationNotification"), KVAlarmClockDetailCellModel::kItemTypeRepeat, 0);
  // While the reminder is off the stored "-1" is no delay to show, so the row shows 3 instead.
  row->itemDetailName = base::stringWithFormat(base::localized("functionRemind_callNotificationVibrationTime"),
                                               setting == kOff ? std::string("3") : setting);
  cell->configureWithModel(row);
  cell->topLineView()->setHidden(true);
  cell->middleLineView()->setHidden(false);
  cell->bottomLineView()->setHidden(false);
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  return cell;
}

std::optional<double> KVPhoneReminderViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                      const platform::ui::IndexPath&) {
  return kRowHeight;
}

void KVPhoneReminderViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                     const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, false);
  // With the reminder off the delay row does nothing. No connection is needed to open the panel;
  // that is checked on confirming.
  if (path.row == 1 && stored() != kOff) openPickerView();
}

// Both conditions must hold at the moment of the change, so each user action asks again instead of
// keeping an answer. The default set on first opening does not ask, as it may wait for the next
// connection.
bool KVPhoneReminderViewController::bandTakesSettings() {
  return BLEHospital::defaultInstance()->blueToothHasOpened() && BandLogic::shareInstance()->isConnectedBand();
}

void KVPhoneReminderViewController::showSettingFailure() {
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", base::localized("functionRemind_settingFailure"), {}, base::localized("public_Iknow"))
      ->show();
}

// Handles a change the user made to the switch. A refused change leaves applied_ and the setting
// as they were and only puts the switch back; an accepted one is logged, passed to the helper and
// then remembered.
void KVPhoneReminderViewController::switchValueChanged(platform::ui::Switch& sender) {
  const bool on = sender.isOn();
  // A switch that ends up where it was has nothing to send. This also stops a second round should
  // putting the switch back be reported as a change.
  if (on == applied_) return;
  if (!bandTakesSettings()) {
    auto weak = weakSelfAs<KVPhoneReminderViewController>();
    std::weak_ptr<platform::ui::Switch> toggle = sender.weakSelfAs<platform::ui::Switch>();
    // Queued so that the alert and the reset come after the switch has finished handling its own
    // change. The reset reads applied_ when it runs, not when it was queued, and both references
    // are weak because the screen or the switch may be gone by then.
    platform::mainQueue().async([weak, toggle] {
      auto screen = weak.lock();
      if (!screen) return;
      screen->showSettingFailure();
      if (auto shown = toggle.lock()) shown->setOn(screen->applied_, false);
    });
    return;
  }
  // Counted only past the connection check, so refused attempts leave no trace in the statistics;
  // the mission is finished only by switching on.
  ZRStat::logCountEventIDAttributes("ReminderComingCallOn_Off", {{"ClickStatus", on ? "1" : "0"}});
  if (on) {
    ZRStat::logUserNumberKindID("ReminderComingCallOnVolume");
    TLEnergyEventManager::eventFinished(kEnergyEvent);
  }
  KVFunctionReminderHelper::syncPhoneCallNotifyEnabledTime(on, KVFunctionReminderHelper::integerValue(stored()));
  // From now on this is the state a refused change goes back to.
  applied_ = on;
}

// Opens the panel in a fixed order: show the dimming view, lay the panel out closed without
// animation, then set the open position and animate to it. Laying it out only once would leave the
// slide with no proper starting point.
void KVPhoneReminderViewController::openPickerView() {
  if (!pickerView || !dimmingView) return;
  pickerView->reloadAllComponents();
  dimmingView->setHidden(false);
  pickerContainerBottomConstraint = -panelHeight();
  if (pickerBackgroundView) pickerBackgroundView->setAlpha(0);
  // The constraint is a plain number, so changing it asks for no layout. Pending layout is
  // finished first, then the frames are set by hand to the closed position.
  view()->layoutIfNeeded();
  viewDidLayoutSubviews();
  // Must be set before the animation block runs, as the block works out its target frames from it.
  pickerContainerBottomConstraint = kPanelBottom;
  auto weak = weakSelfAs<KVPhoneReminderViewController>();
  platform::ui::View::animate(kPanelDuration, [weak] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->viewDidLayoutSubviews();
    if (screen->pickerBackgroundView) screen->pickerBackgroundView->setAlpha(kDimmedAlpha);
  });
  if (pickerTitleLabel) pickerTitleLabel->setText(base::localized("functionRemind_vibrationTime"));
  // A stored delay that is none of the choices (set elsewhere) opens on the first, 3 s.
  const int64_t delay = KVFunctionReminderHelper::integerValue(stored());
  // A stored "15" is found at index 3 of 3, 5, 10, 15, 20, 25, 30 and selects that row; a 7 is not
  // found and selects row 0.
  const auto found = std::find(pickerData_.begin(), pickerData_.end(), delay);
  const long row = found == pickerData_.end() ? 0 : static_cast<long>(found - pickerData_.begin());
  pickerView->selectRowInComponentAnimated(row, 0, false);
}

// Slides the panel down without touching the setting, for cancelling as well as after a confirmed
// delay. The dimming view is hidden in the completion, since hiding it at once would make the
// panel vanish before it could slide.
void KVPhoneReminderViewController::closePickerView() {
  pickerContainerBottomConstraint = -panelHeight();
  auto weak = weakSelfAs<KVPhoneReminderViewController>();
  platform::ui::View::animate(
      kPanelDuration,
      [weak] {
        auto screen = weak.lock();
        if (!screen) return;
        screen->viewDidLayoutSubviews();
        if (screen->pickerBackgroundView) screen->pickerBackgroundView->setAlpha(0);
      },
      [weak](bool) {
        auto screen = weak.lock();
        if (screen && screen->dimmingView) screen->dimmingView->setHidden(true);
      });
}

// Saves the chosen delay. Every early return comes before anything is sent or stored, so a failure
// leaves the setting unchanged and the panel open for another try.
void KVPhoneReminderViewController::confirmChangedTaget() {
  if (!bandTakesSettings()) {
    showSettingFailure();
    return;
  }
  // A missing picker gives -1, so the one range check below covers it together with an index
  // outside the list.
  const long row = pickerView ? pickerView->selectedRowInComponent(0) : -1;
  if (row < 0 || static_cast<size_t>(row) >= pickerData_.size()) {
    platform::Console::write(base::stringWithFormat("call reminder: no delay at picker row %ld", row));
    return;
  }
  const int64_t delay = pickerData_[static_cast<size_t>(row)];
  // Passes true as well as the delay, so confirming means the reminder is on.
  KVFunctionReminderHelper::syncPhoneCallNotifyEnabledTime(true, delay);
  auto store = KVBandInfo::defaultBandInfo();
  // Stored as plain decimal text, such as "10", the form that the rows and integerValue read back.
  store->updatePhoneCallNotify(base::stringWithFormat("%ld", static_cast<long>(delay)));
  store->saveToFile();
  // Has to follow the store update, because the rows read their text from the store; it also
  // brings the switch and applied_ up to date.
  if (tableView) tableView->reloadData();
  closePickerView();
  looks::uploadChangedSettings();
}

void KVPhoneReminderViewController::buttonBackTapped() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

long KVPhoneReminderViewController::numberOfComponentsInPickerView(platform::ui::PickerView&) { return 1; }

long KVPhoneReminderViewController::pickerViewNumberOfRowsInComponent(platform::ui::PickerView&, long) {
  return static_cast<long>(pickerData_.size());
}

std::optional<std::shared_ptr<platform::ui::View>>
KVPhoneReminderViewController::pickerViewViewForRowForComponentReusingView(platform::ui::PickerView&, long row, long,
                                                                           const std::shared_ptr<platform::ui::View>&) {
  // The row becomes an index, so it is checked for a negative value before the cast to an unsigned
  // type would turn it into a huge one.
  if (row < 0 || static_cast<size_t>(row) >= pickerData_.size()) return std::nullopt;
  auto label = platform::ui::Label::create();
  label->setFont(KVAppFonts::systemFontOfSize(kPickerRowFontSize));
  label->setTextColor(platform::ui::Color::black());
  // The picker gives the view its row; the text stays in the middle.
  label->setTextAlignment(platform::ui::TextAlignment::center);
  // The number is turned into text first because %@ takes a string here; the delay 15 gives "15",
  // a space and the localized unit.
  label->setText(base::stringWithFormat("%@ %@", std::to_string(pickerData_[static_cast<size_t>(row)]),
                                        base::localized("unit_second")));
  label->setFrame(Rect::make(0, 0, label->sizeThatFits({0, 0}).width, label->sizeThatFits({0, 0}).height));
  return std::shared_ptr<platform::ui::View>(label);
}
