#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/web/WebEngine.h"

namespace platform::web {

namespace detail {
class WebEngineCore;
class WebViewBase;
}  // namespace detail

// Drives a web view's engine in scripted mode: the page's own navigations
// (links, forms, frames, new windows), each load's start, finish and failure,
// the new engine's estimated progress and the page's answers to scripts;
// and reads back what the view asked for. Every event reaches the view's
// delegate before the call returns. Holds the engine, not the view. Main
// thread only.
class WebScript {
 public:
  // `view` is a ClassicWebView or a ModernWebView.
  explicit WebScript(const detail::WebViewBase& view);

  // A navigation of the page: the view's delegate is asked; when it allows,
  // a main-frame navigation becomes the page (recorded, with a history
  // entry) and a frame's is recorded. True when allowed by the time it
  // returns.
  bool navigate(const std::string& url, NavigationKind kind = NavigationKind::link,
                FrameTarget target = FrameTarget::mainFrame);
  // A load (the page's or a frame's) starts, finishes or fails. The new
  // engine reports a failure before the page was committed as provisional.
  void start();
  void finish();
  void fail(const base::Error& error, bool provisional = true);
  // The new engine's estimated progress, clamped to 0..1.
  void setProgress(double progress);
  // What the page shown answers to `script` (bytes as given) until the next
  // page.
  void answerScript(const std::string& script, std::string answer);

  const std::vector<RecordedRequest>& requests() const;
  WebPage page() const;

 private:
  std::shared_ptr<detail::WebEngineCore> core_;
};

}  // namespace platform::web
