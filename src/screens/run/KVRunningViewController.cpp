/*
 * Carries a run from the countdown to its detail screen, with trackManager as the source of its
 * state and figures. viewDidLoad creates the managers and finds the views that buildLayout tagged;
 * viewWillAppear starts the countdown, whose end leads to startRunning. From then on the track
 * manager's callbacks fill the labels of both modes and hand the data items to polylineManager.
 * Finishing goes through doFinishedPressed, where saving_ marks a run that is kept until
 * openDetail pushes its detail. Blocks queued for later hold the controller weakly, so they do
 * nothing once it is gone.
 */
#include "screens/run/KVRunningViewController.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "band/sync/BandLogic.h"
#include "base/Format.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/maps/AnnotationView.h"
#include "platform/maps/MapGeometry.h"
#include "platform/maps/OverlayRenderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/track/FSPolyline.h"
#include "screens/run/KVRunUnitManager.h"
#include "screens/run/KVRunningModeAmination.h"
#include "screens/run/detail/RunLook.h"
#include "screenapi/KVRunDetailInputs.h"
#include "social/ZRStat.h"
#include "sport/KVSportAudioSession.h"
#include "sport/KVSportRecordManager.h"
#include "sport/KVSportRunSettings.h"
#include "sport/KVSportUnitsTool.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/ScreenNames.h"
#include "ui/navigation/OpenScreen.h"

using platform::maps::Coordinate2D;
using platform::ui::Color;
using platform::ui::Rect;
using screens::run::detail::iconButton;
using screens::run::detail::label;
using screens::run::detail::rgb;
using screens::run::detail::runText;

