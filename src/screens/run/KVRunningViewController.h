#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Subscription.h"
#include "platform/location/Location.h"
#include "platform/maps/MapView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/run/KVCountdownView.h"
#include "screens/run/KVLongPressCircleButton.h"
#include "screens/run/KVRunningInfoView.h"
#include "screens/run/detail/TrackMap.h"
#include "screens/run/track/KVSportPolylineManager.h"
#include "screens/run/track/KVTrackAnnotation.h"
#include "sport/KVSportTrackManager.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

class KVSportRecordManager;

// The running screen: owns the recorder of one run, counts down 3-2-1, shows
// the run live in info mode (the info panel) or map mode (the track drawn
// on a map), feeds the band's real-time steps to the recorder while a band
// that was connected at the start stays subscribed, pauses, continues and
// finishes through the two pause rings, and after the finish saves and
// uploads the run and opens the run detail by class name with the origin 1.
// A run of 10 m or less is dropped and the screen pops back. The display is
// kept awake from the start until the run is saved or dropped, or the screen
// goes. Main thread only; made with its plain initialiser.
class KVRunningViewController : public KVBaseViewController,
                                public KVSportTrackManagerDelegate,
                                public screens::run::detail::TrackMapDelegate,
                                public KVLongPressCircleButtonDelegate,
                                public KVRunningInfoViewDelegate,
                                public KVCountdownDelegate,
                                public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVRunningViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVRunningViewController";
  static constexpr long kFinishAlertTag = 9161450;
  static constexpr int64_t kMinEffectiveDistance = 10;
  static constexpr double kStepReadInterval = 5;
  static constexpr double kRegionMetres = 500;
  static constexpr double kMaxCadence = 330;
  static constexpr double kHideDelay = 0.3;
  static constexpr const char* kMarkerIdentifier = screens::run::detail::kMarkerIdentifier;
  static constexpr const char* kMapModeId = "run.map.mode";
  static constexpr const char* kMapId = "run.map.map";
  static constexpr const char* kGpsLabelId = "run.map.gps";
  static constexpr const char* kGpsImageId = "run.map.gpsImage";
  static constexpr const char* kDistanceId = "run.map.distance";
  static constexpr const char* kUnitId = "run.map.unit";
  static constexpr const char* kTimeId = "run.map.time";
  static constexpr const char* kPauseId = "run.map.pause";
  static constexpr const char* kSettingsId = "run.map.settings";
  static constexpr const char* kSwitchId = "run.map.switch";
  static constexpr const char* kLocateId = "run.map.locate";

  KVRunningViewController() : KVBaseViewController(kNibName) {}
  ~KVRunningViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // The recorder's delegate.
  std::optional<bool> kvSportTrackManagerShouldUseVoiceServer() override;
  void kvSportTrackManagerDidFailWithError(KVSportTrackManager& manager, const base::Error& error) override;
  void kvSportTrackManagerDidChangeGPSSignalState(KVSportTrackManager& manager, uint64_t state) override;
  void kvSportTrackManagerDidChangeState(KVSportTrackManager& manager, int64_t state) override;
  void kvSportTrackManagerRecoveryDataItems(KVSportTrackManager& manager,
                                            const std::vector<KVSportActivityDataItem>& items) override;
  void kvSportTrackManagerDidUpdateLocation(KVSportTrackManager& manager,
                                            const platform::location::Location& location) override;
  void kvSportTrackManagerDidUpdateDataItem(KVSportTrackManager& manager, const KVSportActivityDataItem& item) override;
  void kvSportTrackManagerDidOptimizingDataItems(KVSportTrackManager& manager,
                                                 const std::vector<KVSportActivityDataItem>& items) override;
  void kvSportTrackManagerUpdateRunTime(KVSportTrackManager& manager, int64_t runTime) override;
  void kvSportTrackManagerUpdateRealPaceRealStepSpeed(KVSportTrackManager& manager, double pace,
                                                      double stepSpeed) override;

  // The track drawing's segments (the rest as the run detail answers).
  std::shared_ptr<platform::maps::Overlay> kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(
      platform::maps::Coordinate2D first, platform::maps::Coordinate2D second, bool isOptimized) override;

  // The pause rings, the info panel, the countdown and the finish alert.
  void pauseButtonPressed(KVLongPressCircleButton* sender) override;
  void continueButtonPressed(KVLongPressCircleButton* sender) override;
  void finishedPressed(KVLongPressCircleButton* sender) override;
  bool shouldStrokeAnimation(KVLongPressCircleButton* sender) override;
  void runningInfoViewDelegateSwitchToSetting() override;
  void runningInfoViewDelegateChangeInfoMode() override;
  void countdownViewDidFinished() override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  // The map's line (its markers as the run detail shows them).
  std::shared_ptr<platform::maps::OverlayRenderer> mapViewRendererForOverlay(
      platform::maps::MapView& map, const std::shared_ptr<platform::maps::Overlay>& overlay) override;

  void onSwitchBtn();
  void onGoSettingsBtn();
  void onUpdateLocationBtn();
  void beginCountdown();
  void startRunning();
  void subscribeStepSignal();
  void cancelSubscribeStepSignal();
  void readRealStep();
  void doFinishedPressed();
  void hideMapModeView();
  void setMapViewLayer();
  void setUpInfoView();
  void setUpPauseButton();

  // Whether a stopped run of `distance` metres is kept (more than the minimum).
  static bool keepsRun(int64_t distance) { return distance > kMinEffectiveDistance; }
  // The pace title for the user's unit, as the unit labels choose it.
  static std::string paceTitleKey();

  bool isMapMode = false;
  std::shared_ptr<platform::ui::View> mapModeView;
  std::weak_ptr<platform::ui::Button> settingsBtn, switchBtn, locateBtn;
  std::weak_ptr<platform::maps::MapView> mapView;
  std::weak_ptr<platform::ui::Label> gpsLbl, distanceLbl, takeTimeLbl, unitLbl;
  std::weak_ptr<platform::ui::ImageView> gpsImgView;
  std::weak_ptr<KVLongPressCircleButton> pauseBtn;
  std::shared_ptr<KVRunningInfoView> infoView;
  std::optional<platform::location::Location> lastUserLocation;
  std::shared_ptr<KVTrackAnnotation> currentAnnotation;
  std::shared_ptr<KVSportTrackManager> trackManager;
  std::shared_ptr<KVSportPolylineManager> polylineManager;
  base::Subscription runBandDispose;

  bool isSaving() const { return saving_; }
  const std::shared_ptr<KVAlertView>& finishAlert() const { return finishAlert_; }

 private:
  template <class T>
  std::shared_ptr<T> as() {
    return std::shared_ptr<T>(shared_from_this(), static_cast<T*>(this));
  }
  std::shared_ptr<platform::maps::MapView> trackMap() const override { return mapView.lock(); }
  void openDetail();
  void setKeepAwake(bool awake);
  void showGps(uint64_t level);

  bool saving_ = false;
  bool keepsAwake_ = false;
  uint64_t readGeneration_ = 0;
  std::shared_ptr<KVAlertView> finishAlert_;
  std::shared_ptr<KVSportRecordManager> recordManager_;
  std::shared_ptr<platform::ui::Layer> mapGradient_;
};
