#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/navigation/KVNavigationBarView.h"

class KVSportHelpHeadViewDelegate {
 public:
  virtual ~KVSportHelpHeadViewDelegate() = default;
  virtual void kvsportHelpHeadViewDidSelectedIndex(size_t index) = 0;
  virtual void kvsportHelpHeadViewDidSelectedBack() = 0;
};

// The sport help's 100-point head: back button, title and two tabs
// (cadence, heart rate) over an underline that slides under the chosen tab
// (centre at a quarter or three quarters of the screen width, 0.25 s).
// From the interface file "KVSportHelpHeadView". Main thread only.
class KVSportHelpHeadView : public KVNavigationBarView {
 public:
  UI_VIEW_CLASS(KVSportHelpHeadView, KVNavigationBarView)
  static constexpr const char* kNibName = "KVSportHelpHeadView";
  static constexpr double kHeight = 100;
  static constexpr double kSlideDuration = 0.25;
  static constexpr const char* kBackId = "run.help.back";
  static constexpr const char* kTitleId = "run.help.title";
  static constexpr const char* kStrideId = "run.help.stride";
  static constexpr const char* kHeartRateId = "run.help.heartRate";
  static constexpr const char* kLineId = "run.help.line";
  static constexpr const char* kLineCenterId = "bottomLineViewCenterConstraint";

  using KVNavigationBarView::KVNavigationBarView;
  // The interface file's head at (0, 0, screen width, 100); null when missing.
  static std::shared_ptr<KVSportHelpHeadView> sportHelpHeadView();
  static std::shared_ptr<platform::ui::View> buildLayout();

  void switchToIndexAnimated(size_t index, bool animated);
  void backButtonAction();
  void strideButtonAction();
  void heartRateButtonAction();

  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Button> strideButton, heartRateButton;
  std::weak_ptr<platform::ui::View> bottomLineView;
  std::weak_ptr<platform::ui::LayoutConstraint> bottomLineViewCenterConstraint;
  std::weak_ptr<KVSportHelpHeadViewDelegate> delegate;

 private:
  void connectOutlets();
  void finishSwitch(size_t index, double centreX);
};
