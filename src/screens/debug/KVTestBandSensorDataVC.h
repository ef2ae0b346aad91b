#pragma once

#include <memory>
#include <string>

#include "base/Subscription.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
class Button;
class TextView;
}  // namespace platform::ui

// The raw-sensor test screen, presented modally: start, stop and close
// buttons over a text view of the sample lines. Lines gather in a cache and
// reach the text view in steps of about 500 characters, and when stopping.
// Start and close wait on the waiting-room queue "band", stop on "band1" (so
// a stop runs beside a start that is still waiting). Main thread only.
class KVTestBandSensorDataVC : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVTestBandSensorDataVC, platform::ui::ViewController)
  // The cache size at which a new line first shows the cache.
  static constexpr size_t kFlushLength = 500;

  std::shared_ptr<platform::ui::TextView> textView;
  std::shared_ptr<platform::ui::Button> startButton;
  std::shared_ptr<platform::ui::Button> stopButton;
  std::shared_ptr<platform::ui::Button> closeButton;

  const std::string& mStr() const { return mStr_; }
  const std::string& mStrCahce() const { return mStrCahce_; }

  void loadView() override;
  void viewDidLoad() override;

  void start();
  void stop();
  void dismiss();
  void addTextStr(const std::string& line);

 private:
  void flushCache();

  std::string mStr_;
  std::string mStrCahce_;
  base::Subscription samples_;
};
