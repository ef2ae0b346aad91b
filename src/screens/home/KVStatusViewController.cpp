// The home screen's life cycle, its collaborators, the table's delegate and
// the screens it opens.
#include "screens/home/KVStatusViewController.h"
#include "screens/home/detail/StatusIds.h"

#include <string>

#include "activity/KVDayDetailOpening.h"
#include "activity/KVDayModel.h"
#include "activity/KVReachGoalObserver.h"
#include "band/control/BandLogicBase.h"
#include "band/schedule/KVMainLogic.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/health/KVAppleHealth.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserInteractionHistory.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "screens/home/HomeTimelineTable.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusBigCircleView.h"
#include "screens/home/KVStatusGoalShareVC.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/KVStatusImageConfig.h"
#include "screens/home/detail/HomeImages.h"
#include "screens/home/detail/OpenLatch.h"
#include "shell/KVAPPUpgradeInfo.h"
#include "shell/KVApplicationSettingNetworkTask.h"
#include "shell/KVBandBoundHooks.h"
#include "shell/KVLocalNotificationPushRespond.h"
#include "screenapi/KVRunDetailInputs.h"
#include "social/ZRStat.h"
#include "sport/KVSportRunItem.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/views/KVAppAvatar.h"
#include "ui/views/KVDrawnViews.h"
#include "ui/navigation/OpenScreen.h"
#include "web/KVWebViewController.h"

namespace detail = screens::home::detail;

namespace {

using platform::ui::IndexPath;
using platform::ui::outlet;

constexpr const char* kClockChangedNotification = "NSSystemClockDidChangeNotification";
constexpr double kAvatarBorderAlpha = 0.24;
constexpr double kPageControlScale = 0.8;
constexpr const char* kWho = "KVStatusViewController";

// Makes the first screen of a storyboard. A failure is logged and gives null, which the caller has
// to check before using the screen.
std::shared_ptr<platform::ui::ViewController> madeStoryboard(const char* name) {
  auto made = platform::ui::NibRegistry::shared().instantiateInitialViewController(name);
  if (made.ok()) return made.value();
  KVERR(made.error().message);
  return nullptr;
}

// Asked anew at each use. It decides the table's insets when the view loads and whether a tapped
// goal row opens the share screen.
bool interfaceIsSimplifiedChinese() { return KVAPPLanguage::isSimplifiedChinese(); }

}  // namespace

// These members are needed before the view is loaded: items may be handed to timeline_ without a
// table, and the layout and the latch wait here until makeCollaborators passes them to the pager.
KVStatusViewController::KVStatusViewController()
    : KVBaseViewController(kStoryboardName),
      layout_(KVStatusHeaderLayout::onScreen()),
      sem_(std::make_shared<screens::home::detail::OpenLatch>()),
      timeline_(std::make_shared<Timeline>()) {}

// Both observers added in viewDidLoad are registered under this pointer, so one call removes them.
KVStatusViewController::~KVStatusViewController() { base::NotificationCenter::defaultCenter().removeObserver(this); }

// --- loading

