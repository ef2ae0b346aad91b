/*
 * Carries a share card from loading to closing: it loads the view, finds the outlets, checks them,
 * and only then connects the actions and fills the card. The shared frame is handled here, and
 * connectOutlets, outletsConnected, connectActions and fillCard are the points where a particular
 * card adds its own part. Preparing the card, showing the code image and taking the picture use
 * the outlets without testing them, so they belong after that check has passed.
 */
#include "screens/dayweek/detail/ShareCardController.h"

#include <string>

#include "foundation/KVLogger.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/ScrollView.h"
#include "screens/dayweek/ShareCardScheme.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVMDStyleHelper.h"

namespace screens::dayweek {

using platform::ui::Label;
using platform::ui::View;

void ShareCardController::loadView() {
  if (auto loaded = loadCardView(nibName_)) {
    setView(loaded);
  } else {
    // Without a card view the base class supplies the view, and the outlet check in viewDidLoad
    // then decides whether the card goes on.
    ViewController::loadView();
  }
}

// Each name has to match the interface file letter for letter, capitals included. Several outlets,
// such as userImageView, secondTitleLabel and most constraints, are left out of
// frameOutletsConnected, so they may be null even after the check passes.
void ShareCardController::connectFrameOutlets() {
  using platform::ui::constraintOutlet;
  using platform::ui::outlet;
  const auto& root = view();
  scrollView = outlet<platform::ui::ScrollView>(root, "scrollView");
  contentView = outlet<View>(root, "contentView");
  histogramView = outlet<View>(root, "histogramView");
  QRView = outlet<View>(root, "QRView");
  userImageView = outlet<platform::ui::ImageView>(root, "userImageView");
  userNameAndTimeLabel = outlet<Label>(root, "userNameAndTimeLabel");
  firstTitleLabel = outlet<Label>(root, "firstTitleLabel");
  secondTitleLabel = outlet<Label>(root, "secondTitleLabel");
  closeButton = outlet<platform::ui::Button>(root, "closeButton");
  contentViewHeightConstraint = constraintOutlet(*root, "contentViewHeightConstraint");
  HeadImageViewConstraint = constraintOutlet(*root, "HeadImageViewConstraint");
  userNameLabelConstraint = constraintOutlet(*root, "userNameLabelConstraint");
  firstLabelConstraint = constraintOutlet(*root, "firstLabelConstraint");
  seperateViewConstraint = constraintOutlet(*root, "seperateViewConstraint");
  cellViewConstraint = constraintOutlet(*root, "cellViewConstraint");
  histogramVIewConstraint = constraintOutlet(*root, "histogramVIewConstraint");
  scrollViewBottomConstraint = constraintOutlet(*root, "scrollViewBottomConstraint");
}

// What every card fills or takes its picture with; the rest is the card's to ask for.
bool ShareCardController::frameOutletsConnected() const {
  return scrollView && contentView && histogramView && QRView && userNameAndTimeLabel && firstTitleLabel &&
         closeButton && contentViewHeightConstraint;
}

void ShareCardController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectFrameOutlets();
  connectOutlets();
  // Both lookups run before this test, and a missing outlet ends the set-up here with the card
  // neither connected nor filled.
  if (!frameOutletsConnected() || !outletsConnected()) {
    KVERR(std::string(className()) + ": the interface file lacks an outlet");
    return;
  }
  // The button belongs to the view, which the controller owns, so a strong pointer in the action
  // would keep all three alive for good.
  std::weak_ptr<ShareCardController> weak = selfAs<ShareCardController>();
  closeButton->addAction([weak] {
    if (auto self = weak.lock()) self->closeButtonTouch();
  });
  connectActions();
  fillCard();
}

// The content size is taken from contentView's frame after layout, so it follows changes of the
// height constraint. Layout also happens when the outlet check failed, hence the null tests. The
// close button's right edge stays 10 points from the side at any width.
void ShareCardController::viewDidLayoutSubviews() {
  const double width = view()->bounds().size.width;
  if (closeButton) closeButton->setFrame({{width - 10 - kCloseButtonSide, 10}, {kCloseButtonSide, kCloseButtonSide}});
  if (scrollView && contentView) scrollView->setContentSize(contentView->frame().size);
}

void ShareCardController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
}

void ShareCardController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // Undoes the hiding done in viewWillAppear, so the next screen starts with the bar shown unless
  // it hides it itself.
  ui::showPlatformBar(*this, animated);
}

void ShareCardController::prepareCard() {
  // The qualified name is needed because the member prepareCard hides the free function of the
  // same name; scrollEnable and cardPicture below do likewise.
  screens::dayweek::prepareCard(*scrollView, userImageView);
  scrollEnable();
}

void ShareCardController::showQRCode(platform::ui::ImageView& image) {
  image.setImage(shareQRImage(shareQRText()));
  // QRView is hidden on the card but stays in use, since cardPicture passes it on when the picture
  // is taken.
  QRView->setHidden(true);
}

std::optional<base::Bytes> ShareCardController::cardPicture() {
  // The result can be empty, so a caller has to test it before using the bytes.
  return screens::dayweek::cardPicture(*view(), contentView, contentViewHeightConstraint, QRView);
}

void ShareCardController::scrollEnable() {
  if (scrollView) scrollView->setScrollEnabled(screens::dayweek::scrollEnable());
}

void ShareCardController::closeButtonTouch() {
  // Pops one level, back to the screen that pushed the card, unlike DetailScreen::backTouch, which
  // goes to the root.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

ShareCardController::Text ShareCardController::spaceAttributedString() {
  return KVMDStyleHelper::spaceAttributedString();
}

}  // namespace screens::dayweek
