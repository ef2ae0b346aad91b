/*
 * Lists the alarms held by the shared row factory and lets the user switch, add, edit and delete
 * them. A change shows a progress HUD and goes to the factory; the result comes back through
 * alarmClockItemOperationDidSync, which takes the HUD down and updates the table according to the
 * operation. For a switch or a deletion from the list, the row's index path is remembered in
 * between, because the report does not carry it. The band state, followed while the screen is
 * showing, drives connected_, which decides whether the banner shows and whether the add and edit
 * buttons work.
 */
#include "screens/devices/KVAlarmClockViewController.h"

#include <algorithm>
#include <string>

#include "band/sync/BandLogic.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "ble/core/BLEHospital.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "screens/devices/KVALarmClockTipsViewController.h"
#include "screens/devices/detail/BannerSteps.h"
#include "screens/devices/detail/Looks.h"
#include "screens/devices/detail/Uploads.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr double kTopInset = 15;
constexpr double kTipsDelay = 0.1;
constexpr const char* kEditImage = "remind_appbar_edit_icon_n";
constexpr const char* kEditImageHighlighted = "remind_appbar_edit_icon_p";
// Shown while the band is not connected or there is nothing to edit.
constexpr const char* kEditImageDisabled = "remind_appbar_edit_icon_dis";
constexpr const char* kFinishImage = "remind_appbar_finish_icon_n";
constexpr const char* kFinishImageHighlighted = "remind_appbar_finish_icon_p";
constexpr const char* kEmptyImage = "remind_clock_empty_icon";
constexpr const char* kEmptyImageId = "alarmList.emptyImage";
constexpr double kEmptyImageSide = 64;

}  // namespace

// Only the root gets its frame here. layoutBelowBar places the other views, and viewDidLoad finds
// its outlets by the identifiers set here.
std::shared_ptr<platform::ui::View> KVAlarmClockViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto container = platform::ui::View::create();
  container->setAccessibilityIdentifier(kTableContainerId);
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  container->addSubview(table);
  auto empty = platform::ui::View::create();
  empty->setAccessibilityIdentifier(kEmptyId);
  // Lies over the table, so it starts transparent until checkIfNoAnyAlarmClocks finds the list
  // empty.
  empty->setAlpha(0);
  auto emptyImage = platform::ui::ImageView::create();
  emptyImage->setAccessibilityIdentifier(kEmptyImageId);
  emptyImage->setContentMode(platform::ui::ContentsGravity::center);
  emptyImage->setImage(looks::imageNamed(kEmptyImage));
  empty->addSubview(emptyImage);
  auto tip = platform::ui::Label::create();
  tip->setAccessibilityIdentifier(kEmptyTipId);
  tip->setFont(KVAppFonts::systemFontOfSize(14));
  tip->setTextColor(KVAppColor::kvLightGrayTextColor());
  tip->setTextAlignment(platform::ui::TextAlignment::center);
  tip->setNumberOfLines(0);
  empty->addSubview(tip);
  container->addSubview(empty);
  root->addSubview(container);
  auto bar = platform::ui::View::create();
  bar->setAccessibilityIdentifier(kContainerId);
  bar->setClipsToBounds(true);
  bar->addSubview(KVFunctionReminderErrorView::loadFromNib());
  root->addSubview(bar);
  auto add = platform::ui::Button::create();
  add->setAccessibilityIdentifier(kAddId);
  add->setBackgroundColor(platform::ui::Color::white());
  add->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  add->setTitleColor(KVAppColor::kvDisabledLightGrayTextColor(), platform::ui::ControlState::disabled);
  add->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  add->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  // Off until the band is connected.
  add->setEnabled(false);
  root->addSubview(add);
  return root;
}

// The factory must hold at least one section even when there are no alarms, because front() on an
// empty vector is undefined. The result is a reference, so fetch it anew instead of keeping it
// across a factory call that may change the list.
const KVAlarmClockCellModelFactory::Section& KVAlarmClockViewController::rows() const {
  return KVAlarmClockCellModelFactory::sharedInstance()->alarmClockCellModels().front();
}

void KVAlarmClockViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  auto self = selfAs<KVAlarmClockViewController>();
  auto weak = weakSelfAs<KVAlarmClockViewController>();
  // The factory is shared, and this makes the screen the receiver of the reports handled in
  // alarmClockItemOperationDidSync.
  KVAlarmClockCellModelFactory::sharedInstance()->setDelegate(self);
  const auto& root = view();
  tableViewContainer = outlet<platform::ui::View>(root, kTableContainerId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  emptyContainer = outlet<platform::ui::View>(root, kEmptyId);
  labelEmptyTip = outlet<platform::ui::Label>(root, kEmptyTipId);
  connectingContainer = outlet<platform::ui::View>(root, kContainerId);
  errorView = outlet<KVFunctionReminderErrorView>(root, KVFunctionReminderErrorView::kBannerId);
  buttonAdd = outlet<platform::ui::Button>(root, kAddId);
  if (errorView) errorView->setDelegate(self);

  tableView->registerCellForReuseIdentifier(KVAlarmClockCell::kNibName, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVAlarmClockCell>(platform::ui::TableViewCellStyle::plain, identifier);
  });
  // Rows open for editing only in editing mode, as tableViewWillSelectRowAtIndexPath refuses the
  // rest. Without this flag no row could be opened at all.
  tableView->allowsSelectionDuringEditing = true;
  tableView->dataSource = self;
  tableView->delegate = self;
  if (emptyContainer) emptyContainer->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  if (connectingContainer) connectingContainer->setBackgroundColor(KVAppColor::kvConnectingColor());
  tableView->setContentInset(platform::ui::EdgeInsets{kTopInset, 0, 0, 0});
  tableView->scrollIndicatorInsets = platform::ui::EdgeInsets{kTopInset, 0, 0, 0};
  if (labelEmptyTip) labelEmptyTip->setText(base::localized("alarmClock_empty"));
  checkIfNoAnyAlarmClocks();

  // The handlers of the back, edit and add buttons hold the screen weakly, since the screen itself
  // keeps the buttons and a strong capture would form a cycle.
  navigationTitle = looks::setUpNavigationBar(*this, base::localized("alarmClock_clock"), kBackId, [weak] {
    if (auto screen = weak.lock()) screen->buttonBackTapped();
  });
  buttonEdit = looks::barButton(kEditId, kEditImage, [weak] {
    if (auto screen = weak.lock()) screen->buttonEditTapped();
  });
  // Stays off until the band is connected and there is a row to edit; the connection change and
  // the row count callback both set it again.
  buttonEdit->setEnabled(false);
  navigationItem().setRightBarButtonItem(platform::ui::BarButtonItem::withCustomView(buttonEdit));
  if (buttonAdd) {
    buttonAdd->setTitle(base::localized("alarmClock_add"), platform::ui::ControlState::normal);
    buttonAdd->addAction([weak] {
      if (auto screen = weak.lock()) screen->buttonAddTapped();
    });
  }
}

// Uses the stored offset, so that a later layout pass, such as one after a size change, leaves the
// banner where the last connection change put it.
void KVAlarmClockViewController::viewDidLayoutSubviews() { layoutBelowBar(connectingContainerTopConstraint); }

