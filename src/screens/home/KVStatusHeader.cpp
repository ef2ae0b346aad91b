// The home header: the goal pager with the big circle, the ring and its
// percentage, and the collapse under the blurred top bar as the timeline
// scrolls.
#include <cmath>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusBigCircleView.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/KVStatusViewController.h"
#include "screens/home/detail/StatusIds.h"
#include "screens/home/detail/OpenLatch.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVImageBlurHelper.h"

namespace detail = screens::home::detail;

namespace {

using platform::graphics::AffineTransform;

constexpr double kTopBarSnapshotHeight = 64;
constexpr double kBlurImagesPerScale = 5;
constexpr double kBlurRadiusStep = 0.2;
constexpr double kMaxPullShare = 0.15;

std::shared_ptr<KVStatusGoalView> loadGoalPage() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(KVStatusGoalView::kNibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return std::dynamic_pointer_cast<KVStatusGoalView>(loaded.value());
}

}  // namespace

// --- set-up

void KVStatusViewController::configureForDifferentScreens() {
  tableView->setMinDraggingOffsetY(std::numeric_limits<double>::max());
  tableView->setMaxDraggingOffsetY(kMaxPullShare * platform::ui::Screen::main().bounds().size.height);
  imageViewBackgroundHeightConstraint = layout_.kImageOriginHeight;
  statusHeaderView->setFrame(platform::ui::Rect::make(0, 0, view()->bounds().size.width, layout_.kImageOriginHeight));
  tableView->setTableHeaderView(statusHeaderView);
}

void KVStatusViewController::initGoalViews() {
  if (stepGoalView_ || consumeGoalView_) return;
  stepGoalView_ = loadGoalPage();
  consumeGoalView_ = loadGoalPage();
  if (!stepGoalView_ || !consumeGoalView_) return;
  stepGoalView_->configAsStepGoal();
  consumeGoalView_->configAsConsumeGoal();
  goalScrollView->addSubview(stepGoalView_);
  goalScrollView->addSubview(consumeGoalView_);
}

void KVStatusViewController::initRotationView() {
  rotationView = KVRotationView::create();
  rotationView->setController(std::static_pointer_cast<KVRotationViewHost>(selfAs<KVStatusViewController>()));
  rotationView->setSyncOffsetY(layout_.syncOffsetY);
  rotationView->setIsInStatusViewController(true);
  goalHolder()->insertSubviewBelow(rotationView, goalScrollView);
  progressLabel = platform::ui::Label::create();
  progressLabel->setAccessibilityIdentifier(detail::kProgressLabelId);
  progressLabel->setTextColor(platform::ui::Color::white());
  progressLabel->setFont(KVAppFonts::systemFontOfSize(11));
  progressLabel->setHidden(true);
  goalHolder()->insertSubviewBelow(progressLabel, goalScrollView);
}

void KVStatusViewController::initProgressView() {
  progressView = KVStatusBigCircleView::create();
  progressViewBackground = KVStatusBigCircleBackground::create();
  goalHolder()->insertSubviewBelow(progressViewBackground, goalScrollView);
  goalHolder()->insertSubviewAbove(progressView, progressViewBackground);
  auto weak = weakSelfAs<KVStatusViewController>();
  realTimeProgressDisposable_ = progressView->realTimeProgressSignal().subscribeNext([weak](const double& progress) {
    if (auto self = weak.lock()) self->onRealTimeProgress(progress);
  });
}

// --- the goal pager

size_t KVStatusViewController::shownPage() const {
  if (!goalScrollView) return 0;
  return goalScrollView->contentOffset().x <= layout_.distenceBetweenTwoGoal / 2 ? 0 : 1;
}

void KVStatusViewController::openPage(size_t page) {
  pageControl->setCurrentPage(static_cast<long>(page));
  helpScrollView->setContentOffset({page == 0 ? 0 : helpScrollView->bounds().size.width, 0});
}

