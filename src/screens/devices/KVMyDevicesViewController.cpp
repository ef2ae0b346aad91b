/*
 * Builds the my-devices page in code and keeps its list, banner and empty view in step with
 * bindings and connections. buildLayout tags each part with an identifier, connectOutlets finds
 * the parts again by those identifiers, and viewDidLayoutSubviews gives them their frames. The
 * rows come from the cell model factory into dataSource_, and the table callbacks read them from
 * there. connectedZentrix_ ties the paths together: it is set by the connection check, the
 * band-state handler and the banner's slide, and it decides whether the rows below the first
 * section are enabled. The band and battery subscriptions start on appearance when a band is bound
 * and end on disappearance, and asynchronous callbacks hold the screen weakly.
 */
#include "screens/devices/KVMyDevicesViewController.h"

#include <string>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "ble/core/BLEHospital.h"
#include "cloud/user/KVProfileNetworkTask.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/ScaleLogic.h"
#include "screens/devices/KVAddDeviceViewController.h"
#include "screens/devices/KVMyDevicesManager.h"
#include "screens/devices/KVMyDevicesTableViewCell.h"
#include "screens/devices/detail/BannerSteps.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

// The footer height is the sum of what viewDidLayoutSubviews places in it: 16 margin, 50 button, 8
// gap and 36 text make 110. Change one of these and the others have to follow.
constexpr double kFooterHeight = 110;
constexpr double kAddButtonHeight = 50;
constexpr double kMargin = 16;
constexpr const char* kFooterId = "myDevices.footer";
constexpr const char* kAddImageId = "myDevices.addImage";
constexpr const char* kAddTextId = "myDevices.addText";
constexpr const char* kAddImage = "mydevice_add_icon";

// Base look shared by the page's text labels. A caller may override it afterwards, as the add text
// does with a larger font and a darker colour. The identifier matters where a label is looked up
// later; the know-more texts are reached through their parent's subviews instead.
std::shared_ptr<platform::ui::Label> caption(const char* id, const std::string& text) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(id);
  label->setFont(KVAppFonts::systemFontOfSize(13));
  label->setTextColor(KVAppColor::kvLightGrayTextColor());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setNumberOfLines(0);
  label->setText(text);
  return label;
}

}  // namespace

// viewDidLoad registers the observer under this raw pointer, so the entry has to leave the centre
// before the address becomes invalid. The observer's closure holds only a weak reference and so
// does not keep the screen alive.
KVMyDevicesViewController::~KVMyDevicesViewController() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
}

