/*
 * Runs the screen of a bound band by turning two signals, the band's state and its battery
 * records, into header and table updates. Loading finds the outlets, builds the header presenter
 * from them and then wires the table; each appearance picks the bound or unbound container and
 * subscribes again, and disappearing ends both subscriptions. State changes go through
 * handleBandState to setConnected, which keeps the connected flag, the header, the row models and
 * the table in step. Taps and long presses on rows lead to the band actions, while the buttons
 * open the search, unbind and earlier screens. Row models come from a shared factory, so a change
 * to one outlives a table reload.
 */
#include "screens/devices/KVBandViewController.h"

#include <limits>

#include "band/firmware/PeripheralFirmware.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "shell/KVBandBoundHooks.h"
#include "screens/devices/KVBandCell.h"
#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVDevicesUnbindViewController.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/devices/KVReminderRecoverViewController.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "social/ZRStat.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVProgressLabel.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr double kRowHeight = 50;
// Height of both the unbind and the bind button; the table's height subtracts it too, so changing
// it moves the table's lower edge.
constexpr double kUnbindHeight = 44;
constexpr double kMargin = 16;

}  // namespace

// Drops the registrations that still name this object, so the notification center can't call it
// once it is destroyed.
KVBandViewController::~KVBandViewController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

// Returns a reference, so the empty value is a function static: a local one would be gone before
// the caller read it.
const std::optional<BandBatteryInfo>& KVBandViewController::batteryInfo() const {
  static const std::optional<BandBatteryInfo> kNone;
  return header_ ? header_->batteryInfo() : kNone;
}

// Looks each part up by its identifier below the root view. makeHeader copies these pointers, so
// this has to run before it. Much of the later code tests an outlet for null before use, and a new
// one should be treated the same way.
void KVBandViewController::connectOutlets() {
  const auto& root = view();
  notBindContainer = outlet<platform::ui::View>(root, kNotBindContainerId);
  buttonBindNewBand = outlet<platform::ui::Button>(root, kBindNewBandId);
  bindedContainer = outlet<platform::ui::View>(root, kBindedContainerId);
  tableView = outlet<KVLimitTableView>(root, kTableId);
  tableViewHeader = outlet<platform::ui::View>(root, kHeaderId);
  tableViewHeaderContainer = outlet<platform::ui::View>(root, kHeaderContainerId);
  unconnectButton = outlet<platform::ui::Button>(root, kUnbindId);
  connectedContainer = outlet<platform::ui::View>(root, kConnectedContainerId);
  imageViewConnected = outlet<platform::ui::ImageView>(root, kConnectedImageId);
  connectedBatteryContainer = outlet<platform::ui::View>(root, kBatteryContainerId);
  labelConnectedPowerNumber = outlet<KVProgressLabel>(root, kPowerNumberId);
  labelConnectedPowerPercent = outlet<platform::ui::Label>(root, kPowerPercentId);
  labelConnectedChargeDay = outlet<platform::ui::Label>(root, kChargeDayId);
  connectedLowPowerContainer = outlet<platform::ui::View>(root, kLowPowerContainerId);
  labelConnectedLowPower = outlet<platform::ui::Label>(root, kLowPowerLabelId);
  connectedFindingContainer = outlet<platform::ui::View>(root, kFindingContainerId);
  labelConnectedFinding = outlet<platform::ui::Label>(root, kFindingLabelId);
  notConnectedContainer = outlet<platform::ui::View>(root, kNotConnectedContainerId);
  imageViewNotConnected = outlet<platform::ui::ImageView>(root, kNotConnectedImageId);
  labelNotConnectedBottomTip = outlet<platform::ui::Label>(root, kBottomTipId);
  labelNotConnectedBottomPointTip = outlet<platform::ui::Label>(root, kPointTipId);
  canNotConnectedContainer = outlet<platform::ui::View>(root, kCanNotConnectContainerId);
  labelCanNotConnectedTip = outlet<platform::ui::Label>(root, kCanNotConnectTipId);
  buttonReConnected = outlet<platform::ui::Button>(root, kReconnectId);
  navigationContainer = outlet<platform::ui::View>(root, kNavigationContainerId);
  labelNavigationBandState = outlet<platform::ui::Label>(root, kNavigationStateId);
  buttonBack = outlet<platform::ui::Button>(root, kBackId);
}

void KVBandViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectOutlets();
  // The handlers are kept by views this screen owns, so a strong reference in them would keep the
  // screen alive through its own buttons.
  auto weak = weakSelfAs<KVBandViewController>();
  looks::onTap(buttonBack, weak, &KVBandViewController::buttonBackTapped);
  looks::onTap(unconnectButton, weak, &KVBandViewController::buttonUnbindTapped);
  looks::onTap(buttonBindNewBand, weak, &KVBandViewController::buttonBindNewBandTapped);
  looks::onTap(buttonReConnected, weak, &KVBandViewController::reConnectedBand);

  // The header: s(300) + 20 high, collapsing over the collapse distance and
  // never pulled down. The kit's table takes offsets strictly inside its
  // band, so an allowance of exactly 0 would refuse the resting offset 0.
  if (tableViewHeader)
    tableViewHeader->setFrame(Rect::make(0, 0, view()->bounds().size.width, looks::scaled(300) + 20));
  if (tableView) {
    tableView->setMinDraggingOffsetY(collapseDistance());
    tableView->setMaxDraggingOffsetY(std::numeric_limits<double>::denorm_min());
  }
  // Needs the outlets filled in, and has to come before setFirstLooks below, which uses header_
  // without a null test.
  makeHeader();

  subscribeBandState();
  // The bound and unbound containers are laid out over the whole screen, so the bar has to lie
  // above them for its back button to be seen and tapped.
  if (navigationContainer) view()->bringSubviewToFront(navigationContainer);
  auto self = selfAs<KVBandViewController>();
  // Cells are dequeued by the model's layoutName(), so each name a model can return has to be in
  // layoutNames(), or the table has no cell registered for its row. The factory must go on making
  // KVBandCell, as the dequeued cell is cast to it without a check.
  for (const char* name : KVBandCellModel::layoutNames()) {
    tableView->registerCellForReuseIdentifier(name, [](const std::string& identifier) {
      return platform::ui::TableViewCell::make<KVBandCell>(platform::ui::TableViewCellStyle::plain, identifier);
    });
  }
  tableView->rowHeight = kRowHeight;
  tableView->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView->dataSource = self;
  tableView->delegate = self;
  header_->setFirstLooks();
  if (unconnectButton)
    unconnectButton->setTitle(base::localized("zentrix_remove_zentrix"), platform::ui::ControlState::normal);

  // The press is recognized on the whole table; longPressed then works out which row lies under
  // it.
  auto press = platform::ui::LongPressGestureRecognizer::create();
  press->minimumPressDuration = kBroadcastPressSeconds;
  press->addAction([weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto screen = weak.lock()) screen->longPressed(recognizer);
  });
  tableView->addGestureRecognizer(press);
}

// Gives the presenter the views it draws in and a set of callbacks for what it must ask of the
// screen. The screen owns the presenter and the presenter keeps the callbacks, so they hold the
// screen weakly; a strong capture would make a cycle and neither would be freed. With the screen
// gone, the two questions answer false and the two requests do nothing.
void KVBandViewController::makeHeader() {
  auto weak = weakSelfAs<KVBandViewController>();
  Header::Host host;
  host.isConnected = [weak] {
    auto self = weak.lock();
    return self && self->connected_;
  };
  host.isInWindow = [weak] {
    auto self = weak.lock();
    return self && self->view()->window() != nullptr;
  };
  host.setNeedsLayout = [weak] {
    if (auto self = weak.lock()) self->view()->setNeedsLayout();
  };
  host.setFindRowEnabled = [weak](bool enabled) {
    if (auto self = weak.lock()) self->setFindRowEnabled(enabled);
  };
  // The pointers are copied at this moment, so an outlet assigned later would not reach the
  // header. Designated initializers have to follow the order in which the struct declares its
  // fields.
  looks::BandHeaderViews views{
      .header = tableViewHeader,
      .headerContainer = tableViewHeaderContainer,
      .connectedContainer = connectedContainer,
      .batteryContainer = connectedBatteryContainer,
      .lowPowerContainer = connectedLowPowerContainer,
      .findingContainer = connectedFindingContainer,
      .notConnectedContainer = notConnectedContainer,
      .canNotConnectContainer = canNotConnectedContainer,
      .connectedImage = imageViewConnected,
      .notConnectedImage = imageViewNotConnected,
      .powerNumber = labelConnectedPowerNumber,
      .powerPercent = labelConnectedPowerPercent,
      .chargeDay = labelConnectedChargeDay,
      .lowPower = labelConnectedLowPower,
      .finding = labelConnectedFinding,
      .bottomTip = labelNotConnectedBottomTip,
      .pointTip = labelNotConnectedBottomPointTip,
      .canNotConnectTip = labelCanNotConnectedTip,
      .stateLine = labelNavigationBandState,
      .reconnect = buttonReConnected,
  };
  header_ = std::make_shared<Header>(std::move(views), std::move(host));
}

