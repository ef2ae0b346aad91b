#pragma once

#include <memory>
#include <string>
#include <vector>

#include "push/RvPushSDKDelegate.h"
#include "shell/KVAppDelegateServices.h"

namespace platform::ui {
class Window;
}

namespace app {

// The application delegate's services until the delegate exists: the main
// screens (the shared tab bar, showing its home tab, in a navigation
// controller without bar) and the window's root are real, in a window of its
// own made on first use; the login tag, the push parameters and the splash
// snapshot are recorded only. As the push client's delegate it records each
// result. Main thread.
class AppDelegateStandIn final : public KVAppDelegateServices, public RvPushSDKDelegate {
 public:
  void gotoMainVC() override;
  void setWindowRootViewController(std::shared_ptr<platform::ui::ViewController> root) override;
  void uploadLoginTagForStatistic() override;
  void registerRvPushParametersToServer() override;
  void removeSplashSnapshot() override;

  void rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json& data) override;
  void rvPushRequestErrWithSelectorErrorData(const std::string& selector, RvPushResultCode error,
                                             const base::json& data) override;

  // Every call, in order: "gotoMainVC", "setWindowRootViewController <class>",
  // "uploadLoginTagForStatistic", "registerRvPushParametersToServer",
  // "removeSplashSnapshot", "push <selector> <code>".
  const std::vector<std::string>& calls() const { return calls_; }
  // The application's window; null until a root was set.
  const std::shared_ptr<platform::ui::Window>& window() const { return window_; }

 private:
  std::vector<std::string> calls_;
  std::shared_ptr<platform::ui::Window> window_;
};

}  // namespace app
