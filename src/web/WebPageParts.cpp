/*
 * Runs a page's simulated loading and builds the views that go with it. An unfinished load shows
 * the bar at 0 and starts a repeating timer, whose tick is supplied by the page and can advance
 * the bar up to the hold value; a finished load hides the bar and stops the timer. The timer
 * pointer is the caller's and is passed by reference, so starting and stopping work on the same
 * slot. The builders return hidden views with no action attached to them.
 */
#include "web/WebPageParts.h"

#include <algorithm>

#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressView.h"
#include "social/KVShareOperation.h"
#include "ui/style/KVAppColor.h"
#include "ui/views/UIViewSnapshots.h"

namespace web {

using platform::ui::Rect;

namespace {

constexpr double kFailLabelHeight = 40;
constexpr double kReloadWidth = 120;
constexpr double kReloadHeight = 36;
constexpr double kReloadGap = 12;

}  // namespace

// Stopping first keeps one timer per slot; otherwise an older one could go on ticking beside the
// new. The timer's block owns `tick`, so a `tick` that captures the page strongly would defeat the
// weak `owner`.
void restartProgressTimer(std::shared_ptr<platform::ui::Timer>& timer, std::weak_ptr<void> owner,
                          std::function<void()> tick) {
  stopProgressTimer(timer);
  timer = platform::ui::Timer::scheduled(kProgressTimerInterval, true, std::move(owner),
                                         [tick = std::move(tick)](platform::ui::Timer&) { tick(); });
}

// May be called repeatedly: the slot is null after the first call, and a null slot is left alone.
void stopProgressTimer(std::shared_ptr<platform::ui::Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

// Progress is reset while the bar may still be hidden, so the previous load's value does not show
// first. Moving it to the front also lifts it above a failure view added after it; a bar without a
// parent skips that step.
void showProgressFromZero(platform::ui::ProgressView& bar) {
  if (auto parent = bar.superview()) parent->bringSubviewToFront(bar.shared_from_this());
  bar.setProgress(0);
  bar.setHidden(false);
}

// Near the end the step is cut short: 0.94 plus 0.02 gives 0.95, and further ticks leave it there.
void climbProgress(platform::ui::ProgressView& bar, double step) {
  bar.setProgress(std::min(bar.progress() + step, kProgressHold));
}

void applyLoadProgress(bool finished, platform::ui::ProgressView* bar, platform::ui::View* page,
                       std::shared_ptr<platform::ui::Timer>& timer, std::weak_ptr<void> owner,
                       std::function<void()> tick) {
  // The bar disappears at whatever value it had reached; it is not run to 1 first. `owner` and
  // `tick` go unused on this path, and `page` is untouched on the other.
  if (finished) {
    if (bar) bar->setHidden(true);
    if (page) page->setHidden(false);
    stopProgressTimer(timer);
    return;
  }
  if (bar) showProgressFromZero(*bar);
  restartProgressTimer(timer, std::move(owner), std::move(tick));
}

// The owner is checked when the block runs, not when it is queued, so a page released in between
// gets no call.
void laterOnMain(std::weak_ptr<void> owner, std::function<void()> work) {
  platform::mainQueue().async([owner = std::move(owner), work = std::move(work)] {
    if (owner.lock()) work();
  });
}

bool isNetworkReachable() {
  return platform::Reachability::sharedManager().networkReachabilityStatus() !=
         platform::Reachability::kStatusNotReachable;
}

std::shared_ptr<platform::ui::View> buildFailView(const Rect& frame, const std::string& viewId,
                                                  const std::string& labelId, const std::string& reloadId) {
  auto fail = platform::ui::View::create(frame);
  fail->setBackgroundColor(platform::ui::Color::white());
  fail->setHidden(true);
  fail->setAccessibilityIdentifier(viewId);
  const double width = frame.size.width;
  const double middle = frame.size.height / 2;
  // Label and button sit around the vertical middle. In a frame of 320 by 504 the middle is 252:
  // the label spans 212 to 252, and the button 264 to 300, starting at x 100.
  auto label = platform::ui::Label::create(Rect::make(16, middle - kFailLabelHeight, width - 32, kFailLabelHeight));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setNumberOfLines(2);
  label->setFont(platform::ui::Font::systemFontOfSize(15));
  label->setTextColor(platform::ui::Color::fromWhite(0, 0.54));
  label->setAccessibilityIdentifier(labelId);
  fail->addSubview(label);
  auto reload = platform::ui::Button::create(
      Rect::make((width - kReloadWidth) / 2, middle + kReloadGap, kReloadWidth, kReloadHeight));
  reload->setTitle(base::localized("retry"), platform::ui::ControlState::normal);
  reload->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  reload->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  reload->layer()->setBorderColor(KVAppColor::kvAppTintColor());
  reload->layer()->setBorderWidth(1);
  reload->layer()->setCornerRadius(4);
  reload->setAccessibilityIdentifier(reloadId);
  fail->addSubview(reload);
  return fail;
}

std::shared_ptr<platform::ui::ProgressView> buildProgressBar(double top, double width, const std::string& id) {
  auto progress = platform::ui::ProgressView::create(Rect::make(0, top, width, kProgressBarHeight));
  progress->progressTintColor = KVAppColor::kvProgressTintColor();
  // With a clear track only the filled part is seen over the page.
  progress->trackTintColor = platform::ui::Color::clear();
  progress->setHidden(true);
  progress->setAccessibilityIdentifier(id);
  return progress;
}

// Failing to draw and failing to encode both end as nullopt, so the caller cannot tell them apart.
std::optional<base::Bytes> pngOfView(platform::ui::View& view) {
  auto image = UIViewSBExtras::imageForSelf(view);
  if (!image.ok()) return std::nullopt;
  auto png = image.value().pngData();
  if (!png.ok()) return std::nullopt;
  return base::Bytes(png.value().begin(), png.value().end());
}

void shareWebPage(platform::ui::ViewController& page, const std::shared_ptr<ZRSocialShareContentProtocol>& content) {
  constexpr uint64_t kWebPage = 2;
  KVShareOperation::shareInViewControllerProtocolContentTypeEventHandler(
      page, content, kWebPage, [](uint64_t, uint64_t, uint64_t, const std::optional<base::Error>&) {});
}

}  // namespace web
