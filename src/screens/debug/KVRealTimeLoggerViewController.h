#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

class KVLoggerBoard;

// The laboratory's live log: a board that shows the shared live-log feed's
// text and follows it while the feed runs (empty until someone starts the
// feed). Main thread only.
class KVRealTimeLoggerViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVRealTimeLoggerViewController, platform::ui::ViewController)

  std::shared_ptr<KVLoggerBoard> logerBoard;

  void loadView() override;
  void viewDidLoad() override;
};