void KVStatusViewController::restoreGoalPager() {
  if (!stepGoalView_ || !goalScrollView) return;
  const bool step = goalScrollView->contentOffset().x <= layout_.distenceBetweenTwoGoal / 2;
  setStepContainerAlpha(step ? 1 : 0);
  goalScrollView->setContentOffset({step ? 0 : layout_.distenceBetweenTwoGoal, 0});
  pageControl->setCurrentPage(step ? 0 : 1);
}

void KVStatusViewController::setStepContainerAlpha(double alpha) {
  if (!stepGoalView_ || !consumeGoalView_) return;
  if (auto container = stepGoalView_->viewContainer()) container->setAlpha(alpha);
  auto calorieContainer = consumeGoalView_->viewContainer();
  if (isVerticalScroll_) {
    stepGoalView_->setAlpha(calorieContainer && calorieContainer->alpha() == 0 ? 1 : 0);
  } else {
    stepGoalView_->setAlpha(1);
    if (calorieContainer) calorieContainer->setAlpha(1 - alpha);
  }
}

void KVStatusViewController::mirrorStepPage() {
  if (!stepGoalView_ || !consumeGoalView_) return;
  auto stepTitle = stepGoalView_->labelTitle();
  auto calorieTitle = consumeGoalView_->labelTitle();
  if (stepTitle && calorieTitle) {
    calorieTitle->setAlpha(stepTitle->alpha());
    calorieTitle->setHidden(stepTitle->isHidden());
  }
  if (auto target = stepGoalView_->labelTarget()) {
    if (auto calorieTarget = consumeGoalView_->labelTarget()) calorieTarget->setAlpha(target->alpha());
    if (energyBar) energyBar->setAlpha(target->alpha());
  }
}

void KVStatusViewController::onRealTimeProgress(double progress) {
  auto page = shownPage() == 0 ? stepGoalView_ : consumeGoalView_;
  if (!page) return;
  if (auto count = page->labelCount()) count->setText(page->countTextForRealTimeProgress(progress));
}

void KVStatusViewController::fadeCircleToBackground() {
  if (!progressView || !progressViewBackground) return;
  const double target = progressViewBackground->alpha();
  progressView->setAlpha(0);
  auto circle = progressView;
  platform::ui::View::animate(kCircleFade, [circle, target] { circle->setAlpha(target); });
}

void KVStatusViewController::loadProgress() {
  auto weak = weakSelfAs<KVStatusViewController>();
  // Held until the first appearance: the first animation waits for it, later ones pass.
  sem_->whenOpen([weak] {
    auto self = weak.lock();
    if (!self || !self->progressView) return;
    const size_t index = self->shownPage();
    auto page = index == 0 ? self->stepGoalView_ : self->consumeGoalView_;
    if (!page) return;
    if (page->progressAnimationHasShow()) {
      if (page->oldProgress() == page->progress()) {
        self->progressView->setProgressAnimated(page->progress(), false);
      } else {
        self->progressView->setProgressAnimated(page->progress(), true);
        page->setOldProgress(page->progress());
      }
      if (page->progress() <= KVStatusGoalView::kCountStartProgress) {
        if (auto count = page->labelCount()) count->setText(base::stringWithFormat("%ld", static_cast<long>(page->currentValue())));
      }
    } else {
      page->setProgressAnimationHasShow(true);
      self->progressView->setProgressAnimated(0, false);
      self->progressView->setProgressAnimated(page->progress(), true);
      page->setOldProgress(page->progress());
    }
    if (self->pageControl) self->pageControl->setCurrentPage(static_cast<long>(index));
  });
}

void KVStatusViewController::reloadStepsTargetSteps(int64_t steps, int64_t targetSteps) {
  if (steps >= targetSteps) TLEnergyEventManager::eventFinished(kGoalReachedMission);
  if (!stepGoalView_) return;
  stepGoalView_->setStepsTargetSteps(steps, targetSteps);
  if (lastStepGoal_ != 0 && lastStepGoal_ != targetSteps) {
    stepGoalView_->setProgressAnimationHasShow(false);
    if (progressView) progressView->setProgressAnimated(0, false);
    stepGoalView_->setOldProgress(0);
  }
  lastStepGoal_ = targetSteps;
  TLEnergyBar::updateEnergyBarValue();
}

