#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"

namespace platform::ui {

class Timer;

// A label that counts time up: start() runs it, pause() holds it where it is
// (a later start goes on from there) and reset() brings it back to zero,
// still running if it ran. It shows whole seconds as "HH:mm:ss" (hours past
// 99 in as many digits as they take), changing at each whole second of the
// time counted; the time is read from the clock, so it is exact whenever it
// is asked. Main thread only.
class ElapsedTimeLabel : public Label {
 public:
  UI_VIEW_CLASS(ElapsedTimeLabel, Label)
  explicit ElapsedTimeLabel(const Rect& frame = {});
  ~ElapsedTimeLabel() override;
  static std::shared_ptr<ElapsedTimeLabel> create(const Rect& frame = {}) {
    return std::make_shared<ElapsedTimeLabel>(frame);
  }

  void start();
  void pause();
  void reset();
  bool isRunning() const { return running_; }
  // Seconds counted so far.
  double elapsed() const;

  static std::string textForSeconds(double seconds);

 private:
  void show();
  // Arms the timer for the next whole second counted.
  void scheduleTick();

  bool running_ = false;
  double counted_ = 0;    // seconds counted before the current run
  double startedAt_ = 0;  // media time the current run began
  std::shared_ptr<Timer> tick_;
};

}  // namespace platform::ui
