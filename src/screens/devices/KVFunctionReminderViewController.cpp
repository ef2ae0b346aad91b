/*
 * Runs the reminder hub: a table of rows taken from a shared model factory, under a banner that
 * tells how the band connection stands. viewDidLoad finds the views by their identifiers, and
 * viewWillAppear then picks the banner, loads the rows and subscribes to the band's states. Those
 * states arrive in handleBandState. connected_ and dataSource_ change together in
 * setConnectingContainerHiddenAnimated, which also starts the slide, while the slide's offset
 * comes back through connectingContainerTopConstraint and is used by viewDidLayoutSubviews.
 * Leaving the screen ends the subscription and drops the factory's rows.
 */
#include "screens/devices/KVFunctionReminderViewController.h"

#include <string>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "ble/core/BLEHospital.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVLogger.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Switch.h"
#include "screens/devices/KVBluetoothIgnoreHintViewController.h"
#include "screens/devices/detail/BannerSteps.h"
#include "screens/devices/detail/Looks.h"
#include "screens/devices/detail/Uploads.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/navigation/OpenScreen.h"

using platform::ui::outlet;
using platform::ui::Rect;

namespace looks = screens::devices::detail;

namespace {

constexpr double kTopInset = 15;

}  // namespace

// Builds the view tree without frames for the table and the container; viewDidLayoutSubviews
// places both. The identifiers set here are the ones viewDidLoad looks up, so the two methods must
// change together.
std::shared_ptr<platform::ui::View> KVFunctionReminderViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  auto container = platform::ui::View::create();
  container->setAccessibilityIdentifier(kContainerId);
  container->setClipsToBounds(true);
  container->addSubview(KVFunctionReminderErrorView::loadFromNib());
  root->addSubview(container);
  return root;
}

// No rows are loaded here: dataSource_ is still empty, so the table reports no sections until
// viewWillAppear fills it.
void KVFunctionReminderViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  looks::defaultStatusBar();
  const auto& root = view();
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  connectingContainer = outlet<platform::ui::View>(root, kContainerId);
  errorView = outlet<KVFunctionReminderErrorView>(root, KVFunctionReminderErrorView::kBannerId);
  auto self = selfAs<KVFunctionReminderViewController>();
  if (errorView) errorView->setDelegate(self);
  // Both identifiers make the same cell class, which is what lets tableViewCellForRowAtIndexPath
  // cast the dequeued cell without a check.
  for (const char* nib : {KVFunctionReminderCell::kArrowNib, KVFunctionReminderCell::kSwitchNib}) {
    tableView->registerCellForReuseIdentifier(nib, [](const std::string& identifier) {
      return platform::ui::TableViewCell::make<KVFunctionReminderCell>(platform::ui::TableViewCellStyle::plain,
                                                                       identifier);
    });
  }
  tableView->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView->setContentInset(platform::ui::EdgeInsets{kTopInset, 0, 0, 0});
  // The indicator gets the same top inset as the content, so that the two start at the same
  // height.
  tableView->scrollIndicatorInsets = platform::ui::EdgeInsets{kTopInset, 0, 0, 0};
  tableView->dataSource = self;
  tableView->delegate = self;
  navigationTitle = looks::navigationTitleLabel(base::localized("smartReminder_title"));
  setTitle(base::localized("smartReminder_title"));
  navigationItem().setTitleView(navigationTitle);
}

double KVFunctionReminderViewController::barHeight() const { return looks::navigationBarHeight(*this); }

// Stacks container and table from one offset. With a 64-point bar and a 667-point view, offset 0
// puts the container at 64 and the table at 108 with height 559; offset -44 puts them at 20 and
// 64, and the table grows to 603.
void KVFunctionReminderViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double top = barHeight() + connectingContainerTopConstraint;
  if (connectingContainer) {
    connectingContainer->setFrame(Rect::make(0, top, width, kContainerHeight));
    if (errorView) errorView->setFrame(Rect::make(0, 0, width, kContainerHeight));
  }
  if (tableView) {
    tableView->setFrame(Rect::make(0, top + kContainerHeight, width, bounds.size.height - top - kContainerHeight));
  }
}

void KVFunctionReminderViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  auto logic = BandLogic::shareInstance();
  if (KVBandInfo::defaultBandInfo()->hasBindedBand()) {
    if (BLEHospital::defaultInstance()->blueToothHasOpened()) {
      // connected_ still holds what the last update left, false on the first appearance, because
      // the call that refreshes it comes further down.
      if (!connected_) {
        ZRStat::logCountEventIDAttributes("ReminderPage", {{"ConnectStatus", "0"}});
        errorView->setErrorType(KVFunctionReminderErrorTypeConnecting);
        logic->startConnect();
      } else {
        ZRStat::logCountEventIDAttributes("ReminderPage", {{"ConnectStatus", "1"}});
      }
    } else {
      errorView->setErrorType(KVFunctionReminderErrorTypeBluetoothOff);
    }
    // Not animated: the screen is only about to appear, so the container should already be in its
    // place.
    setConnectingContainerHiddenAnimated(logic->isConnectedBand(), false);
  } else {
    setConnectingContainerHiddenAnimated(false, false);
    errorView->setErrorType(KVFunctionReminderErrorTypeNoBind);
  }
  // Subscribed last, after the rows and the banner have their starting state, so a state that
  // arrives at once meets loaded rows.
  subscribeBandState();
  looks::defaultStatusBar();
}

// `hidden` doubles as the connected flag: a hidden container means a connected band and enabled
// rows. An unchanged flag returns early only when rows are loaded. On the first call with hidden =
// false the flag already matches the initial false, yet the empty dataSource_ lets the call go on
// and load the rows.
void KVFunctionReminderViewController::setConnectingContainerHiddenAnimated(bool hidden, bool animated) {
  if (connected_ == hidden && !dataSource_.empty()) return;
  connected_ = hidden;
  auto factory = KVFunctionReminderCellModelFactory::sharedInstance();
  dataSource_ = factory->functionReminderCellModels();
  factory->setFunctionReminderCellModelsEnabled(hidden);
  // The reload follows the fetch and the enabling, so that the cells are configured from the new
  // state.
  if (tableView) tableView->reloadData();
  if (!connectingContainer) return;
  auto weak = weakSelfAs<KVFunctionReminderViewController>();
  // The slide hands its offset back so that later layout passes keep the container where it went
  // instead of returning it to the old place. The weak reference lets the screen go away before
  // the callback runs.
  looks::slideConnectingContainer(connectingContainer, tableView, barHeight(), hidden, animated, [weak](double offset) {
    if (auto self = weak.lock()) {
      self->connectingContainerTopConstraint = offset;
      self->view()->setNeedsLayout();
    }
  });
}

void KVFunctionReminderViewController::subscribeBandState() {
  // Dropping the former subscription first keeps repeated calls from handling each state twice.
  // The closure holds the controller weakly, so the shared band logic does not keep a closed
  // screen alive.
  bandStateDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVFunctionReminderViewController>();
  bandStateDisposable_ = BandLogic::shareInstance()->bandStateSignal().subscribeNext([weak](const int64_t& state) {
    KVLOG(base::stringWithFormat("function reminder vc, received sigal = %@", static_cast<long>(state)));
    if (auto self = weak.lock()) self->handleBandState(state);
  });
}

void KVFunctionReminderViewController::handleBandState(int64_t state) {
  looks::followBandState(*this, errorView.get(), state, connected_);
}

// Brings the banner back and tries again. If the container is already shown and rows are loaded,
// the first call returns early and just the banner's type changes before the connection starts.
void KVFunctionReminderViewController::reconnect() {
  ZRStat::logCountEventID("ReminderRetryConnect");
  setConnectingContainerHiddenAnimated(false, true);
  errorView->setErrorType(KVFunctionReminderErrorTypeConnecting);
  BandLogic::shareInstance()->startConnect();
}

