#pragma once

#include <memory>
#include <string>

#include "screens/profile/KVUSBaseViewController.h"
#include "ui/views/PageLoadProgress.h"

// The agreement page of the e-mail account screens under the drawn bar.
// Each appearance loads `url` again (30 s time-out, header "lang" "zh_CN" for
// simplified Chinese, else "en"); every navigation is allowed.
//
// Progress as ui::PageLoadProgress moves it: each loading tick shows the bar,
// the last loading step may pass 0.95 (within 1), and the bar hides on the
// tick after it reaches 1. Leaving stops the page, the timer and the
// indicator. Main thread.
class KVUSWebViewController : public KVUSBaseViewController, public ui::PageLoadProgress {
 public:
  UI_CONTROLLER_CLASS(KVUSWebViewController, KVUSBaseViewController)
  static constexpr const char* kWebViewId = "kvus.web.page";
  static constexpr const char* kProgressId = "kvus.web.progress";

  KVUSWebViewController(std::string url, std::string title);
  static std::shared_ptr<KVUSWebViewController> initWithURLTitle(std::string url, std::string title);
  ~KVUSWebViewController() override;

  bool shouldHidenNavigationBar() const override { return false; }

  const std::string& url() const { return url_; }
  std::weak_ptr<platform::web::ClassicWebView> myWebView;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 protected:
  std::weak_ptr<void> progressOwner() override { return weak_from_this(); }

 private:
  std::string url_;
};