// Builds the tree without an instance, so nothing here can touch an outlet or a delegate. Most
// views start without a frame, because viewDidLayoutSubviews sets the frames once the real bounds
// are known. The device view and the empty view are siblings covering the same area;
// showDeviceView shows one and hides the other.
std::shared_ptr<platform::ui::View> KVMyDevicesViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());

  auto devices = platform::ui::View::create();
  devices->setAccessibilityIdentifier(kDeviceViewId);
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  table->setClipsToBounds(true);
  // The table places its footer; only the footer's height is the layout's.
  auto footer =
      platform::ui::View::create(Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, kFooterHeight));
  footer->setAccessibilityIdentifier(kFooterId);
  auto add = platform::ui::Button::create();
  add->setAccessibilityIdentifier(kAddDevicesButtonId);
  add->setBackgroundColor(platform::ui::Color::white());
  add->setTitle(base::localized("mydevice_addDevice"), platform::ui::ControlState::normal);
  add->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  add->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  add->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  footer->addSubview(add);
  auto knowMore = platform::ui::View::create();
  knowMore->setAccessibilityIdentifier(kKnowMoreId);
  // The caption is the only child of this view. Layout stretches every subview of it to the full
  // bounds, so a second child added here would lie over the text.
  knowMore->addSubview(caption("myDevices.knowMoreText", base::localized("mydeice_instruction_zentrix")));
  footer->addSubview(knowMore);
  table->setTableFooterView(footer);
  devices->addSubview(table);
  auto container = platform::ui::View::create();
  container->setAccessibilityIdentifier(kContainerId);
  container->setClipsToBounds(true);
  container->setBackgroundColor(KVAppColor::kvConnectingColor());
  // The banner comes from its own interface file and carries its own identifier, kBannerId, which
  // connectOutlets uses to find it inside this container.
  container->addSubview(KVFunctionReminderErrorView::loadFromNib());
  devices->addSubview(container);
  root->addSubview(devices);

  auto empty = platform::ui::View::create();
  empty->setAccessibilityIdentifier(kAddDeviceViewId);
  auto plus = platform::ui::ImageView::create();
  plus->setAccessibilityIdentifier(kAddImageId);
  plus->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  plus->setImage(looks::imageNamed(kAddImage));
  empty->addSubview(plus);
  auto addText = caption(kAddTextId, base::localized("mydevice_addDevice"));
  addText->setFont(KVAppFonts::systemFontOfSize(16));
  addText->setTextColor(KVAppColor::kvDarkTextColor());
  empty->addSubview(addText);
  // The support label starts empty; viewDidLoad gives it its text and hides it.
  empty->addSubview(caption(kSupportLabelId, ""));
  auto knowMoreEmpty = platform::ui::View::create();
  knowMoreEmpty->setAccessibilityIdentifier(kKnowMoreNoDeviceId);
  knowMoreEmpty->addSubview(caption("myDevices.knowMoreNoDeviceText", base::localized("mydeice_instruction_zentrix")));
  empty->addSubview(knowMoreEmpty);
  root->addSubview(empty);

  root->addSubview(KVNavigationBarView::titleBar(
                       platform::ui::Screen::main().bounds().size.width, base::localized("mydevice_myDevices"),
                       {.bar = kNavigationId, .back = kBackId, .title = kTitleId}, looks::kTitleBarLook)
                       .bar);
  return root;
}

// Each identifier must match one set in buildLayout, or the outlet cannot be found. Later code
// checks most outlets for null, but viewDidLoad uses deviceTableView without a check, so the table
// has to be present.
void KVMyDevicesViewController::connectOutlets() {
  const auto& root = view();
  navigationContainer = outlet<platform::ui::View>(root, kNavigationId);
  navigationTitle = outlet<platform::ui::Label>(root, kTitleId);
  buttonBack = outlet<platform::ui::Button>(root, kBackId);
  deviceView = outlet<platform::ui::View>(root, kDeviceViewId);
  deviceTableView = outlet<platform::ui::TableView>(root, kTableId);
  connectingContainer = outlet<platform::ui::View>(root, kContainerId);
  errorView = outlet<KVFunctionReminderErrorView>(root, KVFunctionReminderErrorView::kBannerId);
  addDeviceView = outlet<platform::ui::View>(root, kAddDeviceViewId);
  konwMoreView = outlet<platform::ui::View>(root, kKnowMoreId);
  konwMoreView_noDevice = outlet<platform::ui::View>(root, kKnowMoreNoDeviceId);
  tarlinSupportLabel = outlet<platform::ui::Label>(root, kSupportLabelId);
  addDeviceToUnbindButton = outlet<platform::ui::Button>(root, kAddDevicesButtonId);
}