void KVStatusViewController::reloadCalorieTargetcalorie(int64_t calories, int64_t targetCalorie) {
  if (calories >= targetCalorie) TLEnergyEventManager::eventFinished(kGoalReachedMission);
  if (!consumeGoalView_) return;
  consumeGoalView_->setCalorieTargetCalorie(calories, targetCalorie);
  if (lastConsumeGoal_ != 0 && lastConsumeGoal_ != targetCalorie) {
    consumeGoalView_->setProgressAnimationHasShow(false);
    if (progressView) progressView->setProgressAnimated(0, false);
    consumeGoalView_->setOldProgress(0);
  }
  lastConsumeGoal_ = targetCalorie;
}

void KVStatusViewController::reloadDay() {
  if (!activityLogic_) return;
  activityLogic_->reloadActivityData();
  loadProgress();
}

// --- scrolling

void KVStatusViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (&scrollView == tableView.get()) {
    const double y = scrollView.contentOffset().y;
    isVerticalScroll_ = true;
    makeNavigationBackgroundImage();
    if (!isSyncZenTrixData_ && rotationView && KVBandInfo::defaultBandInfo()->hasBindedBand()) {
      rotationView->appearing(-y);
    }
    if (y <= 0) imageViewBackgroundHeightConstraint = layout_.kImageOriginHeight - y;
    setHeadView();
    switchImagesByContentOffsetY(y);
    return;
  }
  if (!goalScrollView || !helpScrollView || &scrollView != helpScrollView.get()) return;
  const double width = scrollView.contentSize().width;
  if (width <= 0) return;
  const float factor = static_cast<float>(2 * layout_.distenceBetweenTwoGoal / width);
  goalScrollView->setContentOffset({factor * scrollView.contentOffset().x, 0});
  isVerticalScroll_ = false;
  const float p = static_cast<float>(goalScrollView->contentOffset().x / layout_.distenceBetweenTwoGoal);
  setStepContainerAlpha(1 - 2 * p);
  if ((p - 0.5f) * (progressOldOffsetProgress_ - 0.5f) <= 0) {
    auto page = p >= 0.5f ? consumeGoalView_ : stepGoalView_;
    if (progressView && page) progressView->setProgressAnimated(page->oldProgress(), false);
    fadeCircleToBackground();
  }
  progressOldOffsetProgress_ = p;
  layoutHeader();
}

void KVStatusViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
  if (&scrollView != helpScrollView.get() || !goalScrollView || !pageControl) return;
  const double offset = goalScrollView->contentOffset().x;
  const bool moved = (pageControl->currentPage() == 0 && offset != 0) || (pageControl->currentPage() == 1 && offset == 0);
  if (moved && !goalScrollView->isDragging()) loadProgress();
}

bool KVStatusViewController::gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) {
  auto pan = dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer);
  if (!pan) return true;
  const platform::ui::Point moved = pan->translationInView(nullptr);
  return std::abs(moved.x) >= std::abs(moved.y);
}

double KVStatusViewController::tableViewContentOffsetY() const {
  return tableView ? tableView->contentOffset().y : 0;
}

double KVStatusViewController::getRotationViewAlpha() const {
  return layout_.rotationViewAlphaAt(tableViewContentOffsetY());
}

double KVStatusViewController::getLabelAlpha() const { return layout_.labelAlphaAt(tableViewContentOffsetY()); }

