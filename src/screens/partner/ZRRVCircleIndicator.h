#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
}

// The login screens' spinning indicator: a clear view whose image view fills
// it (a bundle image, "zr_rv_circleIndicator_icon" by default). startAnimation
// shows it and turns it once a second under the key "keyFrameAnimation" (a
// second start leaves one spin); stopAnimation hides it and removes the spin.
// Meant for the main thread: called from another, it writes "current
// animation is not running on main thread!!" and does its work on the main
// queue instead.
class ZRRVCircleIndicator : public platform::ui::View {
 public:
  UI_VIEW_CLASS(ZRRVCircleIndicator, platform::ui::View)
  static constexpr const char* kDefaultImageName = "zr_rv_circleIndicator_icon";
  static constexpr const char* kAnimationKey = "keyFrameAnimation";
  static constexpr double kTurnSeconds = 1;
  static constexpr double kRepeatCount = 2147483648.0;  // 2 to the 31st

  explicit ZRRVCircleIndicator(const platform::ui::Rect& frame) : View(frame) {}
  static std::shared_ptr<ZRRVCircleIndicator> initWithFrame(const platform::ui::Rect& frame);
  static std::shared_ptr<ZRRVCircleIndicator> initWithFrameImageName(const platform::ui::Rect& frame,
                                                                     const std::string& imageName);

  std::shared_ptr<platform::ui::ImageView> imageView;
  bool isAnimating() const { return isAnimating_; }

  void startAnimation();
  void stopAnimation();

 protected:
  void layoutSubviews() override;

 private:
  // Runs `work` now on the main thread, else there later.
  void onMainThread(void (ZRRVCircleIndicator::*work)());
  void start();
  void stop();

  bool isAnimating_ = false;
};
