// The home header's calls, the pager's work: the views it makes are kept on
// the screen as they are made.
#include <cmath>

#include "screens/home/KVStatusBigCircleView.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/KVStatusViewController.h"
#include "screens/home/detail/OpenLatch.h"
#include "ui/lists/KVLimitTableView.h"

// pager_ is used unchecked here and in the three init calls below, so it must be set before any of
// them runs.
void KVStatusViewController::configureForDifferentScreens() { pager_->configureForDifferentScreens(); }

// The member is copied after the pager's own init call, because the copy takes what the pager
// holds at that moment; the two init methods below depend on the same order.
void KVStatusViewController::initGoalViews() {
  pager_->initGoalViews();
  consumeGoalView_ = pager_->consumeGoalView();
}

void KVStatusViewController::initRotationView() {
  pager_->initRotationView();
  rotationView = pager_->rotationView();
  progressLabel = pager_->progressLabel();
}

void KVStatusViewController::initProgressView() {
  pager_->initProgressView();
  progressView = pager_->progressView();
  progressViewBackground = pager_->progressViewBackground();
}

// Without a pager the answer is 0, the same as for the first page.
size_t KVStatusViewController::shownPage() const { return pager_ ? pager_->shownPage() : 0; }

void KVStatusViewController::restoreGoalPager() {
  if (pager_) pager_->restoreGoalPager();
}

void KVStatusViewController::loadProgress() {
  if (pager_) pager_->loadProgress();
}

void KVStatusViewController::reloadStepsTargetSteps(int64_t steps, int64_t targetSteps) {
  if (pager_) pager_->reloadStepsTargetSteps(steps, targetSteps);
}

void KVStatusViewController::reloadCalorieTargetcalorie(int64_t calories, int64_t targetCalorie) {
  if (pager_) pager_->reloadCalorieTargetcalorie(calories, targetCalorie);
}

// The logic rereads its data before loadProgress passes control to the pager. Without the logic
// the progress is not reloaded either.
void KVStatusViewController::reloadDay() {
  if (!activityLogic_) return;
  activityLogic_->reloadActivityData();
  loadProgress();
}

void KVStatusViewController::setHeadView() {
  if (pager_) pager_->setHeadView();
}

// --- scrolling

void KVStatusViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (!pager_) return;
  // The sender is recognised by its address. The table's vertical offset goes to tableDidScroll,
  // while sideways paging is taken from helpScrollView; any other scroll view is ignored.
  if (&scrollView == tableView.get()) return pager_->tableDidScroll(scrollView.contentOffset().y);
  if (!goalScrollView || !helpScrollView || &scrollView != helpScrollView.get()) return;
  pager_->swipeDidScroll(scrollView);
}

void KVStatusViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
  if (&scrollView != helpScrollView.get() || !goalScrollView || !pageControl || !pager_) return;
  pager_->swipeDidEndDecelerating();
}

bool KVStatusViewController::gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) {
  auto pan = dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer);
  if (!pan) return true;
  const platform::ui::Point moved = pan->translationInView(nullptr);
  // A pan begins when it is at least as horizontal as vertical, which leaves vertical drags to
  // others: (6, -4) begins, (3, 8) does not, and (0, 0) begins because the two are equal.
  // Recognizers that are not pans have already been let through.
  return std::abs(moved.x) >= std::abs(moved.y);
}

// Without a table the offset counts as 0, for which both alpha getters below return 1, the
// uncollapsed state.
double KVStatusViewController::tableViewContentOffsetY() const { return tableView ? tableView->contentOffset().y : 0; }

double KVStatusViewController::getRotationViewAlpha() const {
  return layout_.rotationViewAlphaAt(tableViewContentOffsetY());
}

double KVStatusViewController::getLabelAlpha() const { return layout_.labelAlphaAt(tableViewContentOffsetY()); }

// --- the blurred top bar

std::optional<platform::graphics::Image> KVStatusViewController::imageFromViewRect(platform::ui::View& view,
                                                                                   const platform::ui::Rect& rect) {
  return Pager::imageFromViewRect(view, rect);
}

void KVStatusViewController::makeNavigationBackgroundImage() {
  if (pager_) pager_->makeNavigationBackgroundImage();
}

void KVStatusViewController::switchImagesByContentOffsetY(double y) {
  if (pager_) pager_->switchImagesByContentOffsetY(y);
}

const std::vector<std::shared_ptr<const platform::graphics::Image>>& KVStatusViewController::blurImages() const {
  // The method returns a reference, so the empty list is static and outlives the call.
  static const std::vector<std::shared_ptr<const platform::graphics::Image>> none;
  return pager_ ? pager_->blurImages() : none;
}