namespace {

constexpr Color kRawTrackColor{0, 122 / 255.0, 1, 1};  // the system blue
constexpr const char* kNumberFont = "AvenirNextCondensed-DemiBold";
constexpr double kTopHeight = 96;
constexpr double kMapRingSide = 84;

// Reads the leading digits only: "30" and "30.5" both give 30. Empty text, text that starts with a
// letter or a space, and a number too large for 64 bits leave the age at 0, because from_chars
// then does not touch it.
int64_t wholeAge(const std::string& text) {
  int64_t age = 0;
  std::from_chars(text.data(), text.data() + text.size(), age);
  return age;
}

// Caps the count at the top of the 32-bit range, so 3,000,000,000 becomes 2,147,483,647 instead of
// wrapping. The lower end is not checked here; subscribeStepSignal passes on positive values only.
int32_t stepCount(int64_t value) {
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Builds the view tree in code, with frames computed once from the screen size. The accessibility
// identifiers matter beyond accessibility: viewDidLoad finds its outlets by them, so a view whose
// identifier changes on one side only is no longer found. Later subviews lie over earlier ones,
// which is why the map goes in first.
std::shared_ptr<platform::ui::View> KVRunningViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  const double h = screen.size.height;
  auto root = platform::ui::View::create(screen);
  auto mode = platform::ui::View::create(screen);
  mode->setAccessibilityIdentifier(kMapModeId);
  root->addSubview(mode);
  auto map = platform::maps::MapView::create(screen);
  map->setAccessibilityIdentifier(kMapId);
  mode->addSubview(map);
  auto top = platform::ui::View::create(Rect::make(0, 0, w, kTopHeight));
  top->setBackgroundColor(Color::white().withAlpha(0.94));
  mode->addSubview(top);
  auto gpsImage = platform::ui::ImageView::create(Rect::make(16, 26, 18, 18));
  gpsImage->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  gpsImage->setAccessibilityIdentifier(kGpsImageId);
  top->addSubview(gpsImage);
  auto gps = label(Rect::make(40, 25, w / 2, 20), platform::ui::Font::systemFontOfSize(13), Color::fromWhite(0, 0.72),
                   kGpsLabelId);
  gps->setTextAlignment(platform::ui::TextAlignment::left);
  top->addSubview(gps);
  top->addSubview(iconButton(Rect::make(w - 52, 14, 44, 44), "run_map_appbar_setting_icon", kSettingsId));
  top->addSubview(label(Rect::make(0, 48, w / 2, 30), platform::ui::Font::fontWithNameSize(kNumberFont, 28),
                        Color::fromWhite(0.13), kDistanceId));
  top->addSubview(label(Rect::make(0, 76, w / 2, 16), platform::ui::Font::systemFontOfSize(12),
                        Color::fromWhite(0, 0.54), kUnitId));
  top->addSubview(label(Rect::make(w / 2, 48, w / 2, 30), platform::ui::Font::fontWithNameSize(kNumberFont, 28),
                        Color::fromWhite(0.13), kTimeId));
  auto ring = KVLongPressCircleButton::create(
      Rect::make(w / 2 - kMapRingSide / 2, h - kMapRingSide - 40, kMapRingSide, kMapRingSide));
  ring->setAccessibilityIdentifier(kPauseId);
  mode->addSubview(ring);
  // Centres the 56-point buttons on the ring's middle. On a screen 667 points high the ring starts
  // at 543 and has its middle at 585; the buttons start at 557, and 557 + 28 is 585 as well.
  const double buttonsY = h - 40 - kMapRingSide / 2 - 28;
  mode->addSubview(iconButton(Rect::make(20, buttonsY, 56, 56), "run_map_info_icon", kSwitchId));
  mode->addSubview(iconButton(Rect::make(w - 76, buttonsY, 56, 56), "run_map_location_icon", kLocateId));
  return root;
}

// The idle timer setting belongs to the whole application and would outlive this screen, so a hold
// that is still in place is given back here.
KVRunningViewController::~KVRunningViewController() {
  runBandDispose.unsubscribe();
  setKeepAwake(false);
}

std::string KVRunningViewController::paceTitleKey() {
  // The same test as the unit labels: miles only for the unit 1.
  return KVUserInfo::defaultUserInfo()->getUserDistanceUnit() == KVDistanceUnit::mile ? "run_running_lbl_pace_mile"
                                                                                      : "run_running_lbl_pace";
}

// Only a change reaches the application. Repeated calls are therefore harmless, and a screen that
// never asked to stay awake does not switch the idle timer back on when it is destroyed.
void KVRunningViewController::setKeepAwake(bool awake) {
  if (keepsAwake_ == awake) return;
  keepsAwake_ = awake;
  platform::ui::Application::sharedApplication().setIdleTimerDisabled(awake);
}

// Creates the managers before the views are wired, since viewWillAppear and the button handlers
// use trackManager without a null check. The profile is read once here, so a later change to age
// or weight does not reach this run's track manager.
void KVRunningViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  auto profile = KVUserInfo::defaultUserInfo();
  trackManager = KVSportTrackManager::create(wholeAge(profile->getUserAge()), profile->getUserGender(),
                                             profile->getUserWeight(), static_cast<int64_t>(profile->getUserHeight()));
  trackManager->setDelegate(as<KVSportTrackManagerDelegate>());
  trackManager->setMinEffectiveDistance(kMinEffectiveDistance);
  polylineManager = KVSportPolylineManager::init();
  polylineManager->setDataSource(as<KVSportPolylineManagerDataSource>());
  polylineManager->setDelegate(as<KVSportPolylineManagerDelegate>());

