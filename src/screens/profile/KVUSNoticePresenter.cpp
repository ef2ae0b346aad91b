/*
 * Finds the view to cover, then creates a notice and shows it there, passing on the caller's
 * handler or e-mail address. Each call looks the root view up afresh, so a changed window or root
 * controller is picked up.
 */
#include "screens/profile/KVUSNoticePresenter.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/profile/KVUSProhibitAgeView.h"
#include "screens/profile/KVUSVerifyEmailView.h"

namespace {

std::shared_ptr<platform::ui::View> rootView() {
  auto window = platform::ui::Window::keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  return root ? root->view() : nullptr;
}

}  // namespace

void KVUSNoticePresenter::showProhibitAgeView(bool isFromLogin, ProhibitHandler handler) {
  auto host = rootView();
  // The handler is dropped uncalled when there is no host.
  if (!host) return;
  KVUSProhibitAgeView::prohibitAgeView()->showInViewIsFromLoginWithHandler(host, isFromLogin, std::move(handler));
}

void KVUSNoticePresenter::showVerifyEmailView(const std::string& email) {
  auto host = rootView();
  if (!host) return;
  KVUSVerifyEmailView::verifyEmailView()->showInViewWithEmail(host, email);
}
