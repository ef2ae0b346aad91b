/*
 * Drives a scripted web view one step at a time. Each load step goes to the script and then drains
 * the main queue, so the view's reactions have run when the call returns. Answers to page scripts
 * are handed over without a drain. The request readers look at what the script has recorded so
 * far.
 */
#include "support/web/WebDriver.h"

#include "platform/Dispatch.h"
#include "platform/net/HttpTypes.h"

namespace tarlin::test {

bool WebDriver::navigate(const std::string& url, NavigationKind kind, FrameTarget target) {
  // The verdict is kept before the queue runs, so work drained below cannot change what is
  // returned.
  bool allowed = script_.navigate(url, kind, target);
  platform::runUntilIdle();
  return allowed;
}

void WebDriver::start() {
  script_.start();
  platform::runUntilIdle();
}

void WebDriver::finish() {
  script_.finish();
  platform::runUntilIdle();
}

void WebDriver::fail(long code, bool provisional) {
  fail(base::Error{platform::net::kURLErrorDomain, code, "The Internet connection appears to be offline."},
       provisional);
}

void WebDriver::fail(const base::Error& error, bool provisional) {
  script_.fail(error, provisional);
  platform::runUntilIdle();
}

void WebDriver::setProgress(double progress) {
  script_.setProgress(progress);
  platform::runUntilIdle();
}

void WebDriver::answerScript(const std::string& script, std::string answer) {
  script_.answerScript(script, std::move(answer));
}

bool WebDriver::loadPage(const std::string& url) {
  if (!navigate(url)) return false;
  start();
  finish();
  return true;
}

std::vector<std::string> WebDriver::requestedURLs() const {
  std::vector<std::string> urls;
  for (const auto& recorded : requests()) urls.push_back(recorded.request.url);
  return urls;
}

std::optional<std::string> WebDriver::requestHeader(size_t index, const std::string& name) const {
  // With two recorded requests, index 2 is already past the end.
  if (index >= requests().size()) return std::nullopt;
  return requests()[index].request.valueForHTTPHeaderField(name);
}

}  // namespace tarlin::test