// Places everything from the current bounds, so it can run any number of times. It also runs after
// each scroll step while connected, because scrollViewDidScroll asks for a new layout.
void KVBandViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  for (const auto& full : {notBindContainer, bindedContainer}) {
    if (full) full->setFrame(Rect::make(0, 0, width, height));
  }
  if (navigationContainer) {
    navigationContainer->setFrame(Rect::make(0, 0, width, looks::kNavigationBarHeight));
    if (buttonBack) buttonBack->setFrame(Rect::make(0, 20, 44, 44));
    auto title = outlet<platform::ui::Label>(navigationContainer, kTitleId);
    // Insets of 60 on both sides keep the title centered and clear of the 44-wide back button. The
    // title spans 20 to 46 from the top, and the state line starts right there at 46.
    if (title) title->setFrame(Rect::make(60, 20, width - 120, 26));
    if (labelNavigationBandState) labelNavigationBandState->setFrame(Rect::make(60, 46, width - 120, 16));
  }

  // Not bound: the picture, the guide and the bind button in the middle.
  if (notBindContainer) {
    const double side = looks::scaled(150);
    // y runs down the column: each part is placed at y, which then moves past it. The tip's height
    // depends on how its text wraps, so the button's place is known only after the label is laid
    // out. If the picture is absent its space is still kept; if the tip is absent the button moves
    // up to the tip's place.
    double y = height * 0.25;
    if (auto picture = outlet<platform::ui::ImageView>(notBindContainer, kNotBindImageId)) {
      picture->setFrame(Rect::make((width - side) / 2, y, side, side));
    }
    y += side + 24;
    if (auto tip = outlet<platform::ui::Label>(notBindContainer, kNotBindTipId)) {
      y = looks::placeWrappedLabel(tip.get(), 2 * kMargin, y, width - 4 * kMargin) + 24;
    }
    if (buttonBindNewBand) buttonBindNewBand->setFrame(Rect::make(2 * kMargin, y, width - 4 * kMargin, kUnbindHeight));
  }

  if (unconnectButton) {
    unconnectButton->setFrame(
        Rect::make(kMargin, height - kMargin - kUnbindHeight, width - 2 * kMargin, kUnbindHeight));
  }
  // Ends one margin above the unbind button. At a height of 667 the button starts at 667 - 16 - 44
  // = 607 and the table is 667 - 32 - 44 = 591 high, which leaves 16 between them.
  if (tableView) tableView->setFrame(Rect::make(0, 0, width, height - 2 * kMargin - kUnbindHeight));

  // Passes the current scroll offset along, so a layout in the middle of a scroll keeps the header
  // as far collapsed as it was.
  if (header_) header_->layout(width, tableView ? tableView->contentOffset().y : 0);
}

// ---- appearing ----

void KVBandViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
  // The screen draws its own bar.
  ui::hidePlatformBar(*this, animated);
  if (KVBandInfo::defaultBandInfo()->hasBindedBand()) {
    // Takes the connection as it stands now, since no state was followed while the screen was
    // hidden. This also fetches the rows again and reloads the table.
    setConnected(BandLogic::shareInstance()->isConnectedBand());
    header_->showStateLine("band_connecting_state");
    startTipsTimer();
    showBoundView(true);
  } else {
    showBoundView(false);
    header_->showStateLine("");
  }
  // Comes after the connecting line and the timer are set, so a state delivered from here on
  // replaces them and is not overwritten by them.
  subscribeBandState();
  subscribeBatteryInfo();
}

void KVBandViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  // Both steps below need a bound and connected band. Without one, a pending power number stays
  // pending for a later appearance.
  if (!KVBandInfo::defaultBandInfo()->hasBindedBand() || !connected_) return;
  if (header_->needToAnimatePowerNumberWhenAppear()) {
    header_->animatePendingPowerNumber(KVBandInfo::defaultBandInfo()->currentBatteryInfo());
  }
  offerFirmwareUpdateIfNeeded();
}

