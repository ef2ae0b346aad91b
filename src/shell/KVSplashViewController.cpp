#include "shell/KVSplashViewController.h"

#include "base/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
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
}
