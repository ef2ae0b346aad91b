/*
 * Fills and places what the splash forms have in common, using frames worked out from constraint
 * constants. layoutSplash reads the panel's bottom constant, and followKeyboard writes it after
 * choosing a new position, so the next layout pass keeps the panel where the keyboard put it. The
 * views and the bottom constraint must be set before either runs.
 */
#include "screens/profile/detail/KVUSSplashForm.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/detail/KVUSForm.h"
#include "screens/profile/detail/KVUSSignIn.h"

namespace screens::profile::detail {

void SplashForm::attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel&, const std::string& url) {
  pushWebPage(*this, url, usText("Privacy & Agreenment"));
}

void SplashForm::fillSplash() {
  fillPrivacyLine(*privacyAgreementLabel);
  privacyAgreementLabel->delegate = selfAs<SplashForm>();
  loadSplash(*backImageView);
}

void SplashForm::layoutSplash(platform::ui::View& panel, const platform::ui::LayoutConstraint& privacyBottom) {
  const platform::ui::Rect bounds = view()->bounds();
  const double height = bounds.size.height;
  backImageView->setFrame(bounds);
  // The panel keeps its own height, so that must be set before this call. In a 320 by 568 view, a
  // constant of 40 and a 148-point panel give y 380 and width 240.
  const double panelHeight = panel.frame().size.height;
  panel.setFrame(platform::ui::Rect::make(kSplashMargin,
                                          height - inputContentViewBottomConstraint->constant() - panelHeight,
                                          bounds.size.width - 2 * kSplashMargin, panelHeight));
  privacyAgreementLabel->setFrame(platform::ui::Rect::make(0, height - privacyBottom.constant() - kPrivacyLineHeight,
                                                           bounds.size.width, kPrivacyLineHeight));
}

void SplashForm::followKeyboard(const std::shared_ptr<platform::ui::View>& panel, const platform::ui::Rect& keyboardEnd,
                                double duration, double restingDistance,
                                const std::shared_ptr<platform::ui::View>& greeting) {
  const double screenHeight = platform::ui::Screen::main().bounds().size.height;
  const double viewHeight = view()->bounds().size.height;
  const platform::ui::Rect frame = panel->frame();
  // The test is exact equality: a keyboard ending at any other height counts as present and hides
  // the greeting.
  const bool gone = keyboardEnd.origin.y == viewHeight;
  const double top =
      panelTopForKeyboard(keyboardEnd.origin.y, viewHeight, screenHeight, restingDistance, frame.size.height);
  platform::ui::View::animate(duration, [panel, top, greeting, gone] {
    platform::ui::Rect moved = panel->frame();
    moved.origin.y = top;
    panel->setFrame(moved);
    if (greeting) greeting->setAlpha(gone ? 1 : 0);
  });
  // This inverts the sum in layoutSplash: a top of 380 and a height of 148 on a 568-point screen
  // give 40 again. The two agree while the view is as tall as the screen.
  inputContentViewBottomConstraint->setConstant(screenHeight - (top + frame.size.height));
}

}  // namespace screens::profile::detail