void KVStatusViewController::viewDidLoad() {
  // The order matters: outlets first, then the pager and presenter that are built from them, then
  // the table's delegates and header views, and last the steps that need real sizes. Code moved
  // above makeCollaborators finds pager_ and presenter_ null.
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  // The views are looked up by the identifiers that buildLayout gave them. The header's parts are
  // found from the same root, since the header is already in the table.
  tableView = outlet<KVLimitTableView>(root, detail::kTableId);
  statusHeaderView = outlet<platform::ui::View>(root, detail::kHeaderId);
  backgroundView = outlet<platform::ui::View>(root, detail::kBackgroundId);
  backgroundImage = outlet<platform::ui::ImageView>(root, detail::kBackgroundImageId);
  goalScrollView = outlet<platform::ui::ScrollView>(root, detail::kGoalScrollId);
  goalClipView_ = outlet<platform::ui::View>(root, detail::kGoalClipId);
  helpScrollView = outlet<platform::ui::ScrollView>(root, detail::kHelpScrollId);
  buttonEnterStatusDetail = outlet<platform::ui::Button>(root, detail::kCircleButtonId);
  pageControl = outlet<platform::ui::PageControl>(root, detail::kPageControlId);
  viewBottom = outlet<platform::ui::View>(root, detail::kViewBottomId);
  navigationContainer = outlet<platform::ui::View>(root, detail::kNavigationId);
  navigationTitle = outlet<platform::ui::Label>(root, detail::kNavigationTitleId);
  blurImageView = outlet<platform::ui::ImageView>(root, detail::kBlurImageId);
  imageViewAvatarContainer = outlet<platform::ui::View>(root, detail::kAvatarContainerId);
  imageViewAvatar = outlet<KVImageView>(root, detail::kAvatarId);
  buttonAvatar = outlet<platform::ui::Button>(root, detail::kAvatarButtonId);
  buttonMessage = outlet<platform::ui::Button>(root, detail::kMessageButtonId);
  toastViewContainer_ = outlet<platform::ui::View>(root, detail::kFailureToastId);
  labelFailReasonContent = outlet<platform::ui::Label>(root, detail::kFailureTextId);
  toastViewContainerForBattery_ = outlet<platform::ui::View>(root, detail::kBatteryToastId);
  labelFailForBattery = outlet<platform::ui::Label>(root, detail::kBatteryTextId);
  notBindViewContainer = outlet<platform::ui::View>(root, detail::kNotBindToastId);
  auto self = selfAs<KVStatusViewController>();
  std::weak_ptr<KVStatusViewController> weak = self;

  // The goal observer, and the greetings, encouragements and suggestions fetched ahead.
  KVReachGoalObserver::shareInstance();
  KVApplicationSettingNetworkTask::getGreetings();
  KVApplicationSettingNetworkTask::getEncorage();
  KVApplicationSettingNetworkTask::getDayDetailModel();
  KVApplicationSettingNetworkTask::getDayDetailSuggestion();
  KVApplicationSettingNetworkTask::getBodyfatSuggestion();
  // Back in the foreground the screen refreshes; no swipe to the left.
  base::NotificationCenter::defaultCenter().addObserver(this, platform::ui::kApplicationWillEnterForegroundNotification,
                                                        [weak](const base::Notification&) {
                                                          if (auto screen = weak.lock()) screen->enterForeground();
                                                        });
  setAllowLeftSwipe(false);
  // The pager and the presenter, with the toasts' looks; the layout for this screen size.
  makeCollaborators();
  configureForDifferentScreens();
  // The timeline's cells and data source; the header pager's scroll delegate.
  screens::home::registerTimelineCells(*tableView);
  timeline_->setTable(tableView);
  // Folding a section changes the table's content height without a drag, so the scroll handling is
  // run once more for the current offset. The callback is weak because the screen owns the
  // timeline.
  timeline_->onFolded = [weak] {
    auto self = weak.lock();
    if (self && self->tableView) self->scrollViewDidScroll(*self->tableView);
  };
  // The timeline answers for sections, rows and cells directly. Heights, section headers and taps
  // go to the delegate, this screen, which asks the same timeline.
  tableView->dataSource = timeline_;
  tableView->delegate = self;
  // The table and the swipe area now report to the same delegate, so the scroll callbacks have to
  // compare the view they are given.
  helpScrollView->delegate = self;
  connectHeaderButtons();
  // The Chinese interface's table clears its tab bar.
  if (interfaceIsSimplifiedChinese()) {
    tableView->scrollIndicatorInsets = platform::ui::EdgeInsets{0, 0, kTabBarIndicatorInset, 0};
    tableView->setContentInset(platform::ui::EdgeInsets{0, 0, kTabBarContentInset, 0});
  } else {
    tableView->scrollIndicatorInsets = platform::ui::EdgeInsets{};
    tableView->setContentInset(platform::ui::EdgeInsets{});
  }
  // The goal, rotation, progress and energy views, and the fitness signal.
  initGoalViews();
  initRotationView();
  initProgressView();
  initEnergyBar();
  // Starts the sync model, whose states go on to the presenter, so it must come after
  // makeCollaborators.
  subScribeFitSignal();
  // The activity logic, and a log line when the system clock changes.
  activityLogic_ = std::make_shared<ActivityLogic>(self);
  base::NotificationCenter::defaultCenter().addObserver(
      this, kClockChangedNotification, [](const base::Notification& notification) {
        platform::Console::write(
            base::stringWithFormat("[system clock] did changed with notification: %@", notification.name()));
      });
  // The title and the background picture.
  const std::string title = base::localized("public_state");
  setTitle(title);
  navigationTitle->setText(title);
  // Without a picture the image view is left as it is, and the gradient view behind it shows.
  if (auto picture = KVStatusImageConfig::statusBGImage()) backgroundImage->setImage(picture);
  // The header pager: its dots scaled, two pages wide, open on the second page when today has a goal.
  pageControl->setTransform(platform::graphics::AffineTransform::scaling(kPageControlScale, kPageControlScale));
  // Forces a layout pass now. Before it the swipe area may have no width yet, and twice nothing
  // would leave no second page to open.
  view()->layoutIfNeeded();
  // Two pages side by side: a 375 wide area gets content 750 wide.
  helpScrollView->setContentSize({2 * helpScrollView->bounds().size.width, helpScrollView->bounds().size.height});
  // Pages count from 0, so a goal other than 0 for today opens page 1. This follows the content
  // size, as the page must exist before the pager can go to it.
  pager_->openPage(KVUserGoalHandler::defaultGoalOnDate(platform::Clock::current().now()) != 0 ? 1 : 0);
  // The device button's pictures.
  buttonMessage->setImage(screens::home::detail::namedImage(screens::home::detail::kDeviceButtonImage),
                          platform::ui::ControlState::normal);
  buttonMessage->setImage(screens::home::detail::namedImage(screens::home::detail::kDeviceButtonPressedImage),
                          platform::ui::ControlState::highlighted);
}

