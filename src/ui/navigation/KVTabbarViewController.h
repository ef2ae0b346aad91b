#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/AnimatedTransitioning.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

namespace base {
class Notification;
}

// One goal page of the home screen's header, as the tab bar resets it
// (implemented by the home screen's goal view).
class KVTabbarGoalView {
 public:
  virtual ~KVTabbarGoalView() = default;
  virtual std::shared_ptr<platform::ui::Label> labelCount() const = 0;
  virtual void setCurrentValue(int64_t value) = 0;
  virtual void setOldProgress(float progress) = 0;
  virtual void setProgressAnimationHasShow(bool shown) = 0;
};

// What the tab bar uses of the home screen (implemented by the controller
// that the storyboard "KVStatusViewController" makes).
class KVTabbarHomeScreen {
 public:
  virtual ~KVTabbarHomeScreen() = default;
  virtual void setABettaryToastNeedShow(bool show) = 0;
  // Weak in the screen: null once gone.
  virtual std::shared_ptr<platform::ui::View> toastViewContainer() const = 0;
  virtual std::shared_ptr<platform::ui::View> toastViewContainerForBattery() const = 0;
  virtual KVTabbarGoalView* stepGoalView() = 0;
  virtual KVTabbarGoalView* consumeGoalView() = 0;
  virtual void reloadAtViewWillAppear(bool flag) = 0;
};

// Told by the run home screen when the user leaves it.
class KVRunHomeViewControllerDelegate {
 public:
  virtual ~KVRunHomeViewControllerDelegate() = default;
  virtual void runHomeVCDismissed() = 0;
};

// What the tab bar sets on the run home screen (implemented by the
// controller of the class "KVRunHomeViewController").
class KVRunHomeScreen {
 public:
  virtual ~KVRunHomeScreen() = default;
  virtual void setDelegate(std::weak_ptr<KVRunHomeViewControllerDelegate> delegate) = 0;
};

// The services of later subsystems that the tab bar calls, set by the
// composition root; an absent one is skipped (a missing red dot maker gives
// a plain view, a missing run transition the platform's).
struct KVTabbarServices {
  std::function<void(const std::string& eventId)> logCountEventID;
  std::function<void()> kvDiscoveryNetWorkUpdateData;
  std::function<void(bool isNew)> setIsNewUserLogin;
  std::function<void()> getNetworkDataUserTrainingStatistics;
  std::function<std::shared_ptr<platform::ui::View>(const platform::ui::Rect& frame)> makeDiscoveryRedDotView;
  // Type 0 presents, 1 dismisses; the frame is the small square it grows from.
  std::function<std::shared_ptr<platform::ui::AnimatedTransitioning>(int type, double duration,
                                                                     const platform::ui::Rect& frame)>
      runHomeTransitionWithTypeDurationFrame;
};

// The main screen under simplified Chinese: home tab, a round run button
// over a disabled middle tab, discovery tab with its red dot. One instance
// for the process, built on first use. Its own tab bar delegate (user taps
// only), the run home screen's delegate and the transitioning delegate of
// the run home screen's navigation controller. Main thread only.
//
// Controllers come from the registries: the home screen is the initial
// controller of the storyboard "KVStatusViewController", the discovery and
// run home screens are made from the classes "KVDiscoveryViewController" and
// "KVRunHomeViewController"; an unknown name is a console line and a plain
// controller in its place.
class KVTabbarViewController : public platform::ui::TabBarController,
                               public platform::ui::TabBarControllerDelegate,
                               public platform::ui::ViewControllerTransitioningDelegate,
                               public KVRunHomeViewControllerDelegate {
 public:
  UI_CONTROLLER_CLASS(KVTabbarViewController, platform::ui::TabBarController)
  static constexpr const char* kVersionKey = "CFBundleShortVersionString";
  static constexpr const char* kRedDotVersion = "1.4.1";
  static constexpr const char* kNewItemNotification = "kvDiscoveryNewItem";

  static void setServices(KVTabbarServices services);
  static std::shared_ptr<KVTabbarViewController> newTabbarViewController();
  // Forgets the instance (the next call builds a new one, as a relaunch).
  static void resetForTesting();

  ~KVTabbarViewController() override;

  void showhomePageViewController();
  void showhomePageViewControllerFromNotification();
  void showDiscoveryViewController();
  void showRunningInterface();
  void runHomeVCDismissed() override;
  void receiveNewItem(const base::Notification& notification);
  void syncDiscoveryData();
  void getUserStatistics();
  void checkVersionAndShowTabBarRedDot();
  void checkVersionAndHiddenTabBarRedDot();

  int64_t oldSelectedIndex() const { return oldSelectedIndex_; }
  const std::shared_ptr<platform::ui::ViewController>& statusViewController() const { return status_; }
  const std::shared_ptr<platform::ui::NavigationController>& homePageNaviController() const { return home_; }
  const std::shared_ptr<platform::ui::NavigationController>& discoveryNaviController() const { return discovery_; }
  const std::shared_ptr<platform::ui::ImageView>& bgImgView() const { return bgImgView_; }
  const std::shared_ptr<platform::ui::Button>& centerButton() const { return centerButton_; }
  const std::shared_ptr<platform::ui::Button>& centerHiddenButton() const { return centerHiddenButton_; }
  const std::shared_ptr<platform::ui::Label>& centerLabel() const { return centerLabel_; }
  const std::shared_ptr<platform::ui::View>& redDotView() const { return redDotView_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotate() const override;
  unsigned supportedInterfaceOrientations() const override;
  void tabBarControllerDidSelectViewController(
      platform::ui::TabBarController& tabBarController,
      const std::shared_ptr<platform::ui::ViewController>& controller) override;
  std::shared_ptr<platform::ui::AnimatedTransitioning>
  animationControllerForPresentedControllerPresentingControllerSourceController(
      const std::shared_ptr<platform::ui::ViewController>& presented,
      const std::shared_ptr<platform::ui::ViewController>& presenting,
      const std::shared_ptr<platform::ui::ViewController>& source) override;
  std::shared_ptr<platform::ui::AnimatedTransitioning> animationControllerForDismissedController(
      const std::shared_ptr<platform::ui::ViewController>& dismissed) override;

 private:
  void build();
  void resetHomeScreen();
  void showCaption(bool highlighted);
  void runnerAnimation();
  std::shared_ptr<platform::ui::AnimatedTransitioning> runTransition(int type, double duration);
  KVTabbarHomeScreen* homeScreen() const;

  int64_t oldSelectedIndex_ = 0;
  std::shared_ptr<platform::ui::ViewController> status_;
  std::shared_ptr<platform::ui::NavigationController> home_;
  std::shared_ptr<platform::ui::NavigationController> discovery_;
  std::shared_ptr<platform::ui::ImageView> bgImgView_;
  std::shared_ptr<platform::ui::Button> centerButton_;
  std::shared_ptr<platform::ui::Button> centerHiddenButton_;
  std::shared_ptr<platform::ui::Label> centerLabel_;
  std::shared_ptr<platform::ui::View> redDotView_;
};