size_t KVFunctionReminderViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  // After a tap on the call reminder dataSource_ is empty, so any section the table still asks
  // about gets 0 rows.
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::optional<size_t> KVFunctionReminderViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVFunctionReminderViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const auto& rows = dataSource_.at(path.section);
  const auto& model = rows.at(path.row);
  const bool switchRow = model->accessoryType == KVFunctionReminderCellModel::kAccessorySwitch;
  auto cell = std::static_pointer_cast<KVFunctionReminderCell>(table.dequeueReusableCellWithIdentifierForIndexPath(
      switchRow ? KVFunctionReminderCell::kSwitchNib : KVFunctionReminderCell::kArrowNib, path));
  cell->setDelegate(selfAs<KVFunctionReminderViewController>());
  cell->configureWithModel(model);
  if (switchRow && cell->switchFunctionReminder) {
    // An empty value or "-1" shows the switch off; any other text shows it on, "0" included. This
    // runs after configureWithModel so that the stored setting overrides what the model gave.
    const std::string stored = KVBandInfo::defaultBandInfo()->getPhoneCallNotify();
    cell->switchFunctionReminder->setOn(stored != "-1" && !stored.empty());
  }
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  return cell;
}

std::optional<double> KVFunctionReminderViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVFunctionReminderViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                          size_t) {
  return 1;
}

void KVFunctionReminderViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                        const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  // Copied, not referenced, because the call reminder branch empties dataSource_ while the row is
  // still in scope.
  const auto model = dataSource_.at(path.section).at(path.row);
  if (model->itemType == KVFunctionReminderCellModel::kItemTypeAlarm) {
    pushClassNamed(kAlarmClassName);
  } else if (model->itemType == KVFunctionReminderCellModel::kItemTypeCallReminder) {
    // The delay text is built again when the hub shows next.
    KVFunctionReminderCellModelFactory::sharedInstance()->setFunctionReminderCellModels(std::nullopt);
    // Empty rows also defeat the early return in setConnectingContainerHiddenAnimated, so the next
    // viewWillAppear fetches new ones even if the connection has not changed. The alarm branch
    // keeps its rows.
    dataSource_.clear();
    pushClassNamed(kPhoneReminderClassName);
  }
}

// Does nothing if no screen can be made for the name; without a navigation controller the made
// screen is dropped.
void KVFunctionReminderViewController::pushClassNamed(const char* name) {
  auto made = ui::makeScreen(name, "KVFunctionReminderViewController");
  if (!made) return;
  if (auto navigation = navigationController()) navigation->pushViewController(made, true);
}

// As nothing is stored here, the row shows the value of getPhoneCallNotify() again the next time
// its cell is built, whatever was tapped. Switching off also presents the hint, whose completion
// is empty.
void KVFunctionReminderViewController::functionReminderCellSwitchFunctionReminderValueDidChanged(
    KVFunctionReminderCell&, platform::ui::Switch& sender) {
  // Only events: the hub writes nothing to the band or the store here.
  if (sender.isOn()) {
    ZRStat::logCountEventIDAttributes("ReminderComingCallOn_Off", {{"ClickStatus", "1"}});
    ZRStat::logUserNumberKindID("ReminderComingCallOnVolume");
    TLEnergyEventManager::eventFinished("1100001");
    KVLOG("SwitchCallIncomingNotify:[On]");
    return;
  }
  ZRStat::logCountEventIDAttributes("ReminderComingCallOn_Off", {{"ClickStatus", "0"}});
  auto hint = KVBluetoothIgnoreHintViewController::initWithTypeCompleted(1, [] {});
  presentViewController(hint, true);
  ZRStat::logCountEventID("ReminderRelieveConnectPage");
  KVLOG("SwitchCallIncomingNotify:[Off]");
}

// Runs also when a pushed screen covers the hub, so viewWillAppear has to subscribe again on
// return. The factory's rows are dropped, but dataSource_ stays and is shown again if the
// connection state is the same.
void KVFunctionReminderViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  bandStateDisposable_.unsubscribe();
  KVFunctionReminderCellModelFactory::sharedInstance()->setFunctionReminderCellModels(std::nullopt);
}

void KVFunctionReminderViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  looks::uploadChangedSettings();
}