  const auto& root = view();
  using platform::ui::outlet;
  mapModeView = outlet<platform::ui::View>(root, kMapModeId);
  mapView = outlet<platform::maps::MapView>(root, kMapId);
  gpsLbl = outlet<platform::ui::Label>(root, kGpsLabelId);
  gpsImgView = outlet<platform::ui::ImageView>(root, kGpsImageId);
  distanceLbl = outlet<platform::ui::Label>(root, kDistanceId);
  unitLbl = outlet<platform::ui::Label>(root, kUnitId);
  takeTimeLbl = outlet<platform::ui::Label>(root, kTimeId);
  pauseBtn = outlet<KVLongPressCircleButton>(root, kPauseId);
  settingsBtn = outlet<platform::ui::Button>(root, kSettingsId);
  switchBtn = outlet<platform::ui::Button>(root, kSwitchId);
  locateBtn = outlet<platform::ui::Button>(root, kLocateId);
  // The buttons sit in this controller's own view tree. A strong pointer in their actions would
  // make a cycle that keeps the controller alive after it is popped.
  auto weak = weakSelfAs<KVRunningViewController>();
  if (auto button = settingsBtn.lock()) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->onGoSettingsBtn();
    });
    if (!KVAPPLanguage::isSimplifiedChinese()) button->setHidden(true);
  }
  if (auto button = switchBtn.lock()) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->onSwitchBtn();
    });
  }
  if (auto button = locateBtn.lock()) {
    button->addAction([weak] {
      if (auto self = weak.lock()) self->onUpdateLocationBtn();
    });
  }
  if (auto map = mapView.lock()) {
    map->setRotateEnabled(false);
    map->setDelegate(as<platform::maps::MapViewDelegate>());
  }
  // The screen opens in info mode. The map-mode view stays in the tree while hidden, so its labels
  // and map receive updates before it is first shown.
  if (mapModeView) mapModeView->setHidden(true);
  setMapViewLayer();
  setUpInfoView();
  setUpPauseButton();
  isMapMode = false;
  ZRStat::logCountEventID("RunRunningPage");
}

// Lays a shade over the lowest 333 points of the map, running from clear to 36 percent black. On a
// screen 667 points high it covers 334 to 667. The frame is in the map's own coordinates and fits
// because buildLayout gives the map the full screen.
void KVRunningViewController::setMapViewLayer() {
  auto map = mapView.lock();
  if (!map) return;
  const Rect screen = platform::ui::Screen::main().bounds();
  auto gradient = platform::ui::GradientLayer::create();
  gradient->setFrame(Rect::make(0, screen.size.height - 333, screen.size.width, 333));
  gradient->colors = {Color::fromWhite(0, 0), Color::fromWhite(0, 0.36)};
  gradient->locations = {0, 1};
  map->layer()->addSublayer(gradient);
  mapGradient_ = gradient;
}

// Loads the info panel and writes the texts that stay fixed during a run. infoView remains null
// when the panel can't be built, so the methods that use it later test it first.
void KVRunningViewController::setUpInfoView() {
  infoView = KVRunningInfoView::initWithFrame(view()->bounds());
  if (!infoView) return;
  infoView->delegate = as<KVRunningInfoViewDelegate>();
  infoView->setButtonDelegate(as<KVLongPressCircleButtonDelegate>());
  // The panel goes beneath the map-mode view, so hiding that view uncovers it and the disc can
  // reveal the map on top of it.
  if (mapModeView) {
    view()->insertSubviewBelow(infoView, mapModeView);
  } else {
    view()->addSubview(infoView);
  }
  const std::string unit = KVRunUnitManager::getCurrentDistanceUnit();
  if (auto shown = unitLbl.lock()) shown->setText(unit);
  if (auto shown = infoView->unitLbl.lock()) shown->setText(unit);
  if (auto title = infoView->takeTimeTitleLbl.lock()) title->setText(runText("run_running_lbl_time"));
  if (auto title = infoView->realStepsTitleLbl.lock()) title->setText(runText("run_running_lbl_spm"));
  if (auto title = infoView->paceTitleLbl.lock()) title->setText(runText(paceTitleKey()));
}

