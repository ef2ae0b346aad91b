#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Both optional.
class KVRunButtonIndicatorDelegate {
 public:
  virtual ~KVRunButtonIndicatorDelegate() = default;
  virtual void goRunBtnClicked() {}
  virtual void runButtonStopAnimating() {}
};

// The run home's round start control: a spinning ring with "start" inside
// while the screen looks for a fix (start), and a filled orange start button
// uncovered by a shrinking white disc (stop). The spinner gives up by itself
// after 5 ticks of 1 s, stopping and then telling the delegate. Main thread
// only; made with create().
class KVRunButtonIndicator : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVRunButtonIndicator, View)
  static constexpr long kSeconds = 5;
  static constexpr const char* kRotationKey = "rotationAnimation";
  static constexpr double kRevealDuration = 0.3;
  static constexpr const char* kButtonId = "run.home.start";
  static constexpr const char* kLabelId = "run.home.startLabel";
  static constexpr const char* kRingId = "run.home.ring";
  static constexpr const char* kDiscId = "run.home.disc";

  using View::View;
  static std::shared_ptr<KVRunButtonIndicator> create(const platform::ui::Rect& frame) {
    return std::make_shared<KVRunButtonIndicator>(frame);
  }
  ~KVRunButtonIndicator() override;

  // Builds each part once.
  void setUpViewsWithImage(std::shared_ptr<const platform::graphics::Image> image);
  void start();
  void stop();
  bool isInAnimating() const { return isInAnimating_; }
  void eachSecond();
  void goRun();
  // Shows the view at its own size, then scales it to 0.01 over `duration`
  // and hides it.
  static void zoomOutAndAnimationDuration(const std::shared_ptr<platform::ui::View>& view, double duration);

  std::shared_ptr<platform::ui::Label> label;
  std::weak_ptr<KVRunButtonIndicatorDelegate> delegate;
  std::shared_ptr<platform::ui::ImageView> loadingImgView;
  std::shared_ptr<platform::ui::Timer> timer;
  std::shared_ptr<platform::ui::Button> button;
  long secondsCountDown = kSeconds;
  std::shared_ptr<platform::ui::View> whiteRoundView;

 private:
  bool isInAnimating_ = false;
};
