#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KVCountdownDelegate {
 public:
  virtual ~KVCountdownDelegate() = default;
  virtual void countdownViewDidFinished() = 0;
};

// The 3-2-1 before a run, over a blurred screen: each number drops 17
// points into the centre while it appears (5/24 s), holds for 1/3 s, falls
// 10 points further while it fades (5/24 s), and the next follows 0.1 s
// later. After the last one the delegate is told and the view leaves its
// parent. A step that was interrupted goes no further. When the application
// resigns active the delegate is told at once and the view leaves; steps
// already under way may tell it once more. Main thread only; made with create().
class KVCountdownView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVCountdownView, View)
  static constexpr double kStepDuration = 5.0 / 24.0;
  static constexpr double kHold = 1.0 / 3.0;
  static constexpr double kGap = 0.1;
  static constexpr double kLabelSide = 153;
  static constexpr double kDrop = 17;
  static constexpr double kFall = 10;
  static constexpr const char* kFontName = "AvenirNextCondensed-DemiBold";
  static constexpr const char* kLabelId = "run.countdown.number";

  using View::View;
  ~KVCountdownView() override;
  static std::shared_ptr<KVCountdownView> create(const platform::ui::Rect& frame);

  void countDownFrom(long number);
  void begainAnimationWithNum(long number);
  void endAnimation();
  void applicationWillResignActiveNotification();

  std::weak_ptr<KVCountdownDelegate> delegate;
  std::shared_ptr<platform::ui::Label> countdownLabel;
  long countdownNum = 0;

 private:
  void build();
  void finish();
  std::weak_ptr<KVCountdownView> weakSelf();
};