// The outlets are connected first because everything after depends on them. The table gets its
// cell makers, data source and delegate before configDataSource reloads it, so the first reload
// already finds them in place.
void KVMyDevicesViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectOutlets();
  auto self = selfAs<KVMyDevicesViewController>();
  auto weak = weakSelfAs<KVMyDevicesViewController>();
  if (errorView) errorView->setDelegate(self);
  looks::onTap(buttonBack, weak, &KVMyDevicesViewController::back);
  looks::onTap(addDeviceToUnbindButton, weak, &KVMyDevicesViewController::addDevices);
  // Registers one cell maker for each accessory type, 0, 1 and 2, under the identifier that
  // tableViewCellForRowAtIndexPath asks for. A new accessory type needs this bound raised, or its
  // rows have no registered cell.
  for (int64_t accessory = 0; accessory < 3; ++accessory) {
    deviceTableView->registerCellForReuseIdentifier(
        KVMyDevicesTableViewCell::reuseIdentifierForAccessoryType(accessory), [](const std::string& identifier) {
          return platform::ui::TableViewCell::make<KVMyDevicesTableViewCell>(platform::ui::TableViewCellStyle::plain,
                                                                             identifier);
        });
  }
  deviceTableView->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  deviceTableView->dataSource = self;
  deviceTableView->delegate = self;

  if (addDeviceView) {
    auto tap = platform::ui::TapGestureRecognizer::create();
    tap->addAction([weak](platform::ui::GestureRecognizer&) {
      if (auto screen = weak.lock()) screen->addDeviceViewTapped();
    });
    addDeviceView->addGestureRecognizer(tap);
  }
  // This observer lasts as long as the screen, unlike the band and battery subscriptions, so the
  // rows are also rebuilt when the notice arrives while another page is on top.
  base::NotificationCenter::defaultCenter().addObserver(this, kRefreshNotification, [weak](const base::Notification&) {
    if (auto screen = weak.lock()) screen->configDataSource();
  });
  configDataSource();
  // Both know-more texts, the one in the table footer and the one on the empty view, are shown
  // only when the app language is simplified Chinese.
  const bool chinese = KVAPPLanguage::isSimplifiedChinese();
  for (const auto& knowMore : {konwMoreView, konwMoreView_noDevice}) {
    if (knowMore) knowMore->setHidden(!chinese);
  }
  if (tarlinSupportLabel) {
    tarlinSupportLabel->setHidden(true);
    tarlinSupportLabel->setText(base::localized("mydevice_tarlin_can_support"));
  }
  // On the 3.5-inch screen the add picture starts at 20 instead of 60, which moves it and the
  // texts under it up by 40 points. The value is read at the next layout pass.
  if (KVDeviceHelper::deviceHas3Point5InchScreen()) addDeviceTopConstraint = 20;
}

// Computes every frame from the current bounds and the two stored top constraints, so it can run
// any number of times. To move the banner or the add picture, change the constraint and ask for
// layout; a frame set directly is overwritten here.
void KVMyDevicesViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double top = looks::kNavigationBarHeight;
  if (navigationContainer) KVNavigationBarView::layoutTitleBar(*navigationContainer, width);
  if (deviceView) deviceView->setFrame(Rect::make(0, top, width, height - top));
  if (connectingContainer) {
    connectingContainer->setFrame(Rect::make(0, connectingContainerTopConstraint, width, kContainerHeight));
    if (errorView) errorView->setFrame(Rect::make(0, 0, width, kContainerHeight));
  }
  if (deviceTableView) {
    // The table begins where the banner ends, in the device view's coordinates. Shown, the offset
    // 0 gives 0 + 44 = 44; hidden, -44 + 44 = 0, so the table takes the whole device view. The
    // same value is subtracted from the height, which keeps the table's bottom edge at the bottom
    // of the page.
    const double tableTop = connectingContainerTopConstraint + kContainerHeight;
    deviceTableView->setFrame(Rect::make(0, tableTop, width, height - top - tableTop));
  }
  // The button and the know-more text are placed in the footer's coordinates: the button covers 16
  // to 66 and the text 74 to 110, the footer's lower edge.
  if (outlet<platform::ui::View>(deviceTableView, kFooterId)) {
    if (addDeviceToUnbindButton) addDeviceToUnbindButton->setFrame(Rect::make(0, kMargin, width, kAddButtonHeight));
    if (konwMoreView) {
      konwMoreView->setFrame(Rect::make(kMargin, kMargin + kAddButtonHeight + 8, width - 2 * kMargin, 36));
      for (const auto& text : konwMoreView->subviews()) text->setFrame(konwMoreView->bounds());
    }
  }
  if (addDeviceView) {
    addDeviceView->setFrame(Rect::make(0, top, width, height - top));
    // The parts of the empty view are stacked with a running y. With a side of 120 and the usual
    // top of 60, the picture ends at 180, the add text starts at 196 and the support label at 228.
    const double side = looks::scaled(120);
    double y = addDeviceTopConstraint;
    if (auto plus = outlet<platform::ui::ImageView>(addDeviceView, kAddImageId)) {
      plus->setFrame(Rect::make((width - side) / 2, y, side, side));
    }
    y += side + 16;
    if (auto text = outlet<platform::ui::Label>(addDeviceView, kAddTextId)) {
      text->setFrame(Rect::make(kMargin, y, width - 2 * kMargin, 24));
    }
    y += 32;
    if (tarlinSupportLabel) tarlinSupportLabel->setFrame(Rect::make(kMargin, y, width - 2 * kMargin, 36));
    if (konwMoreView_noDevice) {
      // This text is placed from the bottom instead of the stack: it starts 60 above the lower
      // edge and is 36 high, which leaves 24 free beneath it.
      konwMoreView_noDevice->setFrame(Rect::make(kMargin, height - top - 60, width - 2 * kMargin, 36));
      for (const auto& text : konwMoreView_noDevice->subviews()) text->setFrame(konwMoreView_noDevice->bounds());
    }
  }
}