// Stacks banner, list and add button from the navigation bar down. Offset 0 shows the banner;
// minus kContainerHeight moves it up behind the bar, and the list, which starts at the banner's
// lower edge, grows by the same height. If the bar ended at 64 and the banner were 40 high, the
// list would start at 104 with the banner and at 64 without it.
void KVAlarmClockViewController::layoutBelowBar(double offset) {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double top = looks::navigationBarHeight(*this) + offset;
  if (connectingContainer) {
    connectingContainer->setFrame(Rect::make(0, top, width, kContainerHeight));
    if (errorView) errorView->setFrame(Rect::make(0, 0, width, kContainerHeight));
  }
  const double addTop = bounds.size.height - kAddHeight;
  if (buttonAdd) buttonAdd->setFrame(Rect::make(0, addTop, width, kAddHeight));
  const double listTop = top + kContainerHeight;
  // The clamp keeps the height from going negative when the view is too short for the banner and
  // the button.
  const Rect list = Rect::make(0, listTop, width, std::max(0.0, addTop - listTop));
  if (tableViewContainer) {
    tableViewContainer->setFrame(list);
    const Rect inside = Rect::make(0, 0, width, list.size.height);
    if (tableView) tableView->setFrame(inside);
    if (emptyContainer) {
      emptyContainer->setFrame(inside);
      // Leaves 32 on either side: a width of 375 gives a tip 311 wide. The text wraps, so its
      // height has to be measured for that width.
      const double tipWidth = std::max(0.0, width - 64);
      const double tipHeight = labelEmptyTip ? labelEmptyTip->sizeThatFits({tipWidth, 0}).height : 0;
      // Centres the image a third of the way down. In a list 600 high its top is 200 - 32 = 168,
      // and the tip starts at 168 + 64 + 16 = 248.
      const double imageTop = inside.size.height / 3 - kEmptyImageSide / 2;
      // Any subview other than the tip label gets the image's frame, so a further view added to
      // this container would need a case of its own.
      for (const auto& sub : emptyContainer->subviews()) {
        if (sub == labelEmptyTip) {
          sub->setFrame(Rect::make(32, imageTop + kEmptyImageSide + 16, tipWidth, tipHeight));
        } else {
          sub->setFrame(Rect::make((width - kEmptyImageSide) / 2, imageTop, kEmptyImageSide, kEmptyImageSide));
        }
      }
    }
  }
}

void KVAlarmClockViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // Leaves editing mode each time the screen comes back, for example from the detail screen, and
  // sets the edit button's images to match.
  setTableViewEditingAnimated(false, false);
  auto logic = BandLogic::shareInstance();
  if (!BLEHospital::defaultInstance()->blueToothHasOpened()) {
    if (errorView) errorView->setErrorType(KVFunctionReminderErrorTypeBluetoothOff);
  } else if (!connected_) {
    if (errorView) errorView->setErrorType(KVFunctionReminderErrorTypeConnecting);
    // A connected band only reports state 2 here, before the subscription
    // below: applying the connection next covers it.
    logic->startConnect();
  }
  // Passes the band's present state, because changes made while the screen was unsubscribed did
  // not reach it. When that state equals connected_, the call returns without touching anything.
  setConnectingContainerHiddenAnimated(logic->isConnectedBand(), false);
  subscribeBandState();
  looks::defaultStatusBar();
}

void KVAlarmClockViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  unSubscribeBandState();
}

void KVAlarmClockViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  looks::uploadChangedSettings();
}

void KVAlarmClockViewController::subscribeBandState() {
  // Drops an earlier subscription first, so that calling this twice does not handle each state
  // twice.
  bandStateDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVAlarmClockViewController>();
  bandStateDisposable_ = BandLogic::shareInstance()->bandStateSignal().subscribeNext([weak](const int64_t& state) {
    KVLOG(base::stringWithFormat("alarm clock vc, received sigal = %@", static_cast<long>(state)));
    if (auto self = weak.lock()) self->handleBandState(state);
  });
}

void KVAlarmClockViewController::unSubscribeBandState() { bandStateDisposable_.unsubscribe(); }

void KVAlarmClockViewController::handleBandState(int64_t state) {
  looks::followBandState(*this, errorView.get(), state, connected_);
}

// If the list is already marked as not connected, the first call returns at once, and just the
// banner's text and the new attempt take effect.
void KVAlarmClockViewController::reconnect() {
  setConnectingContainerHiddenAnimated(false, true);
  if (errorView) errorView->setErrorType(KVFunctionReminderErrorTypeConnecting);
  BandLogic::shareInstance()->startConnect();
}

