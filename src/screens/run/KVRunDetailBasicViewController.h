#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/maps/MapView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "screens/run/detail/TrackMap.h"
#include "screens/run/track/KVSportPolylineManager.h"
#include "screenapi/KVRunCameraInputs.h"
#include "screenapi/KVRunDetailInputs.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "sport/KVSportDetailDecoder.h"
#include "sport/KVSportRunItem.h"
#include "ui/navigation/KVBaseViewController.h"

class KVSportRecordManager;
class KVSportTrackThumbnail;

// One finished run: its track on a dimmed map with start and finish
// markers, the avatar, date, distance, duration, pace, calories, cadence,
// heart rate and fastest speed; the entries to the splits (runs longer than
// one unit), the run photo, the two help pages and the share sheet. Opened
// with a summary (from the running screen with origin 1, or a history row)
// or with a track id alone (the home timeline), which is looked up as a
// phone run. The detail is loaded and drawn once, on the first appearance.
// From the interface file "KVRunDetailBasicViewController". Main thread only.
class KVRunDetailBasicViewController : public KVBaseViewController,
                                       public KVRunDetailInputs,
                                       public screens::run::detail::TrackMapDelegate,
                                       public platform::ui::NavigationControllerDelegate,
                                       public ZRSocialShareImageProtocol {
 public:
  UI_CONTROLLER_CLASS(KVRunDetailBasicViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVRunDetailBasicViewController";
  static constexpr const char* kMarkerIdentifier = screens::run::detail::kMarkerIdentifier;
  static constexpr double kVeilAlpha = 0.4;
  static constexpr double kButtonOffset = 16;
  static constexpr int64_t kMaxCadence = 330;
  static constexpr uint64_t kCameraTypeRun = 0;
  static constexpr const char* kShareTitle = "Tarlina";
  static constexpr const char* kMapId = "run.detail.map";
  static constexpr const char* kHeadId = "run.detail.head";
  static constexpr const char* kDateId = "run.detail.date";
  static constexpr const char* kDistanceId = "run.detail.distance";
  static constexpr const char* kTimeId = "run.detail.time";
  static constexpr const char* kTimeTitleId = "run.detail.timeTitle";
  static constexpr const char* kPaceId = "run.detail.pace";
  static constexpr const char* kPaceTitleId = "run.detail.paceTitle";
  static constexpr const char* kCalorieId = "run.detail.calorie";
  static constexpr const char* kCalorieTitleId = "run.detail.calorieTitle";
  static constexpr const char* kStepsId = "run.detail.steps";
  static constexpr const char* kStepsTitleId = "run.detail.stepsTitle";
  static constexpr const char* kStepsHelpId = "run.detail.stepsHelp";
  static constexpr const char* kHeartRateId = "run.detail.heartRate";
  static constexpr const char* kHeartRateTitleId = "run.detail.heartRateTitle";
  static constexpr const char* kHeartRateHelpId = "run.detail.heartRateHelp";
  static constexpr const char* kSpeedId = "run.detail.speed";
  static constexpr const char* kSpeedTitleId = "run.detail.speedTitle";
  static constexpr const char* kArrowsId = "run.detail.arrows";
  static constexpr const char* kMoreId = "run.detail.more";
  static constexpr const char* kBottomId = "run.detail.bottom";
  static constexpr const char* kBottomIconId = "run.detail.bottomIcon";
  static constexpr const char* kBottomTitleId = "run.detail.bottomTitle";
  static constexpr const char* kShareId = "run.detail.share";
  static constexpr const char* kCameraId = "run.detail.camera";
  static constexpr const char* kBackId = "run.detail.back";
  static constexpr const char* kLocateViewId = "run.detail.locateView";
  static constexpr const char* kLocateId = "run.detail.locate";

  KVRunDetailBasicViewController() : KVBaseViewController(kNibName) {}
  ~KVRunDetailBasicViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The opener's inputs.
  void setSummaryItem(const KVSportRunSummaryItem& summaryItem) override { this->summaryItem = summaryItem; }
  void setTrackId(int64_t trackId) override { this->trackId = trackId; }
  void setSource(const std::string& source) override { this->source = source; }
  void setFromType(uint64_t fromType) override { this->fromType = fromType; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Actions.
  void onBackBtn();
  void onGoDetailMoreBtn();
  void onGoWatermarkBtn();
  void onWhatStepsBtn();
  void heartRateHelpButtonAction();
  void onShareBtn();
  void onUpdateLocationBtn();

  void setUpLocalizedString();
  void updateUIWithItem(const KVSportRunSummaryItem& item);
  void setButtomViewLayer();
  void overPolygon();
  static void setButtonInsetsWithButtonOffset(platform::ui::Button& button, double offset);
  // "yyyy-MM-dd HH:mm", or the date and the 12-hour clock's time.
  static std::string dateText(int64_t trackId);
  // The share info of a run, ending after "kSpentTime" without pictures.
  static KVRunCameraInputs::ShareInfo shareInfoWithSummaryImagesLocation(
      const KVSportRunSummaryItem& summary, const std::vector<std::shared_ptr<const platform::graphics::Image>>& images,
      const std::optional<platform::location::Location>& location);

  // The track drawing's segments (the rest as the running screen answers).
  std::shared_ptr<platform::maps::Overlay> kvSportPloylineWithFirstCoordinateSecondCoordinateIsOptimized(
      platform::maps::Coordinate2D first, platform::maps::Coordinate2D second, bool isOptimized) override;

  // The map's line and veil (its markers as the running screen shows them).
  std::shared_ptr<platform::maps::OverlayRenderer> mapViewRendererForOverlay(
      platform::maps::MapView& map, const std::shared_ptr<platform::maps::Overlay>& overlay) override;

  // The navigation controller's animations to and from the run photo screens.
  std::shared_ptr<platform::ui::AnimatedTransitioning>
  navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
      platform::ui::NavigationController& navigation, platform::ui::NavigationControllerOperation operation,
      const std::shared_ptr<platform::ui::ViewController>& from,
      const std::shared_ptr<platform::ui::ViewController>& to) override;

  // The share content: the whole screen as PNG, the icon shown and the back
  // and re-centre buttons hidden while it is taken.
  std::string zrShareImageWithTitle() override { return kShareTitle; }
  std::optional<base::Bytes> zrShareImageWithImageData() override;
  std::string zrShareImageWithDescription() override { return {}; }
  std::string zrShareImageWithWebpageUrl() override;

  // Inputs and state.
  std::optional<KVSportRunSummaryItem> summaryItem;
  int64_t trackId = 0;
  std::string source;
  uint64_t fromType = 0;
  std::shared_ptr<KVSportRunDetailItem> runDetailItem;
  std::shared_ptr<KVSportPolylineManager> polyLinemanager;
  // All zeros until the track is decoded.
  KVSportCoordinateRegion defaultCoordinateRegion;
  bool didAppear = false;

  std::weak_ptr<platform::ui::ImageView> headImgView, arrowsImgView, buttomIconView;
  std::weak_ptr<platform::maps::MapView> mapView;
  std::weak_ptr<platform::ui::Label> distanceLbl, takeTimeLbl, paceLbl, calorieLbl, averageStepsLbl, heartRateLabel,
      prestissimoLbl, dateLbl, takeTimeTitleLbl, paceTitleLbl, calorieTitleLbl, realStepsTitleLbl, heartRateUnitLabel,
      prestissimoTitleLbl, buttomTitleLbl;
  std::weak_ptr<platform::ui::Button> goDetailMoreBtn, shareBtn, cameraBtn, backButton, updateLocationButton;
  std::weak_ptr<platform::ui::View> buttomView, updateLocationView;

 private:
  template <class T>
  std::shared_ptr<T> as() {
    return std::shared_ptr<T>(shared_from_this(), static_cast<T*>(this));
  }
  std::shared_ptr<platform::maps::MapView> trackMap() const override { return mapView.lock(); }
  void loadDetail();
  void pushHelp(uint64_t type);

  std::shared_ptr<KVSportRecordManager> recordManager_;
  std::shared_ptr<KVSportTrackThumbnail> trackThumbnail_;
  std::shared_ptr<platform::ui::Layer> buttomGradient_;
  std::shared_ptr<platform::maps::Polygon> veil_;
};
