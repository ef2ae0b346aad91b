/*
 * Passes each call straight to the engine core taken from the view at construction, keeping no
 * state of its own, so the checks and effects of a call are the core's.
 */
#include "platform/web/WebScript.h"

#include "platform/web/detail/WebViewBase.h"

namespace platform::web {

WebScript::WebScript(const detail::WebViewBase& view) : core_(view.engine()) {}

bool WebScript::navigate(const std::string& url, NavigationKind kind, FrameTarget target) {
  return core_->navigate(url, kind, target);
}

void WebScript::start() { core_->start(); }
void WebScript::finish() { core_->finish(); }
void WebScript::fail(const base::Error& error, bool provisional) { core_->fail(error, provisional); }
void WebScript::setProgress(double progress) { core_->setProgress(progress); }

void WebScript::answerScript(const std::string& script, std::string answer) {
  core_->answerScript(script, std::move(answer));
}

// Hands on the core's reference without a copy, whereas page() returns a value the caller owns.
const std::vector<RecordedRequest>& WebScript::requests() const { return core_->requests(); }
WebPage WebScript::page() const { return core_->page(); }

}  // namespace platform::web
