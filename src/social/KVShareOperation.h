#pragma once

#include <cstdint>
#include <memory>

#include "social/ZRShareActivityView.h"
#include "social/ZRSocialHandlerProtocol.h"

namespace platform::ui {
class ViewController;
}

// The application's one-call share: the presenting screen hands over itself,
// the content and its kind and a share block; the flow opens the share sheet
// with every target and the platforms found on the phone, and shares the
// chosen target's platform and scene through the hub. The outcome reaches
// the caller through its block only; a cancelled sheet calls nothing.
//
// The screen and the content are held weakly: content that has gone before
// the pick reaches the caller as state 2 with the error "share format
// error" (domain kErrorDomain, code -1), never as silence. Each new share
// replaces the kept screen, content, kind and block. One shared object for
// the process, forgotten between tests. Main thread only.
class KVShareOperation : public ZRShareActivityViewDelegate, public std::enable_shared_from_this<KVShareOperation> {
 public:
  static constexpr const char* kErrorDomain = "KVShareOperation";
  static constexpr const char* kShareFormatError = "share format error";

  static std::shared_ptr<KVShareOperation> sharedInstance();
  // Starts a share on the shared object.
  static void shareInViewControllerProtocolContentTypeEventHandler(
      platform::ui::ViewController& viewController, const std::shared_ptr<ZRSocialShareContentProtocol>& content,
      uint64_t contentType, ZRShareHandler eventHandler);

  // The target's platform and scene; other types: QQ friend (2, 2).
  static uint64_t platformWithType(uint64_t type);
  static uint64_t sceneWithType(uint64_t type);

  // Every target: 63.
  uint64_t shareActivityType() const;
  // 1, plus 4 for QQ, 2 for WeChat, 8 for Weibo and 32 for Facebook when
  // installed.
  uint64_t shareActivityPlatform() const;
  void shareActivityViewShareItemPressWithType(uint64_t type) override;

  std::shared_ptr<platform::ui::ViewController> viewController() const { return viewController_.lock(); }
  std::shared_ptr<ZRSocialShareContentProtocol> shareProtocol() const { return shareProtocol_.lock(); }
  uint64_t contentType() const { return contentType_; }
  const ZRShareHandler& shareEventHandler() const { return shareEventHandler_; }

 private:
  void share(platform::ui::ViewController& viewController, const std::shared_ptr<ZRSocialShareContentProtocol>& content,
             uint64_t contentType, ZRShareHandler eventHandler);

  std::weak_ptr<platform::ui::ViewController> viewController_;
  std::weak_ptr<ZRSocialShareContentProtocol> shareProtocol_;
  uint64_t contentType_ = 0;
  ZRShareHandler shareEventHandler_;
};