// Makes the pager first, because the presenter takes it. The screen owns both, so the callbacks
// they keep hold it weakly; a strong pointer would form a cycle and the screen would not be freed.
void KVStatusViewController::makeCollaborators() {
  auto weak = weakSelfAs<KVStatusViewController>();
  pager_ = std::make_shared<Pager>(
      detail::StatusHeaderViews{view(), tableView, statusHeaderView, goalClipView_, backgroundView, viewBottom,
                                backgroundImage, blurImageView, goalScrollView, helpScrollView, buttonEnterStatusDetail,
                                pageControl},
      layout_, sem_, Pager::Host{[weak] {
        // A screen already gone counts as not synchronising.
        auto self = weak.lock();
        return self && self->isSyncZenTrixData();
      }});
  presenter_ = std::make_shared<Presenter>(
      detail::StatusToastViews{toastViewContainer_, toastViewContainerForBattery_, notBindViewContainer,
                               labelFailReasonContent, labelFailForBattery},
      pager_, layout_.syncOffsetY,
      Presenter::Host{[weak] {
                        // viewDidLayoutSubviews measures the toasts' texts, so a new text needs a
                        // layout pass to get its height.
                        if (auto self = weak.lock()) self->view()->setNeedsLayout();
                      },
                      [weak] {
                        auto self = weak.lock();
                        if (!self) return;
                        // The diagnostics go out whether or not the band is logged in; only the
                        // firmware prompt depends on that.
                        self->syncDeviceDiagnosticsToServer();
                        if (BandLogicBase::hasLogin()) self->showFirmwareUpgradeIfNeeded();
                      }});
  // Hands over the choice made before the presenter existed. From here on setABettaryToastNeedShow
  // and its getter use the presenter's value, and the member is no longer read.
  presenter_->setBatteryToastNeedShow(aBettaryToastNeedShow_);
  presenter_->styleToasts();
}

