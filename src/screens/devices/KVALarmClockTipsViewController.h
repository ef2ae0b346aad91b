#pragma once

#include <memory>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The page shown once after the first saved alarm: what the band's alarm
// does, and a button that closes the page. Views from the interface file
// "KVALarmClockTipsViewController"; presented over the screen. Main thread.
class KVALarmClockTipsViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVALarmClockTipsViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVALarmClockTipsViewController";
  static constexpr const char* kTipsId = "alarmTips.tips";
  static constexpr const char* kConfirmId = "alarmTips.confirm";
  static constexpr const char* kCardId = "alarmTips.card";

  KVALarmClockTipsViewController();
  static std::shared_ptr<platform::ui::View> buildLayout();

  void confimButtonTapped();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::Label> tipsLabel;
  std::shared_ptr<platform::ui::Button> confimButton;
  std::shared_ptr<platform::ui::View> cardView;
};
