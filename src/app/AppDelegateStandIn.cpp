/*
 * Shows the app's main screens in a single window and logs each service call and push result as
 * text. gotoMainVC() builds the screens and hands them to setWindowRootViewController(), so one
 * call to it leaves two log entries, its own first.
 */
#include "app/AppDelegateStandIn.h"

#include <utility>

#include "base/Format.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/navigation/KVTabbarViewController.h"

namespace app {

void AppDelegateStandIn::gotoMainVC() {
  calls_.push_back("gotoMainVC");
  auto tabbar = KVTabbarViewController::newTabbarViewController();
  tabbar->showhomePageViewController();
  auto root = platform::ui::NavigationController::withRootViewController<KVNavigationController>(tabbar);
  root->setNavigationBarHidden(true);
  setWindowRootViewController(std::move(root));
}

void AppDelegateStandIn::setWindowRootViewController(std::shared_ptr<platform::ui::ViewController> root) {
  // The class name has to be read before root is moved into the window below; a null root is
  // logged as "none".
  calls_.push_back(std::string("setWindowRootViewController ") +
                   (root ? root->className() : "none"));
  // Later calls reuse this window and replace only its root, so window() keeps returning the same
  // object.
  if (!window_) {
    window_ = platform::ui::Window::create(platform::ui::Screen::main().bounds());
    window_->setBackgroundColor(platform::ui::Color::white());
  }
  window_->setRootViewController(std::move(root));
  window_->makeKeyAndVisible();
}

void AppDelegateStandIn::uploadLoginTagForStatistic() { calls_.push_back("uploadLoginTagForStatistic"); }

void AppDelegateStandIn::registerRvPushParametersToServer() { calls_.push_back("registerRvPushParametersToServer"); }

void AppDelegateStandIn::removeSplashSnapshot() { calls_.push_back("removeSplashSnapshot"); }

void AppDelegateStandIn::rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json&) {
  // Success is logged as code 0 in the same form as an error; the response data is not kept.
  calls_.push_back("push " + selector + " 0");
}

void AppDelegateStandIn::rvPushRequestErrWithSelectorErrorData(const std::string& selector, RvPushResultCode error,
                                                               const base::json&) {
  calls_.push_back(base::stringWithFormat("push %@ %d", selector, error));
}

}  // namespace app