// The avatar's ring, and the touches of the avatar, message and detail buttons.
void KVStatusViewController::connectHeaderButtons() {
  std::weak_ptr<KVStatusViewController> weak = selfAs<KVStatusViewController>();
  imageViewAvatarContainer->layer()->setBorderColor(platform::ui::Color::fromWhite(1, kAvatarBorderAlpha));
  imageViewAvatarContainer->layer()->setBorderWidth(1);
  // The five touch events keep the avatar's pressed look in step with the finger: down or back
  // inside selects it, outside or lifted outside clears it, and lifted inside clears it and opens
  // the profile.
  buttonAvatar->addAction(
      [weak](platform::ui::Control&) {
        if (auto s = weak.lock()) s->buttonAvatarTouchDown();
      },
      platform::ui::kTouchDown);
  buttonAvatar->addAction(
      [weak](platform::ui::Control&) {
        if (auto s = weak.lock()) s->buttonAvatarTouchDragInside();
      },
      platform::ui::kTouchDragInside);
  buttonAvatar->addAction(
      [weak](platform::ui::Control&) {
        if (auto s = weak.lock()) s->buttonAvatarTouchDragOutSide();
      },
      platform::ui::kTouchDragOutside);
  buttonAvatar->addAction(
      [weak](platform::ui::Control&) {
        if (auto s = weak.lock()) s->buttonAvatarTouchUpOutSide();
      },
      platform::ui::kTouchUpOutside);
  buttonAvatar->addAction(
      [weak](platform::ui::Control&) {
        if (auto s = weak.lock()) s->buttonAvatarTapped();
      },
      platform::ui::kTouchUpInside);
  buttonMessage->addAction(
      [weak](platform::ui::Control&) {
        if (auto s = weak.lock()) s->buttonMessageTapped();
      },
      platform::ui::kTouchUpInside);
  buttonEnterStatusDetail->addAction(
      [weak](platform::ui::Control&) {
        if (auto s = weak.lock()) s->buttonEnterStatusDetailTapped();
      },
      platform::ui::kTouchUpInside);
}

// --- appearance

void KVStatusViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // False means a real appearance, not a return to the foreground, so the status bar's style is
  // set as well.
  reloadAtViewWillAppear(false);
  // Comes after the reload, so that a battery toast left from a band no longer bound is gone when
  // the screen shows.
  if (!KVBandInfo::defaultBandInfo()->hasBindedBand() && toastViewContainerForBattery_) {
    toastViewContainerForBattery_->setAlpha(0);
  }
}

// Shared by viewWillAppear and enterForeground. Only the status bar's style depends on which of
// the two called; everything else is refreshed in both cases.
void KVStatusViewController::reloadAtViewWillAppear(bool fromForeground) {
  KVAPPUpgradeInfo::defaultAppUpgradeInfo()->checkVersionUpdate();
  if (imageViewAvatar) KVAppAvatar::setImageViewAvatar(imageViewAvatar);
  if (!fromForeground) {
    platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
  }
  auto observer = KVReachGoalObserver::shareInstance();
  observer->updateTimeLineBurnReachGoalIfNeed();
  observer->updateTimeLineStepReachGoalIfNeed();
  auto scheduler = KVMainLogic::shareInstance();
  // Installs this screen's logic in the shared scheduler before the sync below is asked for;
  // viewDidDisappear takes it out again.
  scheduler->setMainPageLogic(activityLogic_);
  reloadDay();
  scheduler->syncDataWithForce(false);
  // A failure message is out of date once a synchronisation runs or the band is connected, so it
  // goes at once and without animation.
  if ((isSyncZenTrixData() || BandLogic::shareInstance()->isConnectedBand())) setFailureToastAlpha(0, false);
  // The two steps below work on the header's views, which exist only once the view is loaded.
  if (!isViewLoaded()) return;
  setHeadView();
  restoreGoalPager();
}

void KVStatusViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  // The swipe area's pan exists once it is in a window.
  if (const auto& pan = helpScrollView ? helpScrollView->panGestureRecognizer() : nullptr) {
    pan->delegate = selfAs<KVStatusViewController>();
  }
  KVAppleHealth::shared()->requestSharing();
  // The latch is the one given to the pager; it is opened anew each time the screen has appeared.
  sem_->open();
  // The wave hints that the circle can be tapped. It plays only if the circle was not tapped and
  // the wave not seen before, a band is bound and the rotation view is idle. The screen must also
  // have appeared earlier: that key is set after this check, so the first appearance cannot play
  // it and the second is the earliest that can.
  auto& history = KVUserInteractionHistory::shareInstance();
  if (!history.boolForKey(kUserHasClickedBigCircle) && !history.boolForKey(kUserHasSeenWaveAnimation) &&
      history.boolForKey(kMainVCHasAppeared) && KVBandInfo::defaultBandInfo()->hasBindedBand() && rotationView &&
      rotationView->rotationStatus() == KVRotationView::kIdle) {
    ZRStat::logCountEventID("HomeAnimationGuide");
    if (progressView) progressView->startWaveAnimation();
    // Recorded as soon as the wave starts, so a later appearance does not repeat it.
    history.setBoolForKey(true, kUserHasSeenWaveAnimation);
  }
  history.setBoolForKey(true, kMainVCHasAppeared);
}

void KVStatusViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  if (presenter_) presenter_->stopBattery();
  // An empty logic replaces this screen's, so the shared scheduler no longer works for a screen
  // that is out of sight.
  KVMainLogic::shareInstance()->setMainPageLogic({});
}

void KVStatusViewController::enterForeground() {
  // The notification also arrives while another screen covers this one. Then nothing is done here,
  // as viewWillAppear reloads when this screen comes back.
  if (isViewLoaded() && view()->window()) reloadAtViewWillAppear(true);
}

// --- the timeline

void KVStatusViewController::reloadTimeLineData(const std::vector<ActivityTimelineItem>& items) {
  timeline_->setItems(items);
}

std::string KVStatusViewController::foldKey(size_t section) { return Timeline::foldKey(section); }

bool KVStatusViewController::isSectionOpen(size_t section) const { return timeline_->isSectionOpen(section); }

// The table itself asks timeline_ for sections, rows and cells. These methods give the same
// answers to callers that ask the screen.
std::optional<size_t> KVStatusViewController::numberOfSectionsInTableView(platform::ui::TableView& table) {
  return timeline_->numberOfSectionsInTableView(table);
}

size_t KVStatusViewController::tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) {
  return timeline_->tableViewNumberOfRowsInSection(table, section);
}

std::shared_ptr<platform::ui::TableViewCell> KVStatusViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  return timeline_->tableViewCellForRowAtIndexPath(table, path);
}

// The table asks its delegate for row heights and section headers, so this method and the next two
// are what connects it to the timeline for them.
std::optional<double> KVStatusViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                                               const IndexPath& path) {
  return timeline_->heightForRow(table, path);
}

std::optional<double> KVStatusViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                size_t section) {
  return timeline_->heightForHeader(section);
}

std::optional<std::shared_ptr<platform::ui::View>> KVStatusViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&, size_t section) {
  return timeline_->headerView(section);
}

void KVStatusViewController::foldHeaderInSection(size_t section) { timeline_->foldHeaderInSection(section); }

void KVStatusViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const IndexPath& path) {
  // Done first, so that the row loses its highlight on each of the paths below, also on those that
  // open nothing.
  table.deselectRowAtIndexPath(path, true);
  const Sections& sections = timeline_->sections();
  // A path outside the present sections is ignored instead of being used as an index.
  if (path.section >= sections.size() || path.row >= sections[path.section].size()) return;
  const KVStatusCellModel& model = *sections[path.section][path.row];
  switch (model.itemType) {
    case KVStatusCellModel::kSingleWord: {
      // A link without a scheme, or with another one, does nothing.
      const size_t colon = model.wordLinkURL.find(':');
      if (colon == std::string::npos) return;
      // The part before the first colon, compared exactly: only lower-case "https" and "bind"
      // match.
      const std::string scheme = model.wordLinkURL.substr(0, colon);
      if (scheme == "https") {
        auto web = std::make_shared<KVWebViewController>();
        web->setUrlString(model.wordLinkURL);
        web->setTitleText(model.wordLinkTitle);
        web->hidesBottomBarWhenPushed = true;
        pushScreen(web);
      } else if (scheme == "bind") {
        // The scheme alone decides; what follows "bind:" is not read.
        openBandSearch();
      }
      return;
    }
    case KVStatusCellModel::kWalk:
    case KVStatusCellModel::kBandRun:
      return gotoDayDetailVC(KVDayDetailOpening::kDisplayStep);
    case KVStatusCellModel::kPhoneRun:
      return pushDetailWithActivity(model.timeLineObject);
    case KVStatusCellModel::kSleep:
      return gotoDayDetailVC(KVDayDetailOpening::kDisplaySleep);
    // With another interface language a tap on a goal row only clears its highlight.
    case KVStatusCellModel::kStepGoal:
      if (interfaceIsSimplifiedChinese()) gotoGoalShareVC(true);
      return;
    case KVStatusCellModel::kBurnGoal:
      if (interfaceIsSimplifiedChinese()) gotoGoalShareVC(false);
      return;
    case KVStatusCellModel::kMission:
      return gotoEnergy();
    default:
      return;
  }
}

