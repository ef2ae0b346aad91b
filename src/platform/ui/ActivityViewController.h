#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform::ui {

class Button;
class Label;

// The system share sheet: presented by the application with the items to
// share (texts and file URLs) and extra activities. No other application
// exists here, so the sheet lists what it was given and offers only its
// cancel button, which dismisses it and reports (nothing chosen, not
// completed). Every sheet made is recorded, so a test reads what the
// application asked to share. Main thread only; the record is forgotten
// between tests.
class ActivityViewController : public ViewController {
 public:
  UI_CONTROLLER_CLASS(ActivityViewController, ViewController)
  using CompletionWithItemsHandler = std::function<void(const std::string& activityType, bool completed)>;

  ActivityViewController(std::vector<std::string> activityItems, std::vector<std::string> applicationActivities);
  static std::shared_ptr<ActivityViewController> initWithActivityItemsApplicationActivities(
      std::vector<std::string> activityItems, std::vector<std::string> applicationActivities);

  const std::vector<std::string>& activityItems() const { return items_; }
  const std::vector<std::string>& applicationActivities() const { return activities_; }
  CompletionWithItemsHandler completionWithItemsHandler;

  const std::shared_ptr<Button>& cancelButton() const { return cancel_; }
  void loadView() override;

  // Every sheet made since the last reset, oldest first (held weakly).
  static std::vector<std::shared_ptr<ActivityViewController>> madeSheets();
  static void resetForTesting();

 private:
  void cancelTapped();

  std::vector<std::string> items_;
  std::vector<std::string> activities_;
  std::shared_ptr<Button> cancel_;
};

}  // namespace platform::ui
