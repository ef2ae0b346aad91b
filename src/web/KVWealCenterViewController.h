#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"
#include "web/KLWebView.h"

namespace base {
class Notification;
}
namespace platform::ui {
class Label;
}

// The welfare centre: the points mall in the web view wrapper (KLWebView)
// on an ordinary navigation stack, from the interface file
// "KVWealCenterViewController" (title label and back button). It runs the
// mall's URL filter itself; of the mall's five commands each is carried out
// once per stack, by the welfare page nearest the bottom: a new welfare page
// pushed, the page below given the address as its urlString (it is not
// loaded again), back to the first welfare page, back. While on screen it
// registers the user-agent suffix " Duiba/1.0.1" over a default agent of its
// own (read once per process). The caller sets urlString before the view
// loads. Main thread only.
class KVWealCenterViewController : public platform::ui::ViewController, public KLWebViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVWealCenterViewController, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVWealCenterViewController";
  static constexpr const char* kTitleId = "weal.title";
  static constexpr const char* kBackId = "weal.back";
  static constexpr double kTop = 64;

  KVWealCenterViewController() : ViewController(kNibName) {}
  ~KVWealCenterViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::optional<std::string> defaultUserAgent();

  const std::string& urlString() const { return urlString_; }
  void setUrlString(std::string urlString) { urlString_ = std::move(urlString); }

  std::weak_ptr<platform::ui::Label> titleLbl;
  std::shared_ptr<KLWebView> webView;

  void shouldNewOpen(const base::Notification& notification);
  void shouldBackRefresh(const base::Notification& notification);
  void shouldBack(const base::Notification& notification);
  void shouldBackRoot(const base::Notification& notification);
  void shouldBackRootRefresh(const base::Notification& notification);
  void onBackBtn();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::optional<bool> webViewShouldStartLoadWithRequestNavigationType(KLWebView& webView,
                                                                      const platform::web::URLRequest& request,
                                                                      int64_t navigationType) override;

 private:
  // Whether this page carries out the stack's commands.
  bool isFirstWelfarePage() const;
  std::shared_ptr<KVWealCenterViewController> firstWelfarePage() const;

  std::string urlString_;
};