// A hidden banner means a connected band, so `hidden` doubles as the new value of connected_, and
// equal values mean nothing has changed. The flag and the factory's rows are updated before the
// reload, because the row count callback reads connected_ and the cells are configured from the
// rows.
void KVAlarmClockViewController::setConnectingContainerHiddenAnimated(bool hidden, bool animated) {
  if (hidden == connected_) return;
  connected_ = hidden;
  KVAlarmClockCellModelFactory::sharedInstance()->setAlarmClockCellModelsConnected(hidden);
  if (hidden) setTableViewEditingAnimated(false, animated);
  if (tableView) tableView->reloadData();
  if (buttonAdd) buttonAdd->setEnabled(hidden);
  if (buttonEdit) buttonEdit->setEnabled(hidden && !rows().empty());
  const double offset = hidden ? -kContainerHeight : 0;
  const double alpha = hidden ? 0 : 1;
  if (!connectingContainer) return;
  if (!animated) {
    connectingContainer->setAlpha(alpha);
    connectingContainerTopConstraint = offset;
    // The layout pass asked for here reaches viewDidLayoutSubviews, which applies the offset
    // stored just above.
    view()->setNeedsLayout();
    return;
  }
  // Stored before the animation starts, so a layout pass that comes in meanwhile works with the
  // final offset and does not put the banner back.
  connectingContainerTopConstraint = offset;
  auto weak = weakSelfAs<KVAlarmClockViewController>();
  platform::ui::View::animate(kSlideDuration, [weak, offset, alpha] {
    auto self = weak.lock();
    if (!self) return;
    self->connectingContainer->setAlpha(alpha);
    // Sets the frames directly, because a pass merely requested with setNeedsLayout could run
    // after the block and miss the animation.
    self->layoutBelowBar(offset);
  });
}

// The edit button doubles as the finish button, so mode and images change together here. Switch
// modes through this method; calling setEditing on the table alone would leave the wrong icon
// showing.
void KVAlarmClockViewController::setTableViewEditingAnimated(bool editing, bool animated) {
  if (tableView) tableView->setEditing(editing, animated);
  if (!buttonEdit) return;
  buttonEdit->setImage(looks::imageNamed(editing ? kFinishImage : kEditImage), platform::ui::ControlState::normal);
  buttonEdit->setImage(looks::imageNamed(editing ? kFinishImageHighlighted : kEditImageHighlighted),
                       platform::ui::ControlState::highlighted);
  buttonEdit->setImage(looks::imageNamed(kEditImageDisabled), platform::ui::ControlState::disabled);
}

// Cross-fades between the table and the empty notice, which share one frame. Call it after any
// change that can bring the first alarm or take the last.
void KVAlarmClockViewController::checkIfNoAnyAlarmClocks() {
  const bool any = !rows().empty();
  auto weak = weakSelfAs<KVAlarmClockViewController>();
  platform::ui::View::animate(kEmptyFadeDuration, [weak, any] {
    auto self = weak.lock();
    if (!self) return;
    if (self->tableView) self->tableView->setAlpha(any ? 1 : 0);
    if (self->emptyContainer) self->emptyContainer->setAlpha(any ? 0 : 1);
  });
}

// Also keeps the edit button in step with the list: when the table asks for the count and finds it
// zero, the button goes off.
size_t KVAlarmClockViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  const size_t count = rows().size();
  // Locked with the rows while the band is not connected.
  if (buttonEdit) buttonEdit->setEnabled(count > 0 && connected_);
  return count;
}

