#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/ActivityLogic.h"
#include "activity/HomeSyncModel.h"
#include "base/Json.h"
#include "base/Subscription.h"
#include "ble/profile/BandBatteryInfo.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "screens/home/KVStatusCellModel.h"
#include "screens/home/KVStatusHeaderLayout.h"
#include "screens/home/detail/StatusHeaderPager.h"
#include "screens/home/detail/StatusSyncPresenter.h"
#include "screens/home/detail/StatusTimelineSource.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/KVTabbarViewController.h"
#include "ui/navigation/ScreenNames.h"

class KVLimitTableView;
class KVDayModel;
class KVImageView;
class KVRotationView;
class KVStatusBigCircleBackground;
class KVStatusBigCircleView;
class KVStatusGoalView;
class TLEnergyBar;
namespace platform::ui {
class Button;
class ImageView;
class Label;
class PageControl;
class ScrollView;
}  // namespace platform::ui

// The home screen: a header with the avatar, the title, the device button,
// the big circle behind the step and calorie goal pages, the pull-to-sync ring
// with its percentage, the energy bar and three toasts (failure, low battery,
// no band), over today's timeline in foldable sections. It turns the band
// controller's and the phone step counter's states into the ring and the
// toasts, reports the band's diagnostics after each synchronisation, converts
// the energy bar into credit and collapses the header as the timeline scrolls.
//
// The initial controller of the storyboard "KVStatusViewController", its
// view from the interface file of that name. Screens it opens are made by
// their registered names. Subscriptions and observers hold the screen weakly.
// Main thread only.
//
// The controller loads the views, follows the life cycle, opens the screens
// and wires three collaborators: the timeline's data source
// (detail/StatusTimelineSource) gives the rows and fold headers, the header
// pager (detail/StatusHeaderPager) pages, fills and collapses the header and
// hosts the ring, the sync presenter (detail/StatusSyncPresenter) shows the
// sync model's states on the ring and in the toasts. The calls below that
// name their work keep forwarding to them.
class KVStatusViewController : public KVBaseViewController,
                               public KVTabbarHomeScreen,
                               public KVBandSearchDelegate,
                               public ActivitiyLogicDelegate,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::GestureRecognizerDelegate {
 public:
  UI_CONTROLLER_CLASS(KVStatusViewController, KVBaseViewController)
  using Sections = KVStatusCellModelFactory::Sections;
  using Timeline = screens::home::detail::StatusTimelineSource;
  using Pager = screens::home::detail::StatusHeaderPager;
  using Presenter = screens::home::detail::StatusSyncPresenter;

  static constexpr const char* kStoryboardName = "KVStatusViewController";
  // The screens it opens, by registered name.
  static constexpr const char* kProfileStoryboard = "KVProfileViewController";
  static constexpr const char* kMyDevicesClass = ui::screen::KVMyDevicesViewController;
  static constexpr const char* kDayDetailClass = ui::screen::KVDayDetailVC;
  static constexpr const char* kGoalShareClass = ui::screen::KVStatusGoalShareVC;
  static constexpr const char* kEnergyMissionClass = ui::screen::KVEnergyMissionViewController;
  static constexpr const char* kBandSearchClass = ui::screen::KVBandSearchViewController;
  static constexpr const char* kFirmwareUpdateClass = ui::screen::KVFirmwareUpdateViewController;
  static constexpr const char* kReminderRecoverClass = ui::screen::KVReminderRecoverViewController;
  // Keys of the per-user interaction store.
  static constexpr const char* kMainVCHasAppeared = "MainVCHasAppeared";
  static constexpr const char* kUserHasClickedBigCircle = "UserHasClickedBigCircle";
  static constexpr const char* kUserHasSeenWaveAnimation = "UserHasSeenWaveAnimation";
  // Missions and usage events.
  static constexpr const char* kGoalReachedMission = Pager::kGoalReachedMission;
  static constexpr const char* kBandBoundMission = "1100000";
  static constexpr const char* kConversionEvent = "1300000";
  // Toasts.
  static constexpr double kToastShownAlpha = Presenter::kToastShownAlpha;
  static constexpr double kToastFade = Presenter::kToastFade;
  static constexpr double kToastSpace = Presenter::kToastSpace;
  static constexpr double kNotBindToastSeconds = Presenter::kNotBindToastSeconds;
  static constexpr double kFailureTextSeconds = Presenter::kFailureTextSeconds;
  static constexpr int64_t kLowBatteryLevel = Presenter::kLowBatteryLevel;
  static constexpr int64_t kFirmwarePromptBatteryLevel = 4;
  static constexpr double kRecoverPromptDelay = 0.25;
  static constexpr double kCircleFade = Pager::kCircleFade;
  // Rows and headers.
  static constexpr double kFoldRowHeight = Timeline::kFoldRowHeight;
  static constexpr double kFoldRowHeightLittleScreen = Timeline::kFoldRowHeightLittleScreen;
  static constexpr double kFoldHeaderHeight = Timeline::kFoldHeaderHeight;
  static constexpr double kFoldHeaderHeightCompact = Timeline::kFoldHeaderHeightCompact;
  static constexpr double kTabBarIndicatorInset = 49;
  static constexpr double kTabBarContentInset = 64;

  KVStatusViewController();
  ~KVStatusViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // --- life cycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // Refreshes what is shown; `fromForeground` on return to the foreground.
  void reloadAtViewWillAppear(bool fromForeground) override;
  void enterForeground();

  // --- the timeline (ActivitiyLogicDelegate and the table); the rows are the data source's
  void reloadTimeLineData(const std::vector<ActivityTimelineItem>& items) override;
  void reloadStepsTargetSteps(int64_t steps, int64_t targetSteps) override;
  void reloadCalorieTargetcalorie(int64_t calories, int64_t targetCalorie) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table);
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section);
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& table, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& table,
                                                                                     size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                              const platform::ui::IndexPath& path);
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  void foldHeaderInSection(size_t section);
  bool isSectionOpen(size_t section) const;
  static std::string foldKey(size_t section);

  // --- scrolling: the timeline table and the swipe area
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  // The swipe area pans sideways only: an upright drag over the header moves
  // the timeline (a pull to synchronise included).
  bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;

  // --- buttons and navigation
  void buttonAvatarTouchDown();
  void buttonAvatarTouchDragInside();
  void buttonAvatarTouchDragOutSide();
  void buttonAvatarTouchUpOutSide();
  void buttonAvatarTapped();
  void buttonMessageTapped();
  void buttonEnterStatusDetailTapped();
  void gotoDayDetailVC(int64_t displayType);
  void gotoDayDetailVCPreDisplay();
  void gotoGoalShareVC(bool isStep);
  void gotoEnergy();
  void pushDetailWithActivity(const ActivityTimelineItem& item);
  // Logged, then the day's model read synchronously; none when the query
  // gives none.
  static std::shared_ptr<const KVDayModel> getDayModelWithDate(base::Date date);
  void bandSearchViewControllerDidDismiss(KVBandSearchScreen& screen) override;

  // --- synchronisation feedback (the presenter's but for the sync model and the firmware prompt)
  // Starts the sync model; the day is reloaded each time it says the day changed.
  void subScribeFitSignal();
  // A band or phone step state, handed to the sync model.
  void handleBandState(int64_t state);
  void handlePhoneState(int64_t state);
  void showSyncRing(const HomeSyncModel::RingState& state);
  void startSyncZenTrixData();
  void startSyncZenTrixBattery();
  void handleBatteryInfo(const std::optional<BandBatteryInfo>& battery);
  void updateSyncWithProgress(double progress);
  void updateSyncSuccess();
  void updateSyncFailWithReason();
  void showSyncFailWithCoreMotion();
  void recordUserHasSyncZenTrixData();
  void showNotBindBandToast();
  void buttonDismissToastTapped(const platform::ui::Button& button);
  // The failure toast's alpha, told to the battery toast's observation.
  void setFailureToastAlpha(double alpha, bool animated);
  void showFirmwareUpgradeIfNeeded();

  // --- energy and diagnostics
  void initEnergyBar();
  void convertEnergy();
  void showConvertEnergyAnimation(const std::optional<base::json>& reply);
  void syncDeviceDiagnosticsToServer();
  // The details of a diagnostics report from the band configuration store.
  static base::json deviceDiagnosticsDetails();

  // --- the header (the pager's but for the title and the device button)
  void configureForDifferentScreens();
  void initGoalViews();
  void initRotationView();
  void initProgressView();
  double convert(double designLength) const { return KVStatusHeaderLayout::convertOnScreen(designLength); }
  void setHeadView();
  void restoreGoalPager();
  void loadProgress();
  // The day again: the timeline, the totals and both goal pages' figures,
  // then the goal circle drawn once, whichever figure came last.
  void reloadDay();
  void makeNavigationBackgroundImage();
  static std::optional<platform::graphics::Image> imageFromViewRect(platform::ui::View& view,
                                                                    const platform::ui::Rect& rect);
  void switchImagesByContentOffsetY(double y);
  // 0 the step page, 1 the calorie page, by the goal pager's offset.
  size_t shownPage() const;

  // --- what the ring reads of the pager, its host
  double getRotationViewAlpha() const;
  double getLabelAlpha() const;
  double tableViewContentOffsetY() const;
  // Null until the view is loaded.
  std::shared_ptr<KVStatusGoalView> stepGoalView() const;

  // --- KVTabbarHomeScreen
  void setABettaryToastNeedShow(bool show) override;
  std::shared_ptr<platform::ui::View> toastViewContainer() const override { return toastViewContainer_; }
  std::shared_ptr<platform::ui::View> toastViewContainerForBattery() const override {
    return toastViewContainerForBattery_;
  }
  KVTabbarGoalView* stepGoalView() override;
  KVTabbarGoalView* consumeGoalView() override;

  // --- state
  const Sections& dataSource() const { return timeline_->sections(); }
  bool isSyncZenTrixData() const { return presenter_ && presenter_->isSyncing(); }
  double lastSyncFailedDate() const { return presenter_ ? presenter_->lastSyncFailedDate() : 0; }
  bool aBettaryToastNeedShow() const;
  bool isAlreayTipFwUpgradeAtLowPower() const { return isAlreayTipFwUpgradeAtLowPower_; }
  int64_t logoutStatus() const { return logoutStatus_; }
  const KVStatusHeaderLayout& headerLayout() const { return layout_; }
  const std::shared_ptr<ActivityLogic>& activityLogic() const { return activityLogic_; }
  // Empty until the view is loaded.
  const std::vector<std::shared_ptr<const platform::graphics::Image>>& blurImages() const;
  // The view that takes no touches while a conversion runs; null otherwise.
  const std::shared_ptr<platform::ui::View>& convertingCover() const { return convertingCover_; }

  // --- views of the interface file
  std::shared_ptr<platform::ui::View> statusHeaderView;
  std::shared_ptr<platform::ui::View> notBindViewContainer;
  std::shared_ptr<platform::ui::Label> labelFailReasonContent, labelFailForBattery;
  std::shared_ptr<platform::ui::Button> buttonMessage;
  std::shared_ptr<platform::ui::Button> buttonAvatar;
  std::shared_ptr<KVImageView> imageViewAvatar;
  std::shared_ptr<platform::ui::View> imageViewAvatarContainer;
  std::shared_ptr<KVLimitTableView> tableView;
  std::shared_ptr<platform::ui::View> navigationContainer;
  std::shared_ptr<platform::ui::Label> navigationTitle;
  std::shared_ptr<platform::ui::ImageView> blurImageView;
  std::shared_ptr<platform::ui::View> backgroundView;
  std::shared_ptr<platform::ui::ImageView> backgroundImage;
  std::shared_ptr<platform::ui::ScrollView> goalScrollView, helpScrollView;
  std::shared_ptr<platform::ui::Button> buttonEnterStatusDetail;
  std::shared_ptr<platform::ui::PageControl> pageControl;
  std::shared_ptr<platform::ui::View> viewBottom;
  // --- views it makes (the pager's, here once the view is loaded)
  std::shared_ptr<KVStatusBigCircleView> progressView;
  std::shared_ptr<KVStatusBigCircleBackground> progressViewBackground;
  std::shared_ptr<KVStatusGoalView> consumeGoalView_;
  std::shared_ptr<KVRotationView> rotationView;
  std::shared_ptr<platform::ui::Label> progressLabel;
  std::shared_ptr<TLEnergyBar> energyBar;

 private:
  void connectHeaderButtons();
  void makeCollaborators();
  void pushScreen(const std::shared_ptr<platform::ui::ViewController>& screen, bool animated = true);
  void openBandSearch();

  KVStatusHeaderLayout layout_;
  std::shared_ptr<screens::home::detail::OpenLatch> sem_;
  // The rows from the start; the pager and the presenter with the view.
  std::shared_ptr<Timeline> timeline_;
  std::shared_ptr<Pager> pager_;
  std::shared_ptr<Presenter> presenter_;
  std::shared_ptr<platform::ui::View> goalClipView_;
  std::shared_ptr<platform::ui::View> toastViewContainer_, toastViewContainerForBattery_;
  std::shared_ptr<ActivityLogic> activityLogic_;
  // Told to the presenter once it is made.
  bool aBettaryToastNeedShow_ = false;

  bool isAlreayTipFwUpgradeAtLowPower_ = false;
  int64_t logoutStatus_ = 0;
  std::shared_ptr<platform::ui::View> convertingCover_;

  std::shared_ptr<HomeSyncModel> syncModel_;
  base::Subscription ringDisposable_, dayChangedDisposable_, logoutDisposable_;
};
