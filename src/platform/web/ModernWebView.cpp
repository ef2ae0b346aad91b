/*
 * Translates the shared base's hooks into calls on the new engine's navigation delegate and on
 * progress observers. Policy, start, finish and failure go to the delegate, which is held weakly;
 * progress goes to the observers, kept by id. The hooks take a strong reference to the view first,
 * since outside code may release it. Scripts run at once, but their answers are posted to the main
 * queue.
 */
#include "platform/web/ModernWebView.h"

#include <vector>

#include "platform/Dispatch.h"

namespace platform::web {

std::shared_ptr<ModernWebView> ModernWebView::create(const ui::Rect& frame) {
  auto view = std::make_shared<ModernWebView>(frame);
  view->setUp();
  return view;
}

ModernNavigationType ModernWebView::navigationType(NavigationKind kind) {
  switch (kind) {
    case NavigationKind::link:
      return ModernNavigationType::linkActivated;
    case NavigationKind::formSubmission:
      return ModernNavigationType::formSubmitted;
    case NavigationKind::backForward:
      return ModernNavigationType::backForward;
    case NavigationKind::reload:
      return ModernNavigationType::reload;
    case NavigationKind::formResubmission:
      return ModernNavigationType::formResubmitted;
    case NavigationKind::other:
      return ModernNavigationType::other;
  }
  return ModernNavigationType::other;
}

void ModernWebView::evaluateJavaScriptCompletionHandler(const std::string& script, ScriptCompletion completion) {
  auto answer = engine()->evaluate(script);
  // The task captures the answer and the completion but not the view, so the completion runs even
  // if the view is gone by then.
  mainQueue().async([answer = std::move(answer), completion = std::move(completion)] {
    if (!completion) return;
    if (answer.ok()) {
      completion(answer.value(), std::nullopt);
    } else {
      completion(std::nullopt,
                 base::Error{WebEngine::kErrorDomain, WebEngine::kErrorScriptNotAnswered, answer.error().message});
    }
  });
}

uint64_t ModernWebView::addEstimatedProgressObserver(ProgressObserver observer) {
  // Ids count up from 1 and are not reused, so a stale id removes nothing.
  const uint64_t id = nextObserver_++;
  observers_.emplace(id, std::move(observer));
  return id;
}

void ModernWebView::decidePolicy(const URLRequest& request, NavigationKind kind, FrameTarget target,
                                 std::function<void(bool allowed)> decide) {
  auto keep = shared_from_this();
  auto listener = navigationDelegate.lock();
  if (!listener) {
    decide(true);
    return;
  }
  NavigationAction action;
  action.request = request;
  action.navigationType = navigationType(kind);
  if (target != FrameTarget::newWindow) action.targetFrame = FrameInfo{target == FrameTarget::mainFrame};
  // decide moves into the handler, so the delegate may store it and answer after this call has
  // returned; keep covers only the call itself.
  listener->webViewDecidePolicyForNavigationActionDecisionHandler(
      *this, action,
      [decide = std::move(decide)](NavigationActionPolicy policy) { decide(policy == NavigationActionPolicy::allow); });
}

void ModernWebView::loadDidStart() {
  auto keep = shared_from_this();
  if (auto listener = navigationDelegate.lock()) listener->webViewDidStartProvisionalNavigation(*this);
}

void ModernWebView::loadDidFinish() {
  auto keep = shared_from_this();
  if (auto listener = navigationDelegate.lock()) listener->webViewDidFinishNavigation(*this);
}

void ModernWebView::loadDidFail(const base::Error& error, bool provisional) {
  auto keep = shared_from_this();
  auto listener = navigationDelegate.lock();
  if (!listener) return;
  if (provisional) {
    listener->webViewDidFailProvisionalNavigationWithError(*this, error);
  } else {
    listener->webViewDidFailNavigationWithError(*this, error);
  }
}

void ModernWebView::progressDidChange(double progress) {
  auto keep = shared_from_this();
  // Copied: an observer may remove itself or another.
  std::vector<ProgressObserver> current;
  // The map is walked in id order, so observers are told in the order they were added. One removed
  // during the round still gets this value; one added waits for the next change.
  for (const auto& [id, observer] : observers_) current.push_back(observer);
  for (const auto& observer : current) observer(progress);
}

}  // namespace platform::web