std::shared_ptr<platform::ui::TableViewCell> KVAlarmClockViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const auto& list = rows();
  // The cast relies on this identifier being registered in viewDidLoad with a factory that makes
  // KVAlarmClockCell.
  auto cell = std::static_pointer_cast<KVAlarmClockCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVAlarmClockCell::kNibName, path));
  cell->setDelegate(selfAs<KVAlarmClockViewController>());
  cell->configureWithModel(list.at(path.row));
  cell->applyStyleAtIndexPathInDataSource(path, list);
  return cell;
}

std::optional<double> KVAlarmClockViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const platform::ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVAlarmClockViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) {
  return 1;
}

std::optional<platform::ui::TableViewCellEditingStyle>
KVAlarmClockViewController::tableViewEditingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                   const platform::ui::IndexPath&) {
  // The cell draws its own delete button.
  return platform::ui::TableViewCellEditingStyle::none;
}

std::optional<std::optional<platform::ui::IndexPath>> KVAlarmClockViewController::tableViewWillSelectRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // The outer optional says that the question is answered, the inner one which row to select. An
  // empty inner value therefore refuses the tap, while an empty outer one would mean no answer.
  if (table.isEditing()) return std::optional<platform::ui::IndexPath>(path);
  return std::optional<platform::ui::IndexPath>();
}

void KVAlarmClockViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                  const platform::ui::IndexPath& path) {
  if (!table.isEditing()) return;
  // Cleared right away, so the row is not still highlighted when the user returns from the detail
  // screen.
  table.deselectRowAtIndexPath(path, true);
  const auto& list = rows();
  if (path.row >= list.size()) return;
  // The detail screen gets a copy, so edits that are abandoned leave the listed row as it was.
  // Saved ones come back through alarmClockDetailViewControllerDidEditAlarmClockCellModel.
  pushDetail(std::make_shared<KVAlarmClockCellModel>(*list[path.row]), KVAlarmClockDetailViewController::kViewTypeEdit);
}

// Model, view type and delegate are all set before the push, so they are in place when the detail
// screen loads its view.
void KVAlarmClockViewController::pushDetail(std::shared_ptr<KVAlarmClockCellModel> model, uint64_t viewType) {
  auto detail = std::make_shared<KVAlarmClockDetailViewController>();
  detail->model = std::move(model);
  detail->viewType = viewType;
  detail->setDelegate(selfAs<KVAlarmClockViewController>());
  if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}

// Finishes an operation started on this screen or reported by the detail screen. A failure brings
// an alert and leaves the table as it is, except for a switch: its cell already shows the new
// position, so it goes on to the case that puts the row back.
void KVAlarmClockViewController::alarmClockItemOperationDidSync(const AlarmClockItem& item, int64_t operation,
                                                                bool success) {
  ZRProgressHUD::dismiss();
  if (!success && operation != KVAlarmClockOperationTypeSwitch) {
    showAlert(base::localized("clock_saveError"));
    return;
  }
  switch (operation) {
    case KVAlarmClockOperationTypeAdd:
    // No index path is known for these two, so the whole table is reloaded. Either can change
    // whether the list is empty, hence the check.
    case KVAlarmClockOperationTypeDeleteFromEdit:
      if (tableView) tableView->reloadData();
      checkIfNoAnyAlarmClocks();
      break;
    case KVAlarmClockOperationTypeSwitch: {
      // After a success the switch already shows the right position, so there is nothing to
      // redraw.
      if (success) break;
      const auto& list = rows();
      // The list may have become shorter since the path was noted, so the row is checked before it
      // is indexed.
      if (!indexPathDidSwitch_ || indexPathDidSwitch_->row >= list.size()) {
        platform::Console::write("alarm list: no switched row to put back");
        break;
      }
      // Back to what it was: the opposite of what the switch asked for.
      list[indexPathDidSwitch_->row]->enabled = item.enable() == 0;
      if (tableView)
        tableView->reloadRowsAtIndexPaths({*indexPathDidSwitch_}, platform::ui::TableViewRowAnimation::fade);
      break;
    }
    // An edit does not change the number of alarms, so the empty notice needs no check.
    case KVAlarmClockOperationTypeSave:
      if (tableView) tableView->reloadData();
      break;
    case KVAlarmClockOperationTypeDeleteFromList:
      // Takes out the one row noted when its delete button was tapped. rows() supplies the table's
      // count, so the factory's list should already be without that alarm when this runs.
      if (tableView && indexPathWillBeDelete_) {
        tableView->deleteRowsAtIndexPaths({*indexPathWillBeDelete_}, platform::ui::TableViewRowAnimation::left);
      }
      checkIfNoAnyAlarmClocks();
      break;
    default:
      break;
  }
}

