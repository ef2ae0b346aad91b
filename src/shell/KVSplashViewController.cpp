/*
 * Routes the launch to its first real screen and lays a campaign's image over the key window until
 * it has faded. Loading the view runs the chooser first and the launch analysis second; the
 * analysis answers through the delegate method, which adds the image view and starts the timer.
 * The image view belongs to the window and not to this controller, so it stays on top of whatever
 * screen was chosen.
 */
#include "shell/KVSplashViewController.h"

#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebImageCache.h"
#include "social/ZRStat.h"
#include "shell/KVAppDelegateServices.h"
#include "shell/KVLoginManger.h"

void KVLaunchViewChoose::reloadSplashAd() {
  if (!KVLoginManger::isLogin()) {
    KVLoginManger::sharedInstance()->viewControllerGotoTypeUserInfoAnimated(navigationController_, 1, base::json(2),
                                                                            false);
  } else if (KVLoginManger::needPerfectProfile()) {
    KVLoginManger::sharedInstance()->viewControllerGotoTypeAnimated(navigationController_, 2, false);
  } else {
    if (auto services = KVAppDelegateServices::shared()) services->gotoMainVC();
    base::NotificationCenter::defaultCenter().postNotificationName(kMainWithoutLoginNotification);
  }
}

void KVSplashViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  KVLaunchViewChoose(navigationController()).reloadSplashAd();
  logic_ = std::make_shared<KVLaunchLogic>();
  // Set before the analysis starts, so that a result reported during the start already finds its
  // receiver.
  logic_->delegate = std::dynamic_pointer_cast<KVLaunchLogicDelegate>(shared_from_this());
  logic_->startLaunchAnalyzing();
}

void KVSplashViewController::launchAnalyzingFinishedWithLocalType(const std::string& launchID) {
  double number = 0;
  // stoll throws for an ID without leading digits or beyond its range, and the event is then
  // logged with 0; "12ab" is logged as 12.
  try {
    number = static_cast<double>(std::stoll(launchID));
  } catch (...) {
  }
  ZRStat::logCalculateEventIDNumber("ShowSplashPage", number);
  auto window = platform::ui::Window::keyWindow();
  // Without a key window nothing is shown, though the event above has been logged already.
  if (!window) return;
  auto imageView = platform::ui::ImageView::create(platform::ui::Screen::main().bounds());
  // A campaign whose image left the cache shows an empty view for its 2 s.
  imageView->setImage(
      platform::web::WebImageCache::shared().imageFromDiskCacheForKey(LaunchModelManager::imageKey(launchID)));
  window->addSubview(imageView);
  std::weak_ptr<ViewController> weakSelf = shared_from_this();
  // The image view is held strongly and the controller weakly: the image must still leave the
  // window when the controller has gone, which is why the else branch runs the same fade without
  // it.
  platform::mainQueue().after(kShowSeconds, [weakSelf, imageView] {
    if (auto self = std::dynamic_pointer_cast<KVSplashViewController>(weakSelf.lock())) {
      self->commitAnimation(imageView);
    } else {
      KVLaunchAnimation::animateWithBgViewCompletion(imageView, [imageView] { imageView->removeFromSuperview(); });
    }
  });
}

void KVSplashViewController::commitAnimation(const std::shared_ptr<platform::ui::ImageView>& imageView) {
  KVLaunchAnimation::animateWithBgViewCompletion(imageView, [imageView] { imageView->removeFromSuperview(); });
}

void KVLaunchAnimation::animateWithBgViewCompletion(const std::shared_ptr<platform::ui::View>& view,
                                                    std::function<void()> completion) {
  platform::ui::View::animate(
      kDuration,
      [view] {
        view->setTransform(platform::graphics::AffineTransform::scaling(1.5, 1.5));
        view->setAlpha(0);
      },
      [completion = std::move(completion)](bool finished) {
        if (finished && completion) completion();
      });
}
