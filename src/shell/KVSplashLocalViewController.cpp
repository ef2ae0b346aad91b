/*
 * Covers the controller's view with the campaign's image from the disk cache, then hands it to the
 * shared KVLaunchAnimation fade. Both the timer and the fade's completion hold the controller
 * weakly, so neither keeps a closed screen alive. lauchID has to be set before the view loads,
 * because it is read only then.
 */
#include "shell/KVSplashLocalViewController.h"

#include "platform/Dispatch.h"
#include "platform/ui/ImageView.h"
#include "platform/web/WebImageCache.h"
#include "shell/KVSplashViewController.h"
#include "shell/LaunchModelManager.h"

void KVSplashLocalViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  bgImgView_ = platform::ui::ImageView::create(view()->bounds());
  // An image that left the cache leaves the view empty for its 2 s.
  bgImgView_->setImage(
      platform::web::WebImageCache::shared().imageFromDiskCacheForKey(LaunchModelManager::imageKey(lauchID)));
  view()->addSubview(bgImgView_);
  std::weak_ptr<ViewController> weakSelf = shared_from_this();
  platform::mainQueue().after(kShowSeconds, [weakSelf] {
    if (auto self = std::dynamic_pointer_cast<KVSplashLocalViewController>(weakSelf.lock())) self->commitAnimation();
  });
}

void KVSplashLocalViewController::commitAnimation() {
  // The fade's completion clears bgImgView_, so a call after a finished fade does nothing.
  if (!bgImgView_) return;
  std::weak_ptr<ViewController> weakSelf = shared_from_this();
  KVLaunchAnimation::animateWithBgViewCompletion(bgImgView_, [weakSelf] {
    auto self = std::dynamic_pointer_cast<KVSplashLocalViewController>(weakSelf.lock());
    if (!self || !self->bgImgView_) return;
    self->bgImgView_->removeFromSuperview();
    self->bgImgView_.reset();
    self->view()->removeFromSuperview();
  });
}