// The alert gets no delegate. With this screen as its delegate, its button would arrive in
// alertViewClickedButtonAtIndex, which treats an index as the answer to the delete question.
void KVAlarmClockViewController::showAlert(const std::string& message) {
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles("", message, {},
                                                                              base::localized("public_Iknow"))
      ->show();
}

void KVAlarmClockViewController::buttonAddTapped() {
  // Refuses once the limit is reached, not just beyond it, as one more alarm would exceed it. The
  // limit is also the number put into the message.
  if (rows().size() >= kMaxAlarms) {
    showAlert(base::stringWithFormat(base::localized("clock_add"), static_cast<long>(kMaxAlarms)));
    return;
  }
  // The new alarm starts at the current time with no repeat days, and enabled. It is not in the
  // factory's list yet; that happens when the detail screen reports it as added.
  auto model = std::make_shared<KVAlarmClockCellModel>(
      KVAlarmClockCellModel::initWithTimeCycleArray(platform::Clock::current().now(), {}));
  model->enabled = true;
  pushDetail(std::move(model), KVAlarmClockDetailViewController::kViewTypeAdd);
}

void KVAlarmClockViewController::buttonEditTapped() {
  // Toggles the mode; a missing table counts as not editing.
  setTableViewEditingAnimated(!(tableView && tableView->isEditing()), true);
}

void KVAlarmClockViewController::buttonBackTapped() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVAlarmClockViewController::alarmClockCellSwitchAlarmClockValueDidChanged(KVAlarmClockCell& cell,
                                                                               platform::ui::Switch& sender) {
  if (sender.isOn()) {
    ZRStat::logCountEventIDAttributes("ReminderAlarmOn_Off", {{"ClickStatus", "1"}});
    TLEnergyEventManager::eventFinished(kEnergyEvent);
    // Recorded a second time with the status as a number, which the
    // analytics library takes as its text.
    ZRStat::logCountEventIDAttributes("ReminderAlarmOn_Off", {{"ClickStatus", std::to_string(1)}});
    ZRStat::logUserNumberKindID("ReminderAlarmOnVolume");
  } else {
    ZRStat::logCountEventIDAttributes("ReminderAlarmOn_Off", {{"ClickStatus", "0"}});
  }
  ZRProgressHUD::showHUDWithStatus(base::localized("clock_saving"));
  // Noted before the request goes out, because a failed result needs it to find the row to put
  // back.
  indexPathDidSwitch_ = tableView ? tableView->indexPathForCell(cell) : std::nullopt;
  if (cell.model())
    KVAlarmClockCellModelFactory::sharedInstance()->switchAlarmClockCellModelEnabled(cell.model(), sender.isOn());
}

void KVAlarmClockViewController::alarmClockCellButtonDeleteDidTapped(KVAlarmClockCell& cell, platform::ui::Button&) {
  // The deletion waits for the user's answer, and the alert does not carry the row, so its path is
  // kept until then.
  indexPathWillBeDelete_ = tableView ? tableView->indexPathForCell(cell) : std::nullopt;
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", base::localized("clock_deleteConfirm"), selfAs<KVAlarmClockViewController>(),
      base::localized("public_cancel"), {base::localized("public_delete")})
      ->show();
}