void KVRunningViewController::setUpPauseButton() {
  auto ring = pauseBtn.lock();
  if (!ring) return;
  ring->bgColor = rgb(247, 95, 50);
  ring->pauseImg = screens::run::detail::image("run_continue_icon");
  ring->setup(true);
  // The ring in the info panel reports to this same controller. Both end in the same handlers,
  // which is why those ignore the button passed to them and can also be called with null.
  ring->delegate = as<KVLongPressCircleButtonDelegate>();
}

// Runs on every appearance, including the return from the settings screen, so it must tell three
// cases apart. A run under way gets back the status bar style of its current mode, a stopped one
// is left alone, and only a run not yet started gets a countdown.
void KVRunningViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  KVSportAudioSession::mixWithOthersMusic();
  KVSportAudioSession::activeAudioSession();
  auto& application = platform::ui::Application::sharedApplication();
  if (trackManager->isStarted()) {
    application.setStatusBarStyle(
        isMapMode ? platform::ui::StatusBarStyle::darkContent : platform::ui::StatusBarStyle::lightContent, false);
    return;
  }
  // A finished run (saving, or its detail shown) is not counted down again.
  if (trackManager->state() == KVSportTrackStateStopped) return;
  beginCountdown();
}

void KVRunningViewController::viewDidDisappear(bool animated) {
  KVBaseViewController::viewDidDisappear(animated);
  // Gone from its navigation stack (popped), not merely covered.
  if (!parentViewController()) setKeepAwake(false);
}

// Counts down from 3 over the whole screen. The delegate is set before the count begins, so the
// end can be reported to countdownViewDidFinished. The status bar is dark meanwhile and turns
// light when the count ends.
void KVRunningViewController::beginCountdown() {
  auto countdown = KVCountdownView::create(platform::ui::Screen::main().bounds());
  countdown->delegate = as<KVCountdownDelegate>();
  view()->addSubview(countdown);
  countdown->countDownFrom(3);
  isMapMode = false;
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVRunningViewController::countdownViewDidFinished() {
  auto weak = weakSelfAs<KVRunningViewController>();
  // Queued rather than called directly, so the countdown view can finish its own callback before
  // the run starts.
  platform::mainQueue().async([weak] {
    if (auto self = weak.lock()) self->startRunning();
  });
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
}

void KVRunningViewController::startRunning() {
  // The countdown may report its end twice; a run under way or finished stays as it is.
  if (trackManager->isStarted() || trackManager->state() == KVSportTrackStateStopped) return;
  // Comes after the guard, so a late second report can't take the hold again once the run has
  // finished and released it.
  setKeepAwake(true);
  if (trackManager->shouldRecovery()) {
    platform::Console::write("[跑步2.0]有上次跑步数据, 恢复后继续");
    trackManager->recoveryFromLastRecord();
  } else {
    platform::Console::write("[跑步2.0]无上次跑步数据, 开始新的跑步");
    trackManager->start();
  }
  subscribeStepSignal();
}

// Connects the band's step count to the recorder. Without a connected band it does nothing, and as
// startRunning is the only caller, the decision is made once, at the start of the run.
void KVRunningViewController::subscribeStepSignal() {
  auto band = BandLogic::shareInstance();
  if (!band->isConnectedBand()) return;
  // Ends the previous subscription and its read loop first. It must come before readRealStep,
  // which takes the generation that this call has just advanced; in the other order the new loop
  // would stop after one read.
  cancelSubscribeStepSignal();
  auto weak = weakSelfAs<KVRunningViewController>();
  runBandDispose = band->stepsSignal().subscribeNextError(
      [weak](const int64_t& value) {
        // May arrive on the band's queue; the recorder belongs to the main thread.
        if (value > 0) {
          platform::mainQueue().async([weak, value] {
            auto self = weak.lock();
            if (self && self->trackManager) self->trackManager->updateStepForefootStep(stepCount(value), 0);
          });
        }
        platform::Console::write(base::stringWithFormat("[running realSteps %ld]", static_cast<long>(value)));
      },
      [](const base::Error& error) {
        platform::Console::write(base::stringWithFormat("[running realSteps error %@]", error.message));
      });
  band->startKeepConnectingDuringRun();
  readRealStep();
}

// A read already queued can't be withdrawn, so the generation makes it stale instead. If the loop
// was started with 4, the counter is now 5, and the queued block finds the mismatch and neither
// reads nor queues another.
void KVRunningViewController::cancelSubscribeStepSignal() {
  runBandDispose.unsubscribe();
  readGeneration_ += 1;
}

// Asks for the step count, then queues itself again after kStepReadInterval. The loop goes on
// while the band is disconnected and skips only the request, so reading resumes by itself when the
// band returns.
void KVRunningViewController::readRealStep() {
  auto band = BandLogic::shareInstance();
  if (band->isConnectedBand()) band->doReadRealtimeSteps();
  auto weak = weakSelfAs<KVRunningViewController>();
  const uint64_t generation = readGeneration_;
  platform::mainQueue().after(kStepReadInterval, [weak, generation] {
    auto self = weak.lock();
    if (self && self->readGeneration_ == generation) self->readRealStep();
  });
}

// Only the track manager is told. The track line is paused from its state callback, and the step
// reads are not cancelled by a pause.
void KVRunningViewController::pauseButtonPressed(KVLongPressCircleButton*) {
  platform::Console::write("[跑步2.0]点击“暂停跑步”按钮");
  trackManager->pause();
}

void KVRunningViewController::continueButtonPressed(KVLongPressCircleButton*) {
  platform::Console::write("[跑步2.0]点击“继续跑步”按钮");
  trackManager->resume();
}

// True once the run has covered some distance. finishedPressed uses the same test to decide
// whether ending the run needs a confirmation.
bool KVRunningViewController::shouldStrokeAnimation(KVLongPressCircleButton*) {
  return trackManager->summaryItem().dis > 0;
}

// A run with no distance ends at once, as there is nothing to lose. Otherwise the alert asks
// first, and alertViewClickedButtonAtIndex carries on from the answer.
void KVRunningViewController::finishedPressed(KVLongPressCircleButton*) {
  platform::Console::write("[跑步2.0]点击“结束跑步”按钮");
  if (!shouldStrokeAnimation(nullptr)) return doFinishedPressed();
  finishAlert_ = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      runText("run_running_alert_isFinishRunning"), "", as<KVAlertViewDelegate>(),
      runText("run_running_alert_btn_cancel"), {runText("run_running_alert_btn_confirm")});
  finishAlert_->setTag(kFinishAlertTag);
  finishAlert_->show();
}