// The connection check runs at once, while the watch binding is answered later and rebuilds the
// rows then. The band subscriptions are made only when a band is bound, so a user with just a
// watch gets no band events here.
void KVMyDevicesViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  looks::defaultStatusBar();
  ui::hidePlatformBar(*this, animated);
  configWatchBindState();
  checkConnectedState();
  if (KVMyDevicesManager::hasBindZentrix()) {
    subscribeBandState();
    subscribeBatteryInfo();
  }
}

// Puts back the light status bar that viewWillAppear replaced, and drops both subscriptions so
// that band events do not drive a page that is off screen. The next appearance subscribes again.
void KVMyDevicesViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
  bandStateDisposable_.unsubscribe();
  batteryInfoDisposable_.unsubscribe();
}

// ---- rows ----

void KVMyDevicesViewController::showDeviceView(bool show) {
  if (deviceView) deviceView->setHidden(!show);
  if (addDeviceToUnbindButton) addDeviceToUnbindButton->setHidden(!show);
  if (addDeviceView) addDeviceView->setHidden(show);
}

// Reads the binding state and chooses between the list and the empty view. It runs on load, on the
// refresh notice and after a successful watch-binding request, so it must stay safe to repeat.
void KVMyDevicesViewController::configDataSource() {
  const int64_t status = KVMyDevicesManager::bindDeviceStatus();
  if (status == KVMyDevicesManager::kNothing) {
    showDeviceView(false);
  } else {
    dataSource_ = KVMyDevicesCellModelFactory::myDevicesCellModels();
    showDeviceView(true);
    // With only a watch bound there is no band to wait for, so the connection banner is hidden,
    // without animation.
    if (status == KVMyDevicesManager::kWatchOnly) setConnectingContainerHiddenAnimated(true, false);
  }
  // This step can only raise the flag. A band that is not connected leaves it as it was;
  // checkConnectedState is the one that takes over the answer either way.
  if (BandLogic::shareInstance()->isConnectedBand()) connectedZentrix_ = true;
  connectedScale_ = ScaleLogic::defaultControl()->isConnectedScale();
  if (deviceTableView) deviceTableView->reloadData();
}

std::optional<size_t> KVMyDevicesViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

// A section beyond the current rows counts as empty instead of being read out of range.
size_t KVMyDevicesViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

