#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/LinkLabel.h"
#include "screens/profile/KVUSBaseViewController.h"

class KVUSAttributedLabel;
namespace platform::ui {
class ImageView;
class LayoutConstraint;
}  // namespace platform::ui

namespace screens::profile::detail {

// The base of the e-mail log-in and sign-up screens (light status bar): the
// splash background, the privacy line, whose link opens the agreement page,
// and the input panel riding over the keyboard. Main thread.
class SplashForm : public KVUSBaseViewController, public platform::ui::LinkLabelDelegate {
 public:
  using KVUSBaseViewController::KVUSBaseViewController;

  int64_t statusBarStyle() const override { return 1; }

  std::shared_ptr<platform::ui::ImageView> backImageView;
  std::shared_ptr<KVUSAttributedLabel> privacyAgreementLabel;
  std::shared_ptr<platform::ui::LayoutConstraint> inputContentViewBottomConstraint;

  void attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel& label, const std::string& url) override;

 protected:
  // The privacy line's text and link, this screen its delegate, and the
  // splash picture.
  void fillSplash();
  // From the layout pass: the background over the whole view, `panel` between
  // the margins and its bottom constraint above the bottom, the privacy line
  // `privacyBottom` above it.
  void layoutSplash(platform::ui::View& panel, const platform::ui::LayoutConstraint& privacyBottom);
  // Moves `panel`, in an animation of `duration`, to 16 points above a
  // keyboard ending at `keyboardEnd`, or back `restingDistance` above the
  // bottom when it leaves, and keeps the bottom constraint in step.
  // `greeting`, when given, shows only while the keyboard is away.
  void followKeyboard(const std::shared_ptr<platform::ui::View>& panel, const platform::ui::Rect& keyboardEnd,
                      double duration, double restingDistance,
                      const std::shared_ptr<platform::ui::View>& greeting = nullptr);
};

}  // namespace screens::profile::detail