// --- buttons

void KVStatusViewController::buttonAvatarTouchDown() { imageViewAvatar->setSelected(true); }
void KVStatusViewController::buttonAvatarTouchDragInside() { imageViewAvatar->setSelected(true); }
void KVStatusViewController::buttonAvatarTouchDragOutSide() { imageViewAvatar->setSelected(false); }
void KVStatusViewController::buttonAvatarTouchUpOutSide() { imageViewAvatar->setSelected(false); }

void KVStatusViewController::buttonAvatarTapped() {
  // The touch ends inside the button, so none of the outside events will clear the pressed look.
  imageViewAvatar->setSelected(false);
  ZRStat::logCountEventID("HomeMeButton");
  if (auto profile = madeStoryboard(kProfileStoryboard)) {
    profile->hidesBottomBarWhenPushed = true;
    pushScreen(profile);
  }
}

void KVStatusViewController::buttonMessageTapped() {
  if (auto devices = ui::makeScreen(kMyDevicesClass, kWho)) {
    devices->hidesBottomBarWhenPushed = true;
    pushScreen(devices);
  }
}

void KVStatusViewController::buttonEnterStatusDetailTapped() {
  ZRStat::logCountEventID("HomeDailyDetail");
  // From now on viewDidAppear no longer plays the wave that points to this button.
  KVUserInteractionHistory::shareInstance().setBoolForKey(true, kUserHasClickedBigCircle);
  gotoDayDetailVCPreDisplay();
}

// --- navigation

void KVStatusViewController::pushScreen(const std::shared_ptr<platform::ui::ViewController>& screen, bool animated) {
  // Outside a navigation stack the push is logged and dropped, so callers need not check for one.
  auto navigation = navigationController();
  if (!navigation) {
    KVERR(std::string("no navigation stack to push ") + screen->className());
    return;
  }
  navigation->pushViewController(screen, animated);
}

void KVStatusViewController::gotoDayDetailVCPreDisplay() {
  // Stopped here, before leaving, so the wave is not still running when the user comes back.
  if (progressView) progressView->endWaveAnimation();
  // Page 0 opens the day's steps. Page 1, or a missing page control, opens the consumption.
  gotoDayDetailVC(pageControl && pageControl->currentPage() == 0 ? KVDayDetailOpening::kDisplayStep
                                                                 : KVDayDetailOpening::kDisplayConsume);
}

// Makes the screen by its class name and opens it on today, showing the given display type. When
// no such screen can be made, nothing happens.
void KVStatusViewController::gotoDayDetailVC(int64_t displayType) {
  auto screen = ui::makeScreen(kDayDetailClass, kWho);
  if (!screen) return;
  screen->hidesBottomBarWhenPushed = true;
  // The screen's real type is known only at run time, so a cast finds out whether it can be told a
  // day. If not, that is logged and the screen is still pushed, with its own defaults.
  if (auto opening = std::dynamic_pointer_cast<KVDayDetailOpening>(screen)) {
    openDayDetailOnToday(*opening, static_cast<KVDayDetailOpening::DisplayType>(displayType), &getDayModelWithDate);
  } else {
    KVERR(std::string(kDayDetailClass) + " takes no day to open");
  }
  pushScreen(screen);
}

// Its plain address is handed to openDayDetailOnToday as the source of day models, so it must stay
// static and cannot use the screen's members.
std::shared_ptr<const KVDayModel> KVStatusViewController::getDayModelWithDate(base::Date date) {
  platform::Console::write(
      base::stringWithFormat("开始请求日详情的数据date:%@", base::Calendar::format(date, "yyyy-MM-dd HH:mm:ss")));
  return KVLocalNotificationPushRespond::getDayModelWithDate(date);
}

void KVStatusViewController::gotoGoalShareVC(bool isStep) {
  auto screen = std::make_shared<KVStatusGoalShareVC>();
  screen->setIsStep(isStep);
  screen->hidesBottomBarWhenPushed = true;
  pushScreen(screen);
}