void KVBandViewController::offerFirmwareUpdateIfNeeded() {
  if (!PeripheralFirmware::isNeedUpgradeZenTrixFw()) return;
  KVLOG("Need update ZenTrix fw....");
  if (KVAppCommonInfo::defaultAppCommonInfo()->appSignForWithoutUpgradeFW() || isAlreayTipFwUpgradeAtLowPower_) return;
  // Set before presenting: closing the update screen makes this one appear again, and without the
  // flag the offer would come straight back. The flag belongs to this object, so a newly created
  // screen may offer the update once more.
  isAlreayTipFwUpgradeAtLowPower_ = true;
  presentViewController(std::make_shared<KVFirmwareUpdateViewController>(), true);
}

void KVBandViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  bandStateDisposable_.unsubscribe();
  batteryInfoDisposable_.unsubscribe();
}

// The two containers are always set to opposite values, so exactly one of them shows.
void KVBandViewController::showBoundView(bool bound) {
  if (notBindContainer) notBindContainer->setHidden(bound);
  if (bindedContainer) bindedContainer->setHidden(!bound);
}

// ---- the band's state ----

void KVBandViewController::subscribeBandState() {
  bandStateDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVBandViewController>();
  auto logic = BandLogic::shareInstance();
  bandStateDisposable_ = logic->bandStateSignal().subscribeNext([weak](const int64_t& state) {
    KVLOG(base::stringWithFormat("band vc, received sigal = %@", static_cast<long>(state)));
    if (auto self = weak.lock()) self->handleBandState(state);
  });
  // Asked for after subscribing, so the states this attempt produces reach the handler.
  logic->startConnect();
}

void KVBandViewController::handleBandState(int64_t state) {
  auto stateLine = [this](const char* key) {
    if (header_) header_->showStateLine(key);
  };
  switch (state) {
    // Leaves connected_ and the rows as they are; just the state line and the timer change until a
    // result arrives.
    case kBandStateConnecting:
      stateLine("band_connecting_state");
      startTipsTimer();
      break;
    // A failed attempt, Bluetooth turned off and a lost link look the same here: the rows are
    // locked and the timer stops.
    case kBandStateConnectFailed:
    case kBandStateBluetoothOff:
    case kBandStateDisconnected:
      stateLine("band_disConnect_state");
      setConnected(false);
      stopTipsTimer();
      break;
    case kBandStateConnected:
      stateLine("band_connect_state");
      stopTipsTimer();
      looks::readBatteryWithNotify();
      setConnected(true);
      break;
    default:
      break;
  }
}

void KVBandViewController::setConnected(bool connected) {
  // Set before the header is touched, because the presenter reads this flag back through its
  // isConnected callback.
  connected_ = connected;
  if (header_) {
    header_->showConnectedView(connected);
    if (connected) header_->showBatteryView();
  }
  // The rows ignore touches while not connected; the table itself does not,
  // as the cannot-connect view's button sits in its header.
  if (tableView) {
    tableView->allowsSelection = connected;
    tableView->setScrollEnabled(connected);
  }
  // The models have to be replaced before the reload, as the table's callbacks read dataSource_
  // for their counts and cells.
  dataSource_ = KVBandCellModelFactory::sharedInstance()->bandCellModelsWithConnectingState(connected);
  if (tableView) tableView->reloadData();
}

// ---- the battery ----

void KVBandViewController::subscribeBatteryInfo() {
  batteryInfoDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVBandViewController>();
  auto logic = BandLogic::shareInstance();
  batteryInfoDisposable_ =
      logic->batteryInfoSignal().subscribeNext([weak](const std::optional<BandBatteryInfo>& record) {
        // An empty record is dropped, so the last battery reading stays on screen.
        if (!record) return;
        if (auto self = weak.lock()) self->showBatteryInfoAnimated(record, true);
      });
  if (!logic->isConnectedBand()) return;
  // Shows the stored record at once and without animation, then asks the band for a new reading.
  // The subscription already exists by then, so a record published in answer is shown, animated.
  showBatteryInfoAnimated(KVBandInfo::defaultBandInfo()->currentBatteryInfo(), false);
  looks::readBatteryWithNotify();
}

void KVBandViewController::showBatteryInfoAnimated(const std::optional<BandBatteryInfo>& record, bool animated) {
  if (header_) header_->showBatteryInfoAnimated(record, animated);
}