void KVAlarmClockViewController::alertViewClickedButtonAtIndex(KVAlertView&, long buttonIndex) {
  // Any other button leaves the alarm alone. The noted path may stay behind, as the next tap on a
  // delete button overwrites it.
  if (buttonIndex != kDeleteConfirmIndex) return;
  ZRProgressHUD::showHUDWithStatus(base::localized("public_deleting"));
  const auto& list = rows();
  // The list is read again here and the path checked against it, since rows can change while the
  // alert is open.
  if (indexPathWillBeDelete_ && indexPathWillBeDelete_->row < list.size()) {
    // The operation type comes back with the result and selects the case that slides out the noted
    // row instead of reloading the table.
    KVAlarmClockCellModelFactory::sharedInstance()->deleteAlarmClockCellModelOperation(
        list[indexPathWillBeDelete_->row], KVAlarmClockOperationTypeDeleteFromList);
    return;
  }
  // The row went meanwhile: nothing to write, so nothing will report.
  platform::Console::write("alarm list: the row to delete is gone");
  ZRProgressHUD::dismiss();
  if (tableView) tableView->reloadData();
}

void KVAlarmClockViewController::alarmClockDetailViewControllerDidAddAlarmClockCellModel(
    KVAlarmClockDetailViewController&, const std::shared_ptr<KVAlarmClockCellModel>& model) {
  ZRProgressHUD::showHUDWithStatus(base::localized("clock_saving"));
  // This row was not in the factory's list when the connection state was last applied to it, so it
  // takes the present state here.
  model->conneted = connected_;
  KVAlarmClockCellModelFactory::sharedInstance()->addAlarmClockCellModel(model);
}

void KVAlarmClockViewController::alarmClockDetailViewControllerDidEditAlarmClockCellModel(
    KVAlarmClockDetailViewController&, const std::shared_ptr<KVAlarmClockCellModel>& model) {
  ZRProgressHUD::showHUDWithStatus(base::localized("clock_saving"));
  // The HUD stays up until the factory reports the result, here as for adding and deleting.
  KVAlarmClockCellModelFactory::sharedInstance()->saveAlarmClockCellModel(model);
}

void KVAlarmClockViewController::alarmClockDetailViewControllerDidDeleteAlarmClockCellModel(
    KVAlarmClockDetailViewController&, const std::shared_ptr<KVAlarmClockCellModel>& model) {
  ZRProgressHUD::showHUDWithStatus(base::localized("public_deleting"));
  // Marked as coming from the edit screen, because no index path was noted: the result then
  // reloads the table instead of removing a single row.
  KVAlarmClockCellModelFactory::sharedInstance()->deleteAlarmClockCellModelOperation(
      model, KVAlarmClockOperationTypeDeleteFromEdit);
}

// Shows the tips once: the saved flag makes later calls return at the first check. Systems before
// 8.0 get them after a 0.1 s delay, inside a navigation controller with its bar hidden; later ones
// get them directly.
void KVAlarmClockViewController::showShutDownClockTips() {
  platform::Preferences& standard = platform::Preferences::standard();
  if (standard.boolForKey(kTipsSavedKey)) return;
  auto tips = std::make_shared<KVALarmClockTipsViewController>();
  if (KVDeviceHelper::operatingSystemVersionLessThan("8.0")) {
    auto weak = weakSelfAs<KVAlarmClockViewController>();
    // The block owns the tips controller, which nothing else here would keep alive through the
    // delay, but holds the screen weakly and does nothing if it has gone.
    platform::mainQueue().after(kTipsDelay, [weak, tips] {
      auto self = weak.lock();
      if (!self) return;
      auto container = platform::ui::NavigationController::withRootViewController<KVNavigationController>(tips);
      container->setNavigationBarHidden(true);
      self->presentViewController(container, true);
    });
  } else {
    presentViewController(tips, true);
  }
  // Written as soon as the tips are asked for, without waiting for them to be closed.
  standard.setObjectForKey(true, kTipsSavedKey);
  standard.synchronize();
}