void KVStatusViewController::gotoEnergy() {
  auto screen = ui::makeScreen(kEnergyMissionClass, kWho);
  if (!screen) return;
  screen->hidesBottomBarWhenPushed = true;
  pushScreen(screen);
}

void KVStatusViewController::pushDetailWithActivity(const ActivityTimelineItem& item) {
  // Only an item that really is a run with GPS can be opened; for another kind, or a null item,
  // the cast gives null and nothing is pushed.
  auto run = std::dynamic_pointer_cast<ActivityRunWithGPS>(item);
  auto screen = ui::makeScreen(KVRunDetailInputs::kClassName, kWho);
  if (!run || !screen) return;
  if (auto inputs = std::dynamic_pointer_cast<KVRunDetailInputs>(screen)) {
    // The track id is kept as text and read in base 10: "123" gives 123, and a text without
    // leading digits gives 0. The inputs are set before the push, so the screen has them when it
    // is shown.
    inputs->setTrackId(std::strtoll(run->trackID.c_str(), nullptr, 10));
    inputs->setSource(run->source);
    inputs->setFromType(0);
  }
  screen->hidesBottomBarWhenPushed = true;
  pushScreen(screen);
}

void KVStatusViewController::openBandSearch() {
  auto search = ui::makeScreen(kBandSearchClass, kWho);
  // The same object under two types: search is what gets presented, screen is where the view type
  // and the delegate are set. Both must be there to go on.
  auto screen = std::dynamic_pointer_cast<KVBandSearchScreen>(search);
  if (!search || !screen) return;
  screen->setViewType(0);
  // Leads to bandSearchViewControllerDidDismiss once the search is closed.
  screen->setDelegate(selfAs<KVStatusViewController>());
  // The search gets a navigation stack of its own, apart from the home screen's, with its bar
  // hidden.
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(search);
  navigation->setNavigationBarHidden(true);
  // The current context is the window's: the platform presents from the root.
  presentViewController(navigation, false);
}

void KVStatusViewController::bandSearchViewControllerDidDismiss(KVBandSearchScreen&) {
  auto info = KVBandInfo::defaultBandInfo();
  // The search can be closed without binding a band; then there is nothing to announce or restore.
  if (!info->hasBindedBand()) return;
  ZRProgressHUD::showSucessWithStatus(base::localized("bind_successful"));
  // The setting is text: "1" is above 0 and leads to the prompt, while "0" or an empty text reads
  // as 0 and has the phone call setting rewritten at the end.
  if (std::strtoll(info->getPhoneCallNotify().c_str(), nullptr, 10) > 0) {
    auto weak = weakSelfAs<KVStatusViewController>();
    // Presented after a delay, so the screen may be gone by then; the weak pointer lets it go and
    // the prompt is dropped.
    platform::mainQueue().after(kRecoverPromptDelay, [weak] {
      auto self = weak.lock();
      if (!self) return;
      if (auto prompt = ui::makeScreen(kReminderRecoverClass, kWho)) self->presentViewController(prompt, true);
    });
    return;
  }
  KVBandBoundHooks::rewritePhoneCallSetting();
}

// On a non-const screen this overload is chosen and gives a plain pointer that the pager still
// owns; it is null before viewDidLoad. The const overload below shares the ownership instead.
KVTabbarGoalView* KVStatusViewController::stepGoalView() { return pager_ ? pager_->stepGoalView().get() : nullptr; }
KVTabbarGoalView* KVStatusViewController::consumeGoalView() { return consumeGoalView_.get(); }

std::shared_ptr<KVStatusGoalView> KVStatusViewController::stepGoalView() const {
  return pager_ ? pager_->stepGoalView() : nullptr;
}

// Before viewDidLoad there is no presenter, so the choice is kept in the member and passed on by
// makeCollaborators.
void KVStatusViewController::setABettaryToastNeedShow(bool show) {
  if (presenter_) {
    presenter_->setBatteryToastNeedShow(show);
  } else {
    aBettaryToastNeedShow_ = show;
  }
}

// Reads from the place the setter last wrote to, so a value set before loading is returned
// unchanged.
bool KVStatusViewController::aBettaryToastNeedShow() const {
  return presenter_ ? presenter_->batteryToastNeedShow() : aBettaryToastNeedShow_;
}