// The presenter's way to lock and unlock the find-band row. It changes the factory's model, then
// the cell if one is on screen, and spares a full table reload.
void KVBandViewController::setFindRowEnabled(bool enabled) {
  auto row = KVBandCellModelFactory::sharedInstance()->rowOfType(KVBandCellModel::kItemFindBand);
  if (!row || row->enabled == enabled) return;
  // Unlocking is refused while the band is away, for instance when the link drops during a search;
  // locking is always allowed.
  if (enabled && !BandLogic::shareInstance()->isConnectedBand()) return;
  row->enabled = enabled;
  if (!tableView) return;
  // The path is fixed, so the find-band row has to stay first in the first section. When no cell
  // is found there, the model alone carries the change.
  if (auto cell = std::dynamic_pointer_cast<KVBandCell>(tableView->cellForRowAtIndexPath({0, 0}))) {
    cell->setEnabledWithModel(*row);
  }
}

// ---- the reading view ----

void KVBandViewController::startTipsTimer() {
  if (header_) header_->startTipsTimer();
}

void KVBandViewController::stopTipsTimer() {
  if (header_) header_->stopTipsTimer();
}

// Retries by subscribing again, since subscribeBandState also starts the connection. The timer
// stops here and starts afresh when the connecting state arrives.
void KVBandViewController::reConnectedBand() {
  if (header_) header_->hideCanNotConnectView();
  stopTipsTimer();
  subscribeBandState();
  subscribeBatteryInfo();
}

// ---- rows ----

std::optional<size_t> KVBandViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

size_t KVBandViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::shared_ptr<platform::ui::TableViewCell> KVBandViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // at() throws on a path outside the models, so dataSource_ must not change without a reload
  // right after it, as setConnected does.
  const auto& rows = dataSource_.at(path.section);
  const auto& model = rows.at(path.row);
  auto cell = std::static_pointer_cast<KVBandCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(model->layoutName(), path));
  auto info = KVBandInfo::defaultBandInfo();
  // These details are read from the band's stored information each time a cell is made, so a
  // reload is enough to show a changed value. They have to be in the model before
  // configureWithModel reads it.
  switch (model->itemType) {
    case KVBandCellModel::kItemWearPosition: {
      const std::string stored = info->getWearPosition();
      // A stored value that is neither of the two positions shows as empty text.
      model->itemDetailName = stored == kHand       ? base::localized("band_wrist")
                              : stored == kNecklace ? base::localized("band_necklace")
                                                    : std::string();
      break;
    }
    case KVBandCellModel::kItemFirmwareVersion:
      model->itemDetailName = info->prettyBandFirmwareVersion();
      break;
    case KVBandCellModel::kItemBandId:
      model->itemDetailName = info->currentPeripheralDeviceID();
      break;
    case KVBandCellModel::kItemMacAddress:
      model->itemDetailName = info->prettyBandMacAddr();
      break;
    default:
      break;
  }
  cell->configureWithModel(model);
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  // Set on each pass, both on and off, because a reused cell still has the value from its former
  // row.
  cell->setUserInteractionEnabled(connected_);
  return cell;
}

void KVBandViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                            const platform::ui::IndexPath& path) {
  // Done first, so the highlight also clears on the early returns below.
  table.deselectRowAtIndexPath(path, true);
  const auto& sections = KVBandCellModelFactory::sharedInstance()->bandCellModels();
  // The models come from the factory here and not from dataSource_, so a path that fits the table
  // is checked again before it is used.
  if (path.section >= sections.size() || path.row >= sections[path.section].size()) return;
  const auto& model = sections[path.section][path.row];
  if (model->itemType == KVBandCellModel::kItemFindBand) {
    if (!model->isEnabled()) return;
    findZentrix();
    ZRStat::logCountEventID("DeviceFindBand");
  } else if (model->itemType == KVBandCellModel::kItemWearPosition) {
    auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "", weakSelfAs<KVBandViewController>(), base::localized("public_cancel"), "",
        {base::localized("band_wrist"), base::localized("band_necklace")});
    if (!sheet) return;
    sheet->setTag(kWearSheetTag);
    sheet->showInView(view());
  }
}

void KVBandViewController::actionSheetClickedButtonAtIndex(KVActionSheet& actionSheet, long buttonIndex) {
  if (actionSheet.tag() != kWearSheetTag || buttonIndex == actionSheet.cancelButtonIndex()) return;
  if (buttonIndex != 0 && buttonIndex != 1) return;
  setWearPosition(buttonIndex == 0 ? kHand : kNecklace);
  // The cell reads the stored position again during the reload, which is how the new choice
  // reaches its row.
  if (tableView) tableView->reloadData();
}

// ---- find band, wear position, broadcast ----

