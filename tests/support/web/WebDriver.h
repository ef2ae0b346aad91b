#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/web/WebScript.h"

namespace tarlin::test {

// A test's hand on a web view in scripted mode (over platform::web::
// WebScript): the page's navigations, each load's events, the new engine's
// progress and the page's script answers, with the main queue run until idle
// after each step (virtual time does not move); and what the view asked for.
// Main thread only.
class WebDriver {
 public:
  using NavigationKind = platform::web::NavigationKind;
  using FrameTarget = platform::web::FrameTarget;

  // `view` is a ClassicWebView or a ModernWebView.
  explicit WebDriver(const platform::web::detail::WebViewBase& view) : script_(view) {}

  // Whether the view's delegate let it through.
  bool navigate(const std::string& url, NavigationKind kind = NavigationKind::link,
                FrameTarget target = FrameTarget::mainFrame);
  bool navigateFrame(const std::string& url) { return navigate(url, NavigationKind::other, FrameTarget::frame); }
  void start();
  void finish();
  // A failure with the URL-loading domain and `code` (-1009: offline).
  void fail(long code = -1009, bool provisional = true);
  void fail(const base::Error& error, bool provisional = true);
  void setProgress(double progress);
  void answerScript(const std::string& script, std::string answer);
  // navigate, start and finish in a row; false (and nothing more) when refused.
  bool loadPage(const std::string& url);

  const std::vector<platform::web::RecordedRequest>& requests() const { return script_.requests(); }
  std::vector<std::string> requestedURLs() const;
  // A field of the n-th recorded request; none when it has no such field or
  // there is no such request.
  std::optional<std::string> requestHeader(size_t index, const std::string& name) const;
  platform::web::WebPage page() const { return script_.page(); }

 private:
  platform::web::WebScript script_;
};

}  // namespace tarlin::test
