#pragma once

#include <memory>
#include <string>

#include "base/NotificationCenter.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The animated default splash, from its interface file
// "KVSplashCustomViewController": the phone class's picture from the bundle
// ("splash_image_<class>@<scale>x.png"; none on other screens) behind a
// greeting and a bottom label. Once shown it routes as the launch does:
// sign-in without a user, the profile for an incomplete one, else the main
// screens; before leaving for the sign-in or the main screens it keeps its
// snapshot in "splash.dat". In the background the picture slides and the
// greeting and label show; back in the foreground the label fades out first
// unless the main screens can open at once. Main thread.
class KVSplashCustomViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVSplashCustomViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVSplashCustomViewController";
  static constexpr double kLabelFadeSeconds = 0.5416667;

  KVSplashCustomViewController();
  ~KVSplashCustomViewController() override;

  // The picture's file in `bundle` for the installed phone class; empty on
  // screens of no class.
  static std::string animationImagePath(const std::string& bundle);
  // Registers the interface file's builder.
  [[nodiscard]] static base::Status registerNib();

  void reloadSplashAd();

  const std::shared_ptr<platform::ui::ImageView>& animationImageView() const { return animationImageView_; }
  const std::shared_ptr<platform::ui::ImageView>& greetingImageView() const { return greetingImageView_; }
  const std::shared_ptr<platform::ui::Label>& bottomLabel() const { return bottomLabel_; }
  std::shared_ptr<platform::ui::LayoutConstraint> iconTopConstraint, iconWidthConstraint, iconHeightConstraint;
  std::shared_ptr<platform::ui::LayoutConstraint> animationTopConstraint, animationLeftConstraint,
      animationRightConstraint, animationBottomConstraint;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();
  void setAnimationEdges(double top, double left, double right, double bottom);

  std::shared_ptr<platform::ui::ImageView> animationImageView_, greetingImageView_;
  std::shared_ptr<platform::ui::Label> bottomLabel_;
};
