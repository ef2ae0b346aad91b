/*
 * Places a laboratory list inside the problem-report overlay and keeps that overlay's window at a
 * chosen level. handleWindows finds the floating button and listens for its touch and its removal;
 * the touch runs setupLabVC, which adopts the window, creates the list once and inserts its view
 * into the context menu. Level changes come from the editing flag or from the overlay itself, and
 * both end in applyWindowLevel.
 */
#include "screens/debug/KVLabButtonHooker.h"

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/ReportOverlay.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "ui/navigation/KVNavigationController.h"

namespace {

// The single installed hook; a reset clears it by installing null.
std::shared_ptr<KVLabButtonHooker>& installed() {
  static auto* slot =
      base::withResetHook(new std::shared_ptr<KVLabButtonHooker>, [] { KVLabButtonHooker::installHooker(nullptr); });
  return *slot;
}

// The view must already be inside the menu, since constraints between the two need a common
// ancestor.
void pinToEdges(const std::shared_ptr<platform::ui::View>& view, const std::shared_ptr<platform::ui::View>& menu) {
  view->setFrame(menu->bounds());
  platform::ui::constraints::pinEdges(menu, view);
}

}  // namespace

std::shared_ptr<KVLabButtonHooker> KVLabButtonHooker::create() {
  return std::shared_ptr<KVLabButtonHooker>(new KVLabButtonHooker());
}

void KVLabButtonHooker::installHooker(std::shared_ptr<KVLabButtonHooker> hooker) { installed() = std::move(hooker); }

std::shared_ptr<KVLabButtonHooker> KVLabButtonHooker::installedHooker() { return installed(); }

void KVLabButtonHooker::handleWindows(const std::vector<std::shared_ptr<platform::ui::Window>>& windows) {
  std::shared_ptr<platform::ui::ReportOverlayWindow> container;
  for (const auto& window : windows) {
    if (window && window->isKindOfClass(platform::ui::ReportOverlayWindow::kClassName)) {
      // No break here: a later overlay window replaces an earlier one.
      container = std::static_pointer_cast<platform::ui::ReportOverlayWindow>(window);
    }
  }
  if (!container) return;
  auto button = std::dynamic_pointer_cast<platform::ui::ReportOverlayButton>(
      container->valueForKey(platform::ui::ReportOverlayWindow::kFloatingButtonKey));
  if (!button) return;
  std::weak_ptr<KVLabButtonHooker> weak = weak_from_this();
  button->addAction(
      [weak](platform::ui::Control& sender) {
        if (auto self = weak.lock()) self->setupLabVC(sender);
      },
      platform::ui::kTouchDown);
  // The delay gives the overlay time to put up its new button; the windows are then listed afresh,
  // as the old list may be out of date.
  button->addRemovalObserver(weak, [weak] {
    platform::mainQueue().after(kRehookDelay, [weak] {
      if (auto self = weak.lock()) self->handleWindows(platform::ui::Window::windows());
    });
  });
}

void KVLabButtonHooker::setupLabVC(platform::ui::Control& sender) {
  auto container = std::dynamic_pointer_cast<platform::ui::ReportOverlayWindow>(sender.superview());
  if (!container) return;
  // True only for a window not adopted yet, so repeated touches do not add further level
  // observers.
  if (container_.lock() != container) {
    container_ = container;
    lastSeenLevel_ = container->windowLevel();
    std::weak_ptr<KVLabButtonHooker> weak = weak_from_this();
    container->addLevelObserver(weak, [weak](double level) {
      if (auto self = weak.lock()) self->containerLevelChanged(level);
    });
    applyWindowLevel();
  }
  if (!labVC_) {
    labVC_ = KVLaboratoryViewController::create(KVLaboratoryDataSource::mergedModules({0, 2, 3, 4}));
    labNAV_ = platform::ui::NavigationController::withRootViewController<KVNavigationController>(labVC_);
  }
  auto menu = container->valueForKey(platform::ui::ReportOverlayWindow::kContextMenuKey);
  if (!menu) return;
  const auto& navigationView = labNAV_->view();
  // The view is still in place from an earlier touch, so it is not inserted or announced twice.
  if (navigationView->superview()) return;
  menu->addSubview(navigationView);
  menu->sendSubviewToBack(navigationView);
  pinToEdges(navigationView, menu);
  // The view was added without a parent controller, so the appearance calls are triggered by hand;
  // begin and end must stay paired.
  labNAV_->beginAppearanceTransition(true, false);
  labNAV_->endAppearanceTransition();
}

void KVLabButtonHooker::setNeedLowerWindowLevel(bool lower) {
  if (lower == needLowerWindowLevel_) return;
  needLowerWindowLevel_ = lower;
  applyWindowLevel();
}

void KVLabButtonHooker::containerLevelChanged(double level) {
  // Stops the echo of our own change. If the overlay sets 20, applyWindowLevel sets 11 again; a
  // repeated report of 11 then matches the recorded level and ends here.
  if (lastSeenLevel_ && *lastSeenLevel_ == level) return;
  lastSeenLevel_ = level;
  applyWindowLevel();
}

void KVLabButtonHooker::applyWindowLevel() {
  auto container = container_.lock();
  // With no window adopted yet the flag is still kept, and setupLabVC applies it later.
  if (!container) return;
  container->setLevel(needLowerWindowLevel_ ? kLowerWindowLevel : kWindowLevel);
}
