#pragma once

#include <memory>

namespace platform::ui {
class ViewController;
}

// What the application delegate offers the account flows: the main screens,
// the window's root, the login tag and push parameter uploads and the cached
// splash snapshot. Until the delegate exists the composition root installs a
// stand-in. Main thread.
class KVAppDelegateServices {
 public:
  virtual ~KVAppDelegateServices();

  // The installed services; null before start-up installs them (then the
  // callers skip the call).
  static std::shared_ptr<KVAppDelegateServices> shared();
  static void install(std::shared_ptr<KVAppDelegateServices> services);

  // The main screens become the window's root.
  virtual void gotoMainVC() = 0;
  // `root` becomes the root of the application's window, made key and visible.
  virtual void setWindowRootViewController(std::shared_ptr<platform::ui::ViewController> root) = 0;
  // Uploads the statistics device identifier as the login tag.
  virtual void uploadLoginTagForStatistic() = 0;
  // Push topics and alias, then the push registration identifier.
  virtual void registerRvPushParametersToServer() = 0;
  // Forgets the cached splash snapshot.
  virtual void removeSplashSnapshot() = 0;
};
