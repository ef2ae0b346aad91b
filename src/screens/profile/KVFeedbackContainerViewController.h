#pragma once

#include <memory>

#include "screens/profile/KVFeedbackViewController.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The feedback page: the initial controller of the storyboard
// "KVFeedbackViewController". It draws the bar with the back and submit
// buttons and embeds the form (KVFeedbackViewController) as its first child.
// Submit starts with the form's texts given; back with any text entered asks
// before the page closes. Main thread.
class KVFeedbackContainerViewController : public KVBaseViewController,
                                          public KVFeedBackDelegate,
                                          public KVAlertViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVFeedbackContainerViewController, KVBaseViewController)
  static constexpr const char* kStoryboardName = "KVFeedbackViewController";
  static constexpr double kLeaveDelay = 0.1;
  static constexpr const char* kCommitId = "feedback.commit";
  static constexpr const char* kBackId = "feedback.back";

  KVFeedbackContainerViewController();
  ~KVFeedbackContainerViewController() override;

  const std::shared_ptr<KVFeedbackViewController>& form() const { return form_; }
  const std::shared_ptr<platform::ui::Label>& navigationLabel() const { return navigationLabel_; }
  const std::shared_ptr<platform::ui::Button>& commitButton() const { return commitButton_; }

  void back();
  void commitButtonTouch();
  void changeCommitButtonEnable(bool enabled) override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void close();

  std::shared_ptr<KVFeedbackViewController> form_;
  std::shared_ptr<platform::ui::Label> navigationLabel_;
  std::shared_ptr<platform::ui::Button> commitButton_;
  std::shared_ptr<platform::ui::Button> backButton_;
};
