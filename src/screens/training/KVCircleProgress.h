#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

namespace platform {
class DispatchTimerSource;
}

class KVCircleProgress;

// Told about the ring's timed animation; both optional (the defaults do
// nothing). Main thread.
class KVCircleProgressDelegate {
 public:
  virtual ~KVCircleProgressDelegate() = default;
  virtual void circleProgressDidProgress(KVCircleProgress& /*progress*/) {}
  virtual void circleProgressDidFinishedProgress(KVCircleProgress& /*progress*/) {}
};

// The progress ring of guided training: a full track ring under a progress
// stroke that starts at the top. Type 0 grows clockwise (the stroke's end
// moves); any other type starts full and is taken away counter-clockwise
// (its start moves). The paths come from the bounds when they are built
// (making the ring, setting the type or the width) and do not follow later
// size changes.
//
// setProgressAnimated sets the stroke's end at once and, animated, shows a
// 1 s "strokeEndAnimation" from full to empty over it (the decrease
// animation, which leaves the stroke's own end as it is). The timed
// animation takes the ring away (or fills it) by progressInterval /
// totalTime every progressInterval seconds, ticking on a timer source of the
// global pool that counts the time left there and changes the layers and
// tells the delegate on the main queue; the first tick with no time left
// ends it: empty (or full) and the delegate told. Pause and resume suspend
// and resume the ticks; a start resumes a paused ring and re-arms a running
// one (a tick now, then every interval); nothing of it runs while
// `automatically` is off, and nothing once it ended. Main thread, but for
// the ticks.
class KVCircleProgress : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVCircleProgress, View)
  using Color = platform::ui::Color;
  static constexpr const char* kAnimationKey = "strokeEndAnimation";
  static constexpr const char* kDefaultProgressHex = "FA5D25";

  explicit KVCircleProgress(const platform::ui::Rect& frame = {});
  ~KVCircleProgress() override;
  static std::shared_ptr<KVCircleProgress> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVCircleProgress>(frame);
  }

  std::weak_ptr<KVCircleProgressDelegate> delegate;
  void setDelegate(std::weak_ptr<KVCircleProgressDelegate> d) { delegate = std::move(d); }

  uint64_t type() const { return type_; }
  void setType(uint64_t type);
  const Color& progressColor() const { return progressColor_; }
  void setProgressColor(const Color& color);
  const Color& trackTintColor() const { return trackTintColor_; }
  void setTrackTintColor(const Color& color);
  double progress() const { return progress_; }
  // The value only; the drawing changes through setProgressAnimated.
  void setProgress(double progress) { progress_ = progress; }
  void setProgressAnimated(double progress, bool animated);
  double progressWidth() const { return progressWidth_; }
  void setProgressWidth(double width);
  double progressInterval() const { return timing_->interval; }
  void setProgressInterval(double seconds) { timing_->interval = seconds; }
  double totalTime() const { return timing_->total; }
  // The time left becomes the total as well.
  void setTotalTime(double seconds);
  bool automatically() const { return automatically_; }
  void setAutomatically(bool automatically) { automatically_ = automatically; }
  double residualTime() const { return timing_->residual; }

  // The timed animation.
  void startAnimation();
  void pauseAnimation();
  void resumeAnimation();
  // The decrease animation: from full, from `progress`, or between two values.
  void startAnimationWithDurationTime(int64_t duration);
  void startAnimationWithProgressDurationTime(double progress, int64_t duration);
  void addDecreaseAnimationFromValueToValueDurationTime(double fromValue, double toValue, int64_t duration);

  const std::shared_ptr<platform::ui::ShapeLayer>& progressLayer() const { return progressLayer_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& trackLayer() const { return trackLayer_; }
  const platform::graphics::Path& progressPath() const { return progressPath_; }
  const platform::graphics::Path& trackPath() const { return trackPath_; }
  // Whether the timed animation's source was made, and whether it ticks.
  bool hasSource() const { return source_ != nullptr; }
  bool isTicking() const { return ticking_; }

 private:
  // What the ticks read and count on the source's queue, apart from the
  // view (which only the main thread touches, and may release).
  struct Timing {
    std::atomic<double> interval{0.1};
    std::atomic<double> total{0};
    std::atomic<double> residual{0};
  };

  void buildProgressPath();
  void buildTrackPath();
  // On the source's queue.
  static void tick(Timing& timing, const std::weak_ptr<KVCircleProgress>& view,
                   const std::weak_ptr<platform::DispatchTimerSource>& source);
  // On the main queue.
  void step(double by);
  void finish();

  std::shared_ptr<platform::ui::ShapeLayer> progressLayer_ = platform::ui::ShapeLayer::create();
  std::shared_ptr<platform::ui::ShapeLayer> trackLayer_ = platform::ui::ShapeLayer::create();
  platform::graphics::Path progressPath_;
  platform::graphics::Path trackPath_;
  uint64_t type_ = 0;
  Color progressColor_;
  Color trackTintColor_ = Color::white();
  double progress_ = 0;
  double progressWidth_ = 2;
  std::shared_ptr<Timing> timing_ = std::make_shared<Timing>();
  bool automatically_ = true;
  bool ticking_ = false;  // the source is resumed
  std::shared_ptr<platform::DispatchTimerSource> source_;
};
