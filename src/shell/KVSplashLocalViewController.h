#pragma once

#include <memory>
#include <string>

#include "shell/KVLaunchLogic.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class ImageView;
}

// A stored campaign as a screen of its own: its view shows the image kept
// for `lauchID` for 2 s, then fades it away; when the fade finished the image
// view and the screen's own view leave their superviews. Main thread.
class KVSplashLocalViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVSplashLocalViewController, KVBaseViewController)
  static constexpr double kShowSeconds = 2;

  std::string lauchID;
  std::weak_ptr<KVLaunchLogicDelegate> delegate;

  const std::shared_ptr<platform::ui::ImageView>& bgImgView() const { return bgImgView_; }
  void commitAnimation();

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<platform::ui::ImageView> bgImgView_;
};
