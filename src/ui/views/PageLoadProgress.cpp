/*
 * Moves a bar by timer ticks, not by bytes received. The web view's callbacks only start the timer
 * or set didFinishLoad; calculateProgressView does the rest on its next tick, choosing the slow
 * climb or the final run by that flag. It also stops the timer once the bar is done.
 */
#include "ui/views/PageLoadProgress.h"

#include <algorithm>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ProgressView.h"

namespace ui {

namespace {

// From 0 the hold is reached after about 19 ticks, roughly a third of a second; from 0.95 one
// finishing step, clamped, gives 1.
constexpr double kLoadingStep = 0.05;
constexpr double kLoadingHold = 0.95;
constexpr double kFinishedStep = 0.1;

}  // namespace

// The timer's callback holds a plain `this`, so the timer must not outlive the object.
PageLoadProgress::~PageLoadProgress() { stopTimer(); }

bool PageLoadProgress::shouldStartLoadWithRequest(const platform::web::URLRequest&) { return true; }

std::optional<bool> PageLoadProgress::webViewShouldStartLoadWithRequestNavigationType(
    platform::web::ClassicWebView&, const platform::web::URLRequest& request, platform::web::ClassicNavigationType) {
  return shouldStartLoadWithRequest(request);
}

void PageLoadProgress::webViewDidStartLoad(platform::web::ClassicWebView&) {
  // Without this a second start would leave two timers stepping the same bar.
  stopTimer();
  std::weak_ptr<void> owner = progressOwner();
  // The owner is the screen this is part of: alive, so is this.
  myTimer = platform::ui::Timer::scheduled(kProgressTimerInterval, true, owner, [this, owner](platform::ui::Timer&) {
    if (owner.lock()) calculateProgressView();
  });
}

void PageLoadProgress::webViewDidFinishLoad(platform::web::ClassicWebView&) { didFinishLoad = true; }

void PageLoadProgress::webViewDidFailLoadWithError(platform::web::ClassicWebView&, const base::Error&) {
  didFinishLoad = true;
}

void PageLoadProgress::calculateProgressView() {
  auto bar = loadProgressView.lock();
  // With the bar gone a tick does nothing, and the timer keeps running until it is stopped
  // elsewhere.
  if (!bar) return;
  if (!didFinishLoad) {
    if (style_.showWhileLoading && bar->isHidden()) bar->setHidden(false);
    if (bar->progress() < kLoadingHold) {
      const double next = bar->progress() + kLoadingStep;
      bar->setProgress(style_.stopAtHold ? std::min(next, kLoadingHold) : std::clamp(next, 0.0, 1.0));
    }
    return;
  }
  // Read before the step, so without hideOnReaching the full bar stays visible for one more tick.
  const bool reached = bar->progress() >= 1;
  if (!reached) bar->setProgress(std::clamp(bar->progress() + kFinishedStep, 0.0, 1.0));
  if (reached || (style_.hideOnReaching && bar->progress() >= 1)) {
    bar->setHidden(true);
    stopTimer();
  }
}

void PageLoadProgress::stopShowingLoad(platform::web::ClassicWebView* page) {
  if (page) page->stopLoading();
  stopTimer();
  if (auto activity = activityIndicator.lock()) activity->stopAnimating();
}

// Harmless when no timer exists, so every path may call it.
void PageLoadProgress::stopTimer() {
  if (myTimer) myTimer->invalidate();
  myTimer.reset();
}

}  // namespace ui