void KVStatusViewController::setHeadView() {
  if (!stepGoalView_ || !consumeGoalView_) return;
  const double y = tableViewContentOffsetY();
  const KVStatusHeaderLayout::Step step =
      layout_.stepAt(y, isSyncZenTrixData_, rotationView ? rotationView->alpha() : 1);
  for (const auto& page : {stepGoalView_, consumeGoalView_}) {
    if (auto container = page->viewContainer()) {
      container->setTransform(AffineTransform::scaling(step.pageScale, step.pageScale));
    }
    page->setViewBottomDistance(step.bottomDistance);
  }
  if (step.circleAlpha && progressView) progressView->setAlpha(*step.circleAlpha);
  if (step.stepTitleAlpha) {
    if (auto title = stepGoalView_->labelTitle()) title->setAlpha(*step.stepTitleAlpha);
  }
  if (step.ringAlpha && rotationView) rotationView->setAlpha(*step.ringAlpha);
  if (step.goalTextAlpha) {
    if (auto target = stepGoalView_->labelTarget()) target->setAlpha(*step.goalTextAlpha);
  }
  if (step.stepContainerAlpha) setStepContainerAlpha(*step.stepContainerAlpha);
  if (step.viewBottomAlpha && viewBottom) viewBottom->setAlpha(*step.viewBottomAlpha);
  if (step.pageControlAlpha && pageControl) pageControl->setAlpha(*step.pageControlAlpha);
  if (progressView && progressViewBackground) {
    const AffineTransform scale = AffineTransform::scaling(step.circleScale, step.circleScale);
    progressView->setTransform(scale);
    progressViewBackground->setTransform(scale);
    progressViewBackground->setAlpha(progressView->alpha());
  }
  mirrorStepPage();
  layoutHeader();
}

// --- the blurred top bar

std::optional<platform::graphics::Image> KVStatusViewController::imageFromViewRect(platform::ui::View& view,
                                                                                  const platform::ui::Rect& rect) {
  const double scale = platform::ui::Screen::main().scale();
  auto context = platform::graphics::CairoContext::imageContext(rect.size, scale);
  if (!context.ok()) return std::nullopt;
  context.value()->translateCTM(-rect.origin.x, -rect.origin.y);
  platform::ui::View::preparePassesForRendering(view);
  platform::ui::Renderer::renderInContext(*view.layer(), *context.value(), platform::ui::currentMediaTime(), scale);
  auto image = context.value()->image();
  if (!image.ok()) return std::nullopt;
  return image.value();
}

void KVStatusViewController::makeNavigationBackgroundImage() {
  if (blurImagesRequested_ || !backgroundView) return;
  const platform::ui::Rect bounds = backgroundView->bounds();
  // A scroll before the first layout finds no background yet: a later one makes the images.
  if (bounds.size.width <= 0 || bounds.size.height < kTopBarSnapshotHeight) return;
  std::optional<platform::graphics::Image> snapshot = imageFromViewRect(
      *backgroundView, platform::ui::Rect::make(0, bounds.size.height - kTopBarSnapshotHeight, bounds.size.width,
                                                kTopBarSnapshotHeight));
  if (!snapshot) {
    KVERR("the top bar's background could not be drawn");
    return;
  }
  blurImagesRequested_ = true;
  auto first = std::make_shared<const platform::graphics::Image>(*snapshot);
  blurImages_.push_back(first);
  const int count = static_cast<int>(std::floor(kBlurImagesPerScale * platform::ui::Screen::main().scale()));
  auto weak = weakSelfAs<KVStatusViewController>();
  platform::globalAsync([weak, first, count] {
    for (int i = 1; i <= count; ++i) {
      auto blurred = std::make_shared<const platform::graphics::Image>(
          ui::applyBlur(*first, kBlurRadiusStep * i, platform::graphics::Color::fromWhite(0, 0), 1));
      platform::mainQueue().async([weak, blurred] {
        if (auto self = weak.lock()) self->blurImages_.push_back(blurred);
      });
    }
  });
}

void KVStatusViewController::switchImagesByContentOffsetY(double y) {
  if (!blurImageView) return;
  std::optional<size_t> index = layout_.blurImageIndexAt(y, blurImages_.size());
  std::shared_ptr<const platform::graphics::Image> wanted;
  if (index) {
    wanted = blurImages_[*index];
    blurImageView->setHidden(false);
  } else {
    if (!blurImages_.empty()) wanted = blurImages_.front();
    blurImageView->setHidden(true);
  }
  if (blurImageView->image() != wanted) blurImageView->setImage(wanted);
}
