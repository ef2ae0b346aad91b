#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "screens/run/KVLongPressCircleButton.h"

// Both required.
class KVRunningInfoViewDelegate {
 public:
  virtual ~KVRunningInfoViewDelegate() = default;
  virtual void runningInfoViewDelegateSwitchToSetting() = 0;
  virtual void runningInfoViewDelegateChangeInfoMode() = 0;
};

// The running screen's info mode: an orange header whose lower edge climbs
// 56 points from left to right (h = screen height x 372 / 667 on the left),
// the run's large figures, the GPS state, a pause ring, a settings button
// (simplified Chinese only) and a switch to map mode. The running screen
// fills its labels. Built from the interface file "KVRunningInfoView", whose
// size it keeps. Main thread only.
class KVRunningInfoView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVRunningInfoView, View)
  static constexpr const char* kNibName = "KVRunningInfoView";
  static constexpr const char* kDistanceId = "run.info.distance";
  static constexpr const char* kUnitId = "run.info.unit";
  static constexpr const char* kTimeId = "run.info.time";
  static constexpr const char* kTimeTitleId = "run.info.timeTitle";
  static constexpr const char* kPaceId = "run.info.pace";
  static constexpr const char* kPaceTitleId = "run.info.paceTitle";
  static constexpr const char* kStepsId = "run.info.steps";
  static constexpr const char* kStepsTitleId = "run.info.stepsTitle";
  static constexpr const char* kGpsLabelId = "run.info.gps";
  static constexpr const char* kGpsImageId = "run.info.gpsImage";
  static constexpr const char* kTopId = "run.info.top";
  static constexpr const char* kPauseId = "run.info.pause";
  static constexpr const char* kSettingsId = "run.info.settings";
  static constexpr const char* kSwitchId = "run.info.switch";
  static constexpr double kSlant = 56;

  using View::View;
  // The interface file's panel, set up; null when the file is missing.
  static std::shared_ptr<KVRunningInfoView> initWithFrame(const platform::ui::Rect& frame);
  // The interface file's builder.
  static std::shared_ptr<platform::ui::View> buildLayout();
  // The header's left height on a screen of `screenHeight` points.
  static double headerHeight(double screenHeight) { return screenHeight * 372 / 667; }

  void setUpTopViewMask();
  void setButtonDelegate(std::weak_ptr<KVLongPressCircleButtonDelegate> delegate);
  // Light status bar for YES, dark for NO.
  void show(bool shown);
  void onSwithcBtn();
  void onGoSettingsBtn();

  std::weak_ptr<platform::ui::Label> distanceLbl, unitLbl, takeTimeLbl, takeTimeTitleLbl, paceLbl, paceTitleLbl,
      realStepsLbl, realStepsTitleLbl, gpsLbl;
  std::weak_ptr<platform::ui::ImageView> gpsImgView;
  std::weak_ptr<KVRunningInfoViewDelegate> delegate;
  std::weak_ptr<KVLongPressCircleButtonDelegate> buttonDelegate;
  std::weak_ptr<platform::ui::View> topBgView;
  std::weak_ptr<KVLongPressCircleButton> pauseBtn;
  std::weak_ptr<platform::ui::Button> settingsBtn;
  std::weak_ptr<platform::ui::Button> switchBtn;
  std::shared_ptr<platform::ui::GradientLayer> topGradient;

 private:
  void connectOutlets();
};