// The path has to lie within dataSource_, since at() throws for one outside it. The height and
// selection callbacks check the path themselves.
std::shared_ptr<platform::ui::TableViewCell> KVMyDevicesViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const auto& rows = dataSource_.at(path.section);
  const auto& model = rows.at(path.row);
  // The static cast holds because viewDidLoad registers only KVMyDevicesTableViewCell under these
  // identifiers. Registering another cell class for one of them would make the cast undefined
  // behaviour.
  auto cell = std::static_pointer_cast<KVMyDevicesTableViewCell>(table.dequeueReusableCellWithIdentifierForIndexPath(
      KVMyDevicesTableViewCell::reuseIdentifierForAccessoryType(model->accessoryType), path));
  // The devices are always open; the reminders need the band connected.
  const bool enabled = path.section == 0 || connectedZentrix_;
  // The result is stored in the model as well as handed to the cell. It is worked out again each
  // time a cell is requested, so a change of connectedZentrix_ reaches the reminder rows only
  // after the table reloads.
  model->enabled = enabled;
  cell->configureWithModelEnable(model, enabled);
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  return cell;
}

// A path outside the current rows gets the normal height of 80; within them, only the short
// accessory type gets 50.
std::optional<double> KVMyDevicesViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                  const platform::ui::IndexPath& path) {
  if (path.section >= dataSource_.size() || path.row >= dataSource_[path.section].size()) return kRowHeight;
  return dataSource_[path.section][path.row]->accessoryType == KVMyDevicesCellModel::kAccessoryShort ? kShortRowHeight
                                                                                                     : kRowHeight;
}

std::optional<double> KVMyDevicesViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) {
  return kSectionHeaderHeight;
}

void KVMyDevicesViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                 const platform::ui::IndexPath& path) {
  // The row is deselected before the range check, so the highlight goes even when the path no
  // longer matches a row or the item opens nothing.
  table.deselectRowAtIndexPath(path, true);
  if (path.section >= dataSource_.size() || path.row >= dataSource_[path.section].size()) return;
  switch (dataSource_[path.section][path.row]->itemType) {
    case KVMyDevicesCellModel::kItemBand:
      looks::pushClassNamed(*this, kBandClassName, true);
      break;
    case KVMyDevicesCellModel::kItemWatch:
      looks::pushClassNamed(*this, kWatchGuideClassName, true);
      break;
    case KVMyDevicesCellModel::kItemCallReminder:
    case KVMyDevicesCellModel::kItemAlarms: {
      // The reminder screens draw in the platform's bar; this page hides it
      // again when it shows.
      ui::showPlatformBar(*this, true);
      const bool call = dataSource_[path.section][path.row]->itemType == KVMyDevicesCellModel::kItemCallReminder;
      looks::pushClassNamed(*this, call ? kPhoneReminderClassName : kAlarmClassName, true);
      break;
    }
    default:
      break;
  }
}

// ---- the watch binding ----

