#pragma once

#include <memory>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// Presented right after a band was bound when the call reminder was on
// before: keep using it? "Use" writes the stored delay to the new band on
// "queue.band", waits up to 10 s for the band's confirmation and keeps the
// setting (or stores "-1" without it), then dismisses on the main thread,
// which the band queue waits for; "Do not use" dismisses and then stores
// "-1". Created plainly; views from the interface file
// "KVReminderRecoverViewController". Main thread (the band work aside).
class KVReminderRecoverViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVReminderRecoverViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVReminderRecoverViewController";
  static constexpr const char* kTitleId = "reminderRecover.title";
  static constexpr const char* kSubTitleId = "reminderRecover.subTitle";
  static constexpr const char* kImageId = "reminderRecover.image";
  static constexpr const char* kUseId = "reminderRecover.use";
  static constexpr const char* kDoNotUseId = "reminderRecover.doNotUse";
  static constexpr const char* kImage = "remind_callreminder_recover";
  static constexpr double kTitleTop = 57;
  static constexpr double kButtonsHeight = 50;

  KVReminderRecoverViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void buttonUseTapped();
  void buttonDoNotUseTapped();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::Label> labelTitle, labelSubTitle;
  std::shared_ptr<platform::ui::ImageView> imageView;
  std::shared_ptr<platform::ui::Button> buttonUse, buttonDoNotUse;
  double labelTitleTopConstraint = kTitleTop;
  double bottomButtonsContainerHeightConstraint = kButtonsHeight;
};