void KVBandViewController::findZentrix() {
  auto weak = weakSelfAs<KVBandViewController>();
  actions_.findBand({
      .started =
          [this] {
            if (header_) header_->showStatusView(base::localized("band_searching"));
          },
      .vibrated =
          [weak] {
            if (auto self = weak.lock()) self->header_->hideStatusText();
          },
      .unlocked =
          [weak] {
            if (auto self = weak.lock()) {
              self->showBatteryInfoAnimated(KVBandInfo::defaultBandInfo()->currentBatteryInfo(), false);
            }
          },
  });
}

void KVBandViewController::setWearPosition(const std::string& position) {
  looks::BandActions::setWearPosition(position);
}

void KVBandViewController::longPressed(platform::ui::GestureRecognizer& recognizer) {
  // A long press reports several states as it goes on; acting on the first alone toggles the
  // switch once per press.
  if (recognizer.state() != platform::ui::GestureRecognizer::State::began || !tableView) return;
  const auto path = tableView->indexPathForRowAtPoint(recognizer.locationInView(tableView.get()));
  // The item type's value is used as a row number, so the address row has to sit in the first
  // section at the position equal to kItemMacAddress. Adding or moving rows above it without
  // changing the enum would put the switch on another row.
  if (!path || path->section != 0 || path->row != KVBandCellModel::kItemMacAddress) return;
  toggleBroadcast();
}

void KVBandViewController::toggleBroadcast() { looks::BandActions::toggleBroadcast(); }

// ---- header collapse ----

void KVBandViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  // While not connected the header is left alone, as setConnected has also turned scrolling off.
  if (!connected_ || !header_) return;
  header_->collapse(scrollView.contentOffset().y);
  view()->setNeedsLayout();
}

// ---- bind, unbind, back ----

void KVBandViewController::buttonBindNewBandTapped() {
  auto search = std::make_shared<KVBandSearchViewController>();
  search->setViewType(0);
  // The search reports back through this delegate, and bandSearchViewControllerDidDismiss then
  // carries on with the pairing screen. It is presented in a navigation controller of its own, so
  // its screens don't join this screen's stack.
  search->setDelegate(selfAs<KVBandViewController>());
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(search);
  navigation->setNavigationBarHidden(true);
  presentViewController(navigation, false);
}

void KVBandViewController::bandSearchViewControllerDidDismiss(KVBandSearchScreen&) {
  auto pairing = std::make_shared<KVBandPairingModeViewController>();
  auto weak = weakSelfAs<KVBandViewController>();
  // Held weakly, as the pairing screen keeps this block and may outlive this one. The position is
  // stored before the call setting is restored.
  pairing->setSaveBlock([weak](const std::string& position) {
    auto self = weak.lock();
    if (!self) return;
    self->setWearPosition(position);
    self->restorePhoneCallSetting();
  });
  if (auto navigation = navigationController()) navigation->pushViewController(pairing, false);
}

void KVBandViewController::restorePhoneCallSetting() {
  // A stored delay of 0 or less means there is nothing to recover: the setting is rewritten at
  // once and no prompt appears. A stored 5, say, skips the rewrite and brings up the prompt 0.25 s
  // later.
  if (KVFunctionReminderHelper::integerValue(KVBandInfo::defaultBandInfo()->getPhoneCallNotify()) <= 0) {
    KVBandBoundHooks::rewritePhoneCallSetting();
    return;
  }
  auto weak = weakSelfAs<KVBandViewController>();
  platform::mainQueue().after(kRecoverPromptDelay, [weak] {
    // The screen may be closed within the delay, in which case no prompt is presented.
    if (auto self = weak.lock()) self->presentViewController(std::make_shared<KVReminderRecoverViewController>(), true);
  });
}

void KVBandViewController::buttonUnbindTapped() {
  ZRStat::logCountEventID("DeviceReleaseBand");
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVDevicesUnbindViewController>(), true);
  }
}

void KVBandViewController::buttonBackTapped() {
  auto navigation = navigationController();
  if (!navigation) return;
  // Goes back to the device list wherever it lies in the stack, passing over the screens between.
  // With a stack of list, search and this screen, one tap returns to the list; with no list in it,
  // the last line goes back a single step.
  for (const auto& screen : navigation->viewControllers()) {
    if (screen->isKindOfClass(kMyDevicesClassName) || std::string(screen->className()) == kMyDevicesClassName) {
      // Posted before the pop, so observers hear of it before the move back begins.
      base::NotificationCenter::defaultCenter().postNotificationName(kRefreshDevicesNotification);
      navigation->popToViewController(screen, true);
      // Leaving right after the pop also ends the walk over a stack that has just changed.
      return;
    }
  }
  navigation->popViewControllerAnimated(true);
}