// Index 0 is the cancel button and resumes the run; index 1 confirms and finishes it. The tag
// check comes first, so answers to other alerts are neither counted nor acted on.
void KVRunningViewController::alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) {
  if (alertView.tag() != kFinishAlertTag) return;
  ZRStat::logCalculateEventIDNumber("RunStopRunComfirmed", static_cast<double>(buttonIndex));
  if (buttonIndex == 0) {
    continueButtonPressed(nullptr);
  } else if (buttonIndex == 1) {
    doFinishedPressed();
  }
}

// Ends the step reads and the band's keep-connected mode, then stops the track manager. keepsRun
// then splits the path by distance: a kept run waits under the progress display for its upload or
// an error, while a run that is too short leaves the screen straight away.
void KVRunningViewController::doFinishedPressed() {
  TLEnergyEventManager::eventFinished("1100003");
  cancelSubscribeStepSignal();
  BandLogic::shareInstance()->stopKeepConnectingDuringRun();
  trackManager->stop();
  if (infoView) infoView->setHidden(false);
  if (keepsRun(trackManager->summaryItem().dis)) {
    // Set only for a kept run. openDetail and the error callback do nothing without it, so a
    // discarded run never opens a detail. The screen stays awake on this path until openDetail
    // releases it.
    saving_ = true;
    ZRProgressHUD::showHUDWithStatus(runText("run_running_hub_saving"));
    return;
  }
  setKeepAwake(false);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// A pause is passed on to the track line. A stop starts the upload, but only when the detail item
// exists; other states need no work here.
void KVRunningViewController::kvSportTrackManagerDidChangeState(KVSportTrackManager& manager, int64_t state) {
  if (state == KVSportTrackStatePaused) {
    if (polylineManager) polylineManager->pauseRecevie();
    return;
  }
  if (state != KVSportTrackStateStopped || !manager.detailItem()) return;
  if (polylineManager) polylineManager->stopRecevie();
  // From here on the pointer is null, and the data callbacks, which all test it, drop items that
  // arrive after the stop.
  polylineManager.reset();
  auto weak = weakSelfAs<KVRunningViewController>();
  // Held in a member so that the record manager outlives this call while its upload is running.
  recordManager_ = KVSportRecordManager::create();
  recordManager_->uploadRunSummaryItemDetailItemCompleteHandle(manager.summaryItem(), *manager.detailItem(),
                                                               [weak](const std::optional<base::Error>&) {
                                                                 // The detail opens whatever the upload's result.
                                                                 if (auto self = weak.lock()) {
                                                                   ZRProgressHUD::dismiss();
                                                                   self->openDetail();
                                                                 }
                                                               });
}

void KVRunningViewController::kvSportTrackManagerDidFailWithError(KVSportTrackManager&, const base::Error& error) {
  platform::Console::write(base::stringWithFormat("error:%@\n", error.toString()));
  // Errors during the run are only logged, and the run goes on.
  if (!saving_) return;
  // The finished run's detail could not be encoded, so no stopped state
  // follows: leave the saving state with the saved summary.
  if (polylineManager) polylineManager->stopRecevie();
  polylineManager.reset();
  ZRProgressHUD::showErrorWithStatus(runText("run_running_hub_saveFailed"));
  openDetail();
}

// Reached from the upload's completion and from the error callback. Clearing saving_ first means
// that whichever comes second returns at once, so the detail is pushed a single time.
void KVRunningViewController::openDetail() {
  if (!saving_) return;
  saving_ = false;
  setKeepAwake(false);
  auto made = ui::makeScreen<KVRunDetailInputs>(KVRunDetailInputs::kClassName, "KVRunningViewController",
                                                [&](KVRunDetailInputs& inputs) {
                                                  inputs.setSummaryItem(trackManager->summaryItem());
                                                  inputs.setFromType(1);
                                                });
  if (!made) return;
  if (auto navigation = navigationController()) navigation->pushViewController(made, true);
}

std::optional<bool> KVRunningViewController::kvSportTrackManagerShouldUseVoiceServer() {
  return KVAPPLanguage::getCurrentAppLanguage() == 0;
}

void KVRunningViewController::kvSportTrackManagerRecoveryDataItems(KVSportTrackManager&,
                                                                   const std::vector<KVSportActivityDataItem>& items) {
  if (polylineManager) polylineManager->recoveryByDataItems(items);
}

// Keeps the latest coordinate for the locate button and moves the marker by replacing it. The
// region is set for the first location only, so later ones don't pull the map back after the user
// has dragged it.
void KVRunningViewController::kvSportTrackManagerDidUpdateLocation(KVSportTrackManager&,
                                                                   const platform::location::Location& location) {
  const Coordinate2D coordinate = location.coordinate;
  auto map = mapView.lock();
  // This test has to come before lastUserLocation is assigned below; after that, no location would
  // count as the first.
  if (!lastUserLocation && map) {
    map->setRegion(platform::maps::regionMakeWithDistance(coordinate, kRegionMetres, kRegionMetres), false);
  }
  platform::location::Location kept;
  kept.coordinate = coordinate;
  lastUserLocation = kept;
  if (!map) return;
  if (currentAnnotation) map->removeAnnotation(currentAnnotation);
  currentAnnotation = KVTrackAnnotation::initWithCoordinate(coordinate);
  currentAnnotation->setPulseScaleFactor(5);
  currentAnnotation->setTitle(runText("run_running_annotation_currentLocation"));
  map->addAnnotation(currentAnnotation);
}

void KVRunningViewController::kvSportTrackManagerDidUpdateDataItem(KVSportTrackManager&,
                                                                   const KVSportActivityDataItem& item) {
  if (polylineManager) polylineManager->startRecevieOriginDataItem(item);
}

void KVRunningViewController::kvSportTrackManagerDidOptimizingDataItems(
    KVSportTrackManager&, const std::vector<KVSportActivityDataItem>& items) {
  if (polylineManager) polylineManager->recevieOptimizingDataItems(items);
}

// Writes both modes' labels whichever is showing, so a switch never reveals an old time. A
// negative time is shown as zero.
void KVRunningViewController::kvSportTrackManagerUpdateRunTime(KVSportTrackManager&, int64_t runTime) {
  const std::string text = KVSportUnitsTool::spentTimeStringByTime(std::max<int64_t>(runTime, 0));
  if (auto shown = takeTimeLbl.lock()) shown->setText(text);
  if (infoView) {
    if (auto shown = infoView->takeTimeLbl.lock()) shown->setText(text);
  }
}

// Takes the distance from the manager's summary, since the callback brings only pace and step
// speed. Map mode has no labels for those two, so without the info panel the distance is all there
// is to update.
void KVRunningViewController::kvSportTrackManagerUpdateRealPaceRealStepSpeed(KVSportTrackManager& manager, double pace,
                                                                             double stepSpeed) {
  const std::string distance = KVSportUnitsTool::distanceStringByMeter(manager.summaryItem().dis);
  if (auto shown = distanceLbl.lock()) shown->setText(distance);
  if (!infoView) return;
  if (auto shown = infoView->distanceLbl.lock()) shown->setText(distance);
  if (auto shown = infoView->paceLbl.lock()) shown->setText(KVSportUnitsTool::paceStringByAveragePace(pace));
  int64_t cadence = 0;
  // The range is settled before the cast, because converting a double that doesn't fit in an
  // integer is undefined. Infinity becomes kMaxCadence, negative values and NaN fail both tests
  // and stay 0, and 172.8 is cut to 172.
  if (stepSpeed >= kMaxCadence) {
    cadence = static_cast<int64_t>(kMaxCadence);
  } else if (stepSpeed > 0) {
    cadence = static_cast<int64_t>(stepSpeed);
  }
  if (auto shown = infoView->realStepsLbl.lock()) {
    shown->setText(KVSportUnitsTool::strideFrequencyStringByAvgFrequencyMaxAvgFrequencyDefaultString(
        cadence, static_cast<int64_t>(kMaxCadence), "0"));
  }
}

void KVRunningViewController::kvSportTrackManagerDidChangeGPSSignalState(KVSportTrackManager&, uint64_t state) {
  showGps(state);
}

// Levels 0 and 1 count as weak and share one icon; level 2 is strong and has a separate icon for
// each mode. For a level above 2 the text stays empty and both icons null, so the previous state
// is cleared and not left standing.
void KVRunningViewController::showGps(uint64_t level) {
  std::string text;
  std::shared_ptr<const platform::graphics::Image> mapIcon, panelIcon;
  if (level < 2) {
    text = runText("run_running_lbl_gpsWeak");
    mapIcon = panelIcon = screens::run::detail::image("run_map_appbar_gps_icon_dis");
  } else if (level == 2) {
    text = runText("run_running_lbl_gpsStrong");
    mapIcon = screens::run::detail::image("run_map_appbar_gps_icon");
    panelIcon = screens::run::detail::image("run_ing_appbar_gps_icon");
  }
  if (auto shown = gpsLbl.lock()) shown->setText(text);
  if (auto shown = gpsImgView.lock()) shown->setImage(mapIcon);
  if (!infoView) return;
  if (auto shown = infoView->gpsLbl.lock()) shown->setText(text);
  if (auto shown = infoView->gpsImgView.lock()) shown->setImage(panelIcon);
}

// Makes one two-point overlay for a stretch of the track. The type, 1 for optimized and 0 for raw,
// is what mapViewRendererForOverlay later reads to choose the colour.
std::shared_ptr<platform::maps::Overlay>
KVRunningViewController::kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(Coordinate2D first,
                                                                                       Coordinate2D second,
                                                                                       bool isOptimized) {
  auto segment = FSPolyline::polylineWithCoordinates({first, second});
  segment->setType(isOptimized ? 1 : 0);
  return segment;
}

// Overlays that aren't polylines get no renderer from here. A polyline that is not an FSPolyline
// has no type and takes the normal track colour, as raw segments also do outside the debug mode.
std::shared_ptr<platform::maps::OverlayRenderer> KVRunningViewController::mapViewRendererForOverlay(
    platform::maps::MapView&, const std::shared_ptr<platform::maps::Overlay>& overlay) {
  auto line = std::dynamic_pointer_cast<platform::maps::Polyline>(overlay);
  if (!line) return nullptr;
  // The debug mode shows the raw segments apart from the smoothed ones.
  auto segment = std::dynamic_pointer_cast<FSPolyline>(overlay);
  const bool raw = segment && segment->type() == 0 && KVSportRunSettings::shareInstance()->debugModel;
  return trackLine(line, raw ? kRawTrackColor : screens::run::detail::kTrackColor);
}

void KVRunningViewController::runningInfoViewDelegateChangeInfoMode() {
  isMapMode = true;
  if (mapModeView) {
    mapModeView->setHidden(false);
    KVRunningModeAmination::changeRunningModeWithAnimationByViewFromTop(*mapModeView, true);
  }
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

// Plays the disc backwards and hides the map-mode view only after kHideDelay, since hiding it at
// once would cut the animation off.
void KVRunningViewController::onSwitchBtn() {
  if (infoView) infoView->show(true);
  isMapMode = false;
  if (!mapModeView) return;
  KVRunningModeAmination::changeRunningModeWithAnimationByViewFromTop(*mapModeView, false);
  auto weak = weakSelfAs<KVRunningViewController>();
  platform::mainQueue().after(kHideDelay, [weak] {
    if (auto self = weak.lock()) self->hideMapModeView();
  });
}

// Removes the used disc along with hiding the view. Its closing animation ends at opacity 0 and is
// kept in force, so a mask left in place would go on blanking the view.
void KVRunningViewController::hideMapModeView() {
  if (!mapModeView) return;
  mapModeView->layer()->setMask(nullptr);
  mapModeView->setHidden(true);
}

void KVRunningViewController::runningInfoViewDelegateSwitchToSetting() { onGoSettingsBtn(); }

// The run continues behind the settings. This controller keeps its place in the navigation stack,
// so viewDidDisappear does not release the screen's wake hold.
void KVRunningViewController::onGoSettingsBtn() {
  auto made = ui::makeScreen(ui::screen::KVRunSettingsViewController, "KVRunningViewController");
  auto navigation = navigationController();
  if (made && navigation) navigation->pushViewController(made, true);
}

// Brings the map back to the last known position at the same scale as the first location, this
// time animated. Before any location has arrived there is nowhere to go, so the tap has no effect.
void KVRunningViewController::onUpdateLocationBtn() {
  auto map = mapView.lock();
  if (!map || !lastUserLocation) return;
  map->setRegion(platform::maps::regionMakeWithDistance(lastUserLocation->coordinate, kRegionMetres, kRegionMetres),
                 true);
}
