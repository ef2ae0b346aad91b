/*
 * Wraps the feedback form in a page with its own title bar and decides when that page may close.
 * loadView builds the bar and embeds the form's view below it; viewDidLoad then makes the page the
 * form's delegate, so edits reach changeCommitButtonEnable and switch the submit button. Taps go
 * the other way: submit is handed to the form, while back reads the form's trimmed texts and
 * either closes at once or shows an alert whose answer comes back to
 * alertViewClickedButtonAtIndex.
 */
#include "screens/profile/KVFeedbackContainerViewController.h"

#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/TitleBar.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"

using platform::ui::Rect;

KVFeedbackContainerViewController::KVFeedbackContainerViewController()
    : form_(std::make_shared<KVFeedbackViewController>()) {}

KVFeedbackContainerViewController::~KVFeedbackContainerViewController() = default;

void KVFeedbackContainerViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto bar = screens::profile::detail::titleBar(screen.size.width, base::localized("public_commit"));
  navigationLabel_ = bar.title;
  commitButton_ = bar.right;
  backButton_ = bar.back;
  commitButton_->setAccessibilityIdentifier(kCommitId);
  backButton_->setAccessibilityIdentifier(kBackId);
  // This controller holds both buttons, so their actions capture it weakly; a strong capture would
  // form a cycle that keeps the page alive.
  auto weak = weakSelfAs<KVFeedbackContainerViewController>();
  backButton_->addAction([weak] {
    if (auto self = weak.lock()) self->back();
  });
  commitButton_->addAction([weak] {
    if (auto self = weak.lock()) self->commitButtonTouch();
  });
  addChildViewController(form_);
  const double top = screens::profile::detail::kTitleBarHeight;
  form_->view()->setFrame(Rect::make(0, top, screen.size.width, screen.size.height - top));
  root->addSubview(form_->view());
  form_->didMoveToParentViewController(this);
  root->addSubview(bar.bar);
  setView(root);
}

void KVFeedbackContainerViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  navigationLabel_->setText(base::localized("feedBack_feedBack"));
  commitButton_->setTitle(base::localized("public_commit"), platform::ui::ControlState::normal);
  commitButton_->setTitle(base::localized("public_commit"), platform::ui::ControlState::disabled);
  // Submit starts disabled because nothing is typed yet; the form enables it through
  // changeCommitButtonEnable.
  commitButton_->setEnabled(false);
  form_->delegate = selfAs<KVFeedbackContainerViewController>();
}

void KVFeedbackContainerViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
}

void KVFeedbackContainerViewController::changeCommitButtonEnable(bool enabled) { commitButton_->setEnabled(enabled); }

void KVFeedbackContainerViewController::commitButtonTouch() { form_->commitButtonTouch(); }

// The texts are tested trimmed, so a form holding only spaces closes without the question.
void KVFeedbackContainerViewController::back() {
  form_->endEditing();
  if (form_->trimmedQuestion().empty() && form_->trimmedContact().empty()) {
    close();
    return;
  }
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      base::localized("feedBack_cancelFeedBack"), "", selfAs<KVFeedbackContainerViewController>(),
      base::localized("public_cancel"), {base::localized("feedBack_cancelConfirm")})
      ->show();
}

void KVFeedbackContainerViewController::alertViewClickedButtonAtIndex(KVAlertView&, long buttonIndex) {
  // Index 1 is the confirming button after cancel; any other answer leaves the page and its texts
  // as they are.
  if (buttonIndex != 1) return;
  auto weak = weakSelfAs<KVFeedbackContainerViewController>();
  // The page may be gone when the delay ends, so the task holds it weakly and then does nothing.
  platform::mainQueue().after(kLeaveDelay, [weak] {
    if (auto self = weak.lock()) self->close();
  });
}

void KVFeedbackContainerViewController::close() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
