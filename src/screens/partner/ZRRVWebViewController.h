#pragma once

#include <memory>
#include <optional>
#include <string>

#include "screens/partner/ZRRVBaseViewController.h"
#include "ui/views/PageLoadProgress.h"

// The base of the sign-in module's web pages, on the old engine's view, from
// the interface file "ZRRVWebViewController" (the page under the bar, a thin
// progress bar over its top, a centred activity indicator). Each appearance
// loads loadWholeURLString() (30 s time-out); leaving stops the page, the
// progress timer and the indicator.
//
// The progress bar moves as ui::PageLoadProgress says: the tick that brings
// it to 1 hides it, and it stays hidden for the page's life. The back button
// pops. Main thread.
class ZRRVWebViewController : public ZRRVBaseViewController, public ui::PageLoadProgress {
 public:
  UI_CONTROLLER_CLASS(ZRRVWebViewController, ZRRVBaseViewController)
  static constexpr const char* kNibName = "ZRRVWebViewController";
  static constexpr const char* kWebViewId = "zrrv.web.page";
  static constexpr const char* kProgressViewId = "zrrv.web.progress";
  static constexpr const char* kActivityIndicatorId = "zrrv.web.activity";
  static constexpr double kProgressHeight = 2;

  ZRRVWebViewController() : ZRRVBaseViewController(kNibName) {}
  ~ZRRVWebViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::weak_ptr<platform::web::ClassicWebView> webView;

  bool leftBarAction() const override { return true; }
  // The address the page loads; pages override it (the base writes a line
  // and answers none).
  virtual std::optional<std::string> loadWholeURLString();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 protected:
  std::weak_ptr<void> progressOwner() override { return weak_from_this(); }
};