void KVMyDevicesViewController::configWatchBindState() {
  if (!platform::Reachability::sharedManager().isReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  ZRProgressHUD::showHUDWithStatus(base::localized("public_loading"));
  auto weak = weakSelfAs<KVMyDevicesViewController>();
  platform::globalAsync([weak] {
    KVProfileNetworkTask().getUserWatchBindInfoWithCompeletion(
        [weak](bool success, const std::optional<std::string>&, const base::json&, int64_t) {
          // A token failure may answer on the calling queue.
          platform::mainQueue().async([weak, success] {
            // The progress display is dismissed before the checks, because it is shared and must
            // go away even when the request failed or the screen no longer exists.
            ZRProgressHUD::dismiss();
            auto self = weak.lock();
            if (!self || !success) return;
            self->configDataSource();
          });
        });
  });
}

// ---- connection ----

void KVMyDevicesViewController::checkConnectedState() {
  connectedZentrix_ = BandLogic::shareInstance()->isConnectedBand();
  connectedScale_ = ScaleLogic::defaultControl()->isConnectedScale();
  if (errorView) {
    int64_t type;
    if (connectedZentrix_ && connectedScale_) {
      type = KVFunctionReminderErrorTypeBandAndScaleConnected;
    } else if (connectedZentrix_) {
      type = KVFunctionReminderErrorTypeBandConnected;
    } else if (connectedScale_) {
      type = KVFunctionReminderErrorTypeScaleConnected;
    } else {
      type = BLEHospital::defaultInstance()->blueToothHasOpened() ? KVFunctionReminderErrorTypeConnecting
                                                                  : KVFunctionReminderErrorTypeBluetoothOff;
    }
    errorView->setErrorType(type);
  }
  if (!connectedZentrix_) return;
  if (deviceTableView) deviceTableView->reloadData();
  refreshBandBatteryIcon();
}

// Here hidden also stands for the band's connected state: hiding the banner sets connectedZentrix_
// to true and showing it sets it to false. If the flag already equals hidden and there are rows,
// the call returns without moving anything. With the flag false and rows loaded, a call with false
// does nothing, while a call with true reloads the rows and slides the banner.
void KVMyDevicesViewController::setConnectingContainerHiddenAnimated(bool hidden, bool animated) {
  if (connectedZentrix_ == hidden && !dataSource_.empty()) return;
  connectedZentrix_ = hidden;
  dataSource_ = KVMyDevicesCellModelFactory::myDevicesCellModels();
  if (deviceTableView) deviceTableView->reloadData();
  if (!connectingContainer) return;
  // The container's place is the top of the device view, under the title bar.
  auto weak = weakSelfAs<KVMyDevicesViewController>();
  // The slide reports its offset through the callback. Storing it and asking for layout lets
  // viewDidLayoutSubviews place the banner and the table from the same number, so a later layout
  // pass does not undo the slide.
  looks::slideConnectingContainer(connectingContainer, deviceTableView, 0, hidden, animated, [weak](double offset) {
    if (auto self = weak.lock()) {
      self->connectingContainerTopConstraint = offset;
      self->view()->setNeedsLayout();
    }
  });
}

// The old subscription is dropped first, so calling this again, as reconnectZentrix does, never
// leaves two handlers running for one state.
void KVMyDevicesViewController::subscribeBandState() {
  bandStateDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVMyDevicesViewController>();
  bandStateDisposable_ = BandLogic::shareInstance()->bandStateSignal().subscribeNext([weak](const int64_t& state) {
    KVLOG(base::stringWithFormat("mydevice vc, received sigal = %@", static_cast<long>(state)));
    if (auto self = weak.lock()) self->handleBandState(state);
  });
}

void KVMyDevicesViewController::handleBandState(int64_t state) {
  switch (state) {
    case kBandStateConnectFailed:
      setConnectingContainerHiddenAnimated(false, true);
      if (errorView) errorView->showErrorTip();
      break;
    case kBandStateConnected:
      ZRStat::logCountEventIDAttributes("ReminderPage", {{"ConnectStatus", "1"}});
      connectedZentrix_ = true;
      // checkConnectedState reads the connection from BandLogic again, so that answer, not the
      // value set just above, is what the banner and the rows end up with.
      checkConnectedState();
      break;
    case kBandStateBluetoothOff:
      setConnectingContainerHiddenAnimated(false, true);
      if (errorView) errorView->setErrorType(KVFunctionReminderErrorTypeBluetoothOff);
      break;
    case kBandStateBluetoothOn: {
      // Bluetooth coming on restarts the connection only when the banner shows one of three
      // failure messages and the band is not connected. If it shows connecting, an attempt is
      // taken to be under way and no second one is started.
      const int64_t type = errorView ? errorView->errorType() : 0;
      const bool failing = type == KVFunctionReminderErrorTypeNearby ||
                           type == KVFunctionReminderErrorTypeBluetoothRestart ||
                           type == KVFunctionReminderErrorTypeBluetoothOff;
      if (failing && !connectedZentrix_) reconnectZentrix();
      break;
    }
    case kBandStateDisconnected:
      ZRStat::logCountEventIDAttributes("ReminderPage", {{"ConnectStatus", "0"}});
      connectedZentrix_ = false;
      // The banner is brought up to date before the retry, which then starts a new connection or,
      // with Bluetooth off, stops at that message.
      checkConnectedState();
      reconnectZentrix();
      break;
    default:
      break;
  }
}

// Shared by the banner's retry, a lost connection and Bluetooth coming back on. With Bluetooth off
// it only sets the message and starts nothing; the Bluetooth-on state can then call it again.
// Otherwise it starts connecting, renews both subscriptions and finally sets the banner from the
// current state.
void KVMyDevicesViewController::reconnectZentrix() {
  ZRStat::logCountEventID("ReminderRetryConnect");
  setConnectingContainerHiddenAnimated(false, true);
  if (!BLEHospital::defaultInstance()->blueToothHasOpened()) {
    if (errorView) errorView->setErrorType(KVFunctionReminderErrorTypeBluetoothOff);
    return;
  }
  BandLogic::shareInstance()->startConnect();
  subscribeBandState();
  subscribeBatteryInfo();
  checkConnectedState();
}

void KVMyDevicesViewController::reconnect() {
  // Kept as the page always did: one tap records the retry twice, here and
  // in the reconnection.
  ZRStat::logCountEventID("ReminderRetryConnect");
  setConnectingContainerHiddenAnimated(false, true);
  // Gives the tap an immediate answer. If Bluetooth is off, reconnectZentrix replaces this message
  // straight away.
  if (errorView) errorView->setErrorType(KVFunctionReminderErrorTypeConnecting);
  reconnectZentrix();
}

// ---- battery ----

void KVMyDevicesViewController::subscribeBatteryInfo() {
  batteryInfoDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVMyDevicesViewController>();
  auto logic = BandLogic::shareInstance();
  batteryInfoDisposable_ =
      logic->batteryInfoSignal().subscribeNext([weak](const std::optional<BandBatteryInfo>& record) {
        if (!record) return;
        // The record is stored before the screen is looked up, so it is kept even if the screen
        // has gone. A failed save is only logged, and the picture is still refreshed from the
        // updated store.
        auto store = KVBandInfo::defaultBandInfo();
        store->updateBatteryInfo(record);
        if (!store->saveToFile()) KVERR("the band store was not saved");
        if (auto self = weak.lock()) self->refreshBandBatteryIcon();
      });
  if (!logic->isConnectedBand()) return;
  refreshBandBatteryIcon();
  looks::readBatteryWithNotify();
}

// Updates the battery picture in the first row of the first section directly, without reloading
// the table. If the table has no cell for that row at the moment, the cast gives null and nothing
// is done.
void KVMyDevicesViewController::refreshBandBatteryIcon() {
  if (!deviceTableView) return;
  auto cell = std::dynamic_pointer_cast<KVMyDevicesTableViewCell>(deviceTableView->cellForRowAtIndexPath({0, 0}));
  if (cell) {
    cell->updateBatteryImageViewWithNameEnable(
        KVMyDevicesManager::deviceBatteryValueImageNameWithType(KVMyDevicesManager::kDeviceBand), true);
  }
}

// ---- the add-device page, back ----

void KVMyDevicesViewController::addDeviceViewTapped() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVAddDeviceViewController>(), true);
  }
}

// Opens the same add-device page as a tap on the empty view, but in its compact form. The view
// type is set before the push, so the page has it before it loads. Without a navigation controller
// the new page is simply dropped.
void KVMyDevicesViewController::addDevices() {
  auto add = std::make_shared<KVAddDeviceViewController>();
  add->setViewType(KVAddDeviceViewController::kViewTypeCompact);
  if (auto navigation = navigationController()) navigation->pushViewController(add, true);
}

void KVMyDevicesViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
