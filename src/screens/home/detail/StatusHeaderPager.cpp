/*
 * Drives the home header from two scroll inputs. A table scroll asks the layout for the collapse
 * at the current offset and applies its scales and alphas; a sideways swipe moves the goal pages
 * in proportion and cross-fades them. Both end in layoutHeader, which places the views from the
 * offsets of that moment. The reload calls only store values in the pages, and loadProgress later
 * brings the one shared circle to the shown page's progress, while the circle's signal writes that
 * page's count text.
 */
#include "screens/home/detail/StatusHeaderPager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "energy/TLEnergyBar.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "screens/home/KVRotationView.h"
#include "screens/home/KVStatusBigCircleView.h"
#include "screens/home/KVStatusGoalView.h"
#include "screens/home/detail/OpenLatch.h"
#include "screens/home/detail/StatusIds.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVImageBlurHelper.h"

namespace screens::home::detail {

namespace {

using platform::graphics::AffineTransform;
using platform::ui::Rect;
using platform::ui::View;

constexpr double kTopBarSnapshotHeight = 64;
constexpr double kBlurImagesPerScale = 5;
constexpr double kBlurRadiusStep = 0.2;
constexpr double kMaxPullShare = 0.15;
constexpr double kPageControlBottom = 12;
// The goal pages sit this much lower than the header's top, so that the
// circle around the count starts under the top bar.
constexpr double kGoalPagesDrop = 28;

// Null when the nib fails to load, which is logged, or when the loaded object is of another type;
// callers have to check.
std::shared_ptr<KVStatusGoalView> loadGoalPage() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(KVStatusGoalView::kNibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return std::dynamic_pointer_cast<KVStatusGoalView>(loaded.value());
}

}  // namespace

// The latch and `isSyncing` are used later without a check, so both must be set; calling an empty
// function would throw. The height is read from the member `layout_`, which is declared earlier,
// because the parameter has been moved from by then.
StatusHeaderPager::StatusHeaderPager(StatusHeaderViews views, KVStatusHeaderLayout layout,
                                     std::shared_ptr<OpenLatch> latch, Host host)
    : views_(std::move(views)),
      layout_(std::move(layout)),
      latch_(std::move(latch)),
      host_(std::move(host)),
      backgroundHeight_(layout_.kImageOriginHeight) {}

StatusHeaderPager::~StatusHeaderPager() = default;

// --- set-up

void StatusHeaderPager::configureForDifferentScreens() {
  views_.table->setMinDraggingOffsetY(std::numeric_limits<double>::max());
  // The pull limit follows the screen: at a height of 800 it is 120.
  views_.table->setMaxDraggingOffsetY(kMaxPullShare * platform::ui::Screen::main().bounds().size.height);
  backgroundHeight_ = layout_.kImageOriginHeight;
  // The header gets its size before the table receives it; layoutHeader hands it over again when
  // that size changes.
  views_.header->setFrame(Rect::make(0, 0, views_.root->bounds().size.width, layout_.kImageOriginHeight));
  views_.table->setTableHeaderView(views_.header);
}

void StatusHeaderPager::initGoalViews() {
  // A repeated call must not add the pages a second time.
  if (stepGoalView_ || consumeGoalView_) return;
  stepGoalView_ = loadGoalPage();
  consumeGoalView_ = loadGoalPage();
  if (!stepGoalView_ || !consumeGoalView_) return;
  stepGoalView_->configAsStepGoal();
  consumeGoalView_->configAsConsumeGoal();
  views_.goals->addSubview(stepGoalView_);
  views_.goals->addSubview(consumeGoalView_);
}

void StatusHeaderPager::initRotationView() {
  rotationView_ = KVRotationView::create();
  // shared_from_this() needs the pager to be owned by a shared_ptr already, so this set-up cannot
  // move into the constructor.
  rotationView_->setController(std::static_pointer_cast<KVRotationViewHost>(shared_from_this()));
  rotationView_->setSyncOffsetY(layout_.syncOffsetY);
  rotationView_->setIsInStatusViewController(true);
  goalHolder()->insertSubviewBelow(rotationView_, views_.goals);
  progressLabel_ = platform::ui::Label::create();
  progressLabel_->setAccessibilityIdentifier(kProgressLabelId);
  progressLabel_->setTextColor(platform::ui::Color::white());
  progressLabel_->setFont(KVAppFonts::systemFontOfSize(11));
  progressLabel_->setHidden(true);
  goalHolder()->insertSubviewBelow(progressLabel_, views_.goals);
}

void StatusHeaderPager::initProgressView() {
  progressView_ = KVStatusBigCircleView::create();
  progressViewBackground_ = KVStatusBigCircleBackground::create();
  // The background goes just under the goal pages and the circle just above the background. After
  // initRotationView the order from the back is ring, percentage, circle background, circle, goal
  // pages.
  goalHolder()->insertSubviewBelow(progressViewBackground_, views_.goals);
  goalHolder()->insertSubviewAbove(progressView_, progressViewBackground_);
  // The pager owns both the circle and the subscription, so a strong capture here could keep them
  // all alive in a cycle.
  std::weak_ptr<StatusHeaderPager> weak = weak_from_this();
  realTimeProgressDisposable_ = progressView_->realTimeProgressSignal().subscribeNext([weak](const double& progress) {
    if (auto self = weak.lock()) self->onRealTimeProgress(progress);
  });
}

void StatusHeaderPager::setEnergyBar(std::shared_ptr<TLEnergyBar> bar) { energyBar_ = std::move(bar); }

// --- the pages

size_t StatusHeaderPager::shownPage() const {
  if (!views_.goals) return 0;
  // Exactly half-way still counts as the step page: with the pages 300 apart, offset 150 gives 0
  // and 151 gives 1.
  return views_.goals->contentOffset().x <= layout_.distenceBetweenTwoGoal / 2 ? 0 : 1;
}

void StatusHeaderPager::openPage(size_t page) {
  views_.pageControl->setCurrentPage(static_cast<long>(page));
  // Only the swipe area is moved here; the goal pages follow through swipeDidScroll once that
  // scroll is reported.
  views_.swipe->setContentOffset({page == 0 ? 0 : views_.swipe->bounds().size.width, 0});
}

void StatusHeaderPager::restoreGoalPager() {
  if (!stepGoalView_ || !views_.goals) return;
  // Decided once, before the offset is rewritten, so that alpha, offset and page dot agree.
  const bool step = views_.goals->contentOffset().x <= layout_.distenceBetweenTwoGoal / 2;
  setStepContainerAlpha(step ? 1 : 0);
  views_.goals->setContentOffset({step ? 0 : layout_.distenceBetweenTwoGoal, 0});
  views_.pageControl->setCurrentPage(step ? 0 : 1);
}

void StatusHeaderPager::setStepContainerAlpha(double alpha) {
  if (!stepGoalView_ || !consumeGoalView_) return;
  if (auto container = stepGoalView_->viewContainer()) container->setAlpha(alpha);
  auto calorieContainer = consumeGoalView_->viewContainer();
  // In a vertical scroll only the step container takes the alpha, and the step page shows only if
  // the calorie container is fully transparent, which is how the last swipe leaves it on the step
  // page. In a swipe the two containers cross-fade: 0.3 for one gives 0.7 for the other.
  if (isVerticalScroll_) {
    stepGoalView_->setAlpha(calorieContainer && calorieContainer->alpha() == 0 ? 1 : 0);
  } else {
    stepGoalView_->setAlpha(1);
    if (calorieContainer) calorieContainer->setAlpha(1 - alpha);
  }
}

void StatusHeaderPager::mirrorStepPage() {
  if (!stepGoalView_ || !consumeGoalView_) return;
  auto stepTitle = stepGoalView_->labelTitle();
  auto calorieTitle = consumeGoalView_->labelTitle();
  if (stepTitle && calorieTitle) {
    calorieTitle->setAlpha(stepTitle->alpha());
    calorieTitle->setHidden(stepTitle->isHidden());
  }
  if (auto target = stepGoalView_->labelTarget()) {
    if (auto calorieTarget = consumeGoalView_->labelTarget()) calorieTarget->setAlpha(target->alpha());
    // The energy bar fades with the step page's target line, even while the calorie page is the
    // one shown.
    if (energyBar_) energyBar_->setAlpha(target->alpha());
  }
}

void StatusHeaderPager::onRealTimeProgress(double progress) {
  // The page is looked up on each tick, so a swipe during the animation sends the remaining ticks
  // to the other page's count.
  auto page = shownPage() == 0 ? stepGoalView_ : consumeGoalView_;
  if (!page) return;
  if (auto count = page->labelCount()) count->setText(page->countTextForRealTimeProgress(progress));
}

void StatusHeaderPager::fadeCircleToBackground() {
  if (!progressView_ || !progressViewBackground_) return;
  // The background's alpha is the goal of the fade because setHeadView keeps it equal to the
  // circle's; fading to 1 would undo a partly collapsed header. The animation holds its own
  // reference to the circle.
  const double target = progressViewBackground_->alpha();
  progressView_->setAlpha(0);
  auto circle = progressView_;
  View::animate(kCircleFade, [circle, target] { circle->setAlpha(target); });
}

void StatusHeaderPager::loadProgress() {
  std::weak_ptr<StatusHeaderPager> weak = weak_from_this();
  // Held until the first appearance: the first animation waits for it, later ones pass.
  latch_->whenOpen([weak] {
    auto self = weak.lock();
    if (!self || !self->progressView_) return;
    // The page is chosen when the job runs, not when it was queued, so a swipe made in between
    // counts.
    const size_t index = self->shownPage();
    auto page = index == 0 ? self->stepGoalView_ : self->consumeGoalView_;
    if (!page) return;
    if (page->progressAnimationHasShow()) {
      // A page already animated moves only if its value changed: from 0.4 to 0.6 the circle
      // animates and 0.6 is remembered, and a second call with 0.6 just sets it.
      if (page->oldProgress() == page->progress()) {
        self->progressView_->setProgressAnimated(page->progress(), false);
      } else {
        self->progressView_->setProgressAnimated(page->progress(), true);
        page->setOldProgress(page->progress());
      }
      // At or below this progress the count is written straight from the stored value, whatever
      // the progress signal wrote last.
      if (page->progress() <= KVStatusGoalView::kCountStartProgress) {
        if (auto count = page->labelCount()) {
          count->setText(base::stringWithFormat("%ld", static_cast<long>(page->currentValue())));
        }
      }
    } else {
      page->setProgressAnimationHasShow(true);
      // The circle may still show the other page's progress, so it drops to 0 without animation
      // before it climbs.
      self->progressView_->setProgressAnimated(0, false);
      self->progressView_->setProgressAnimated(page->progress(), true);
      page->setOldProgress(page->progress());
    }
    if (self->views_.pageControl) self->views_.pageControl->setCurrentPage(static_cast<long>(index));
  });
}

void StatusHeaderPager::reloadStepsTargetSteps(int64_t steps, int64_t targetSteps) {
  // Reported before the page check, so a reached goal counts even when the page did not load.
  if (steps >= targetSteps) TLEnergyEventManager::eventFinished(kGoalReachedMission);
  if (!stepGoalView_) return;
  stepGoalView_->setStepsTargetSteps(steps, targetSteps);
  // 0 means that no goal has been seen yet, so the first reload resets nothing. A change from 8000
  // to 10000 clears the page's animation state, and the next loadProgress starts it from 0.
  if (lastStepGoal_ != 0 && lastStepGoal_ != targetSteps) {
    stepGoalView_->setProgressAnimationHasShow(false);
    if (progressView_) progressView_->setProgressAnimated(0, false);
    stepGoalView_->setOldProgress(0);
  }
  lastStepGoal_ = targetSteps;
  TLEnergyBar::updateEnergyBarValue();
}

// Works as the step reload does, but with its own remembered goal, and it leaves the energy bar's
// value alone.
void StatusHeaderPager::reloadCalorieTargetcalorie(int64_t calories, int64_t targetCalorie) {
  if (calories >= targetCalorie) TLEnergyEventManager::eventFinished(kGoalReachedMission);
  if (!consumeGoalView_) return;
  consumeGoalView_->setCalorieTargetCalorie(calories, targetCalorie);
  if (lastConsumeGoal_ != 0 && lastConsumeGoal_ != targetCalorie) {
    consumeGoalView_->setProgressAnimationHasShow(false);
    if (progressView_) progressView_->setProgressAnimated(0, false);
    consumeGoalView_->setOldProgress(0);
  }
  lastConsumeGoal_ = targetCalorie;
}

// --- scrolling

void StatusHeaderPager::tableDidScroll(double y) {
  // Set before setHeadView, since setStepContainerAlpha picks its vertical or sideways rule by
  // this flag.
  isVerticalScroll_ = true;
  makeNavigationBackgroundImage();
  if (!host_.isSyncing() && rotationView_ && KVBandInfo::defaultBandInfo()->hasBindedBand()) {
    // The offset is negative while the table is pulled down, so -30 reaches the ring as a pull of
    // 30.
    rotationView_->appearing(-y);
  }
  // Pulled down by 50, a header 400 high gets a background of 450, which layoutHeader then places.
  if (y <= 0) backgroundHeight_ = layout_.kImageOriginHeight - y;
  setHeadView();
  switchImagesByContentOffsetY(y);
}

void StatusHeaderPager::swipeDidScroll(platform::ui::ScrollView& swipe) {
  if (!views_.goals) return;
  const double width = swipe.contentSize().width;
  if (width <= 0) return;
  // Scales the swipe's travel to the distance between the goal pages: with a content width of 800
  // and pages 300 apart the factor is 0.75, so a swipe of 400 moves them by 300.
  const float factor = static_cast<float>(2 * layout_.distenceBetweenTwoGoal / width);
  views_.goals->setContentOffset({factor * swipe.contentOffset().x, 0});
  isVerticalScroll_ = false;
  const float p = static_cast<float>(views_.goals->contentOffset().x / layout_.distenceBetweenTwoGoal);
  // The step page has faded out by half-way: a quarter of the way gives 0.5 to each container, and
  // half-way gives 0 and 1.
  setStepContainerAlpha(1 - 2 * p);
  // The product is zero or negative when the swipe reaches or crosses the middle: from 0.4 to 0.6
  // it is -0.01, from 0.3 to 0.4 it is positive and the circle stays as it is.
  if ((p - 0.5f) * (progressOldOffsetProgress_ - 0.5f) <= 0) {
    auto page = p >= 0.5f ? consumeGoalView_ : stepGoalView_;
    // Shows the progress last displayed for that page, not its newest value, so loadProgress can
    // still animate the difference when the swipe rests.
    if (progressView_ && page) progressView_->setProgressAnimated(page->oldProgress(), false);
    fadeCircleToBackground();
  }
  progressOldOffsetProgress_ = p;
  layoutHeader();
}

void StatusHeaderPager::swipeDidEndDecelerating() {
  if (!views_.goals || !views_.pageControl) return;
  const double offset = views_.goals->contentOffset().x;
  const long page = views_.pageControl->currentPage();
  // swipeDidScroll leaves the page dot alone, so here it still names the page from before the
  // swipe; comparing it with the offset tells whether the page changed.
  const bool moved = (page == 0 && offset != 0) || (page == 1 && offset == 0);
  if (moved && !views_.goals->isDragging()) loadProgress();
}

double StatusHeaderPager::tableViewContentOffsetY() const { return views_.table ? views_.table->contentOffset().y : 0; }

double StatusHeaderPager::getRotationViewAlpha() const {
  return layout_.rotationViewAlphaAt(tableViewContentOffsetY());
}

double StatusHeaderPager::getLabelAlpha() const { return layout_.labelAlphaAt(tableViewContentOffsetY()); }

void StatusHeaderPager::setHeadView() {
  if (!stepGoalView_ || !consumeGoalView_) return;
  const double y = tableViewContentOffsetY();
  const KVStatusHeaderLayout::Step step =
      layout_.stepAt(y, host_.isSyncing(), rotationView_ ? rotationView_->alpha() : 1);
  for (const auto& page : {stepGoalView_, consumeGoalView_}) {
    if (auto container = page->viewContainer()) {
      container->setTransform(AffineTransform::scaling(step.pageScale, step.pageScale));
    }
    page->setViewBottomDistance(step.bottomDistance);
  }
  // An alpha the step does not carry leaves that view as it is.
  if (step.circleAlpha && progressView_) progressView_->setAlpha(*step.circleAlpha);
  if (step.stepTitleAlpha) {
    if (auto title = stepGoalView_->labelTitle()) title->setAlpha(*step.stepTitleAlpha);
  }
  if (step.ringAlpha && rotationView_) rotationView_->setAlpha(*step.ringAlpha);
  if (step.goalTextAlpha) {
    if (auto target = stepGoalView_->labelTarget()) target->setAlpha(*step.goalTextAlpha);
  }
  if (step.stepContainerAlpha) setStepContainerAlpha(*step.stepContainerAlpha);
  if (step.viewBottomAlpha && views_.viewBottom) views_.viewBottom->setAlpha(*step.viewBottomAlpha);
  if (step.pageControlAlpha && views_.pageControl) views_.pageControl->setAlpha(*step.pageControlAlpha);
  if (progressView_ && progressViewBackground_) {
    const AffineTransform scale = AffineTransform::scaling(step.circleScale, step.circleScale);
    progressView_->setTransform(scale);
    progressViewBackground_->setTransform(scale);
    // Copied after the circle has its new alpha; fadeCircleToBackground later reads it back as its
    // target.
    progressViewBackground_->setAlpha(progressView_->alpha());
  }
  // Has to follow the changes to the step page, or the calorie page and the energy bar would copy
  // the previous scroll's alphas.
  mirrorStepPage();
  layoutHeader();
}

void StatusHeaderPager::layoutHeader() {
  const auto& header = views_.header;
  if (!header) return;
  const double width = views_.root->bounds().size.width;
  const double height = layout_.kImageOriginHeight;
  // This method runs on each scroll step, so the table gets its header again only when the size
  // really changed.
  if (header->frame().size != platform::ui::Size{width, height}) {
    header->setFrame(Rect::make(0, 0, width, height));
    if (views_.table) views_.table->setTableHeaderView(header);
  }
  if (views_.background) {
    // The extra height grows upward: with 450 against a header of 400 the frame starts at -50, and
    // the bottom edge stays at 400.
    const double stretched = std::max(backgroundHeight_, height);
    views_.background->setFrame(Rect::make(0, height - stretched, width, stretched));
    if (views_.backgroundImage) views_.backgroundImage->setFrame(views_.background->bounds());
  }
  if (views_.goals) {
    if (views_.goalClip) {
      // From the bar's lower edge down, with the header's own coordinates
      // inside, so that what it holds is placed as in the header.
      const double barBottom = KVStatusHeaderLayout::kTopBarHeight + tableViewContentOffsetY();
      // With a bar 60 high and a header of 400, a scroll of 100 starts the clip at 160. The clamp
      // keeps the start inside the header, so the clip's height cannot turn negative.
      const double top = std::clamp(barBottom, 0.0, height);
      const Rect shown = Rect::make(0, top, width, height - top);
      views_.goalClip->setFrame(shown);
      views_.goalClip->setBounds(shown);
    }
    views_.goals->setFrame(Rect::make(0, kGoalPagesDrop, width, height));
    // The extra width equals the distance between the pages, so the furthest offset is exactly the
    // calorie page's position.
    views_.goals->setContentSize({width + layout_.distenceBetweenTwoGoal, height});
    if (stepGoalView_) {
      stepGoalView_->setFrame(Rect::make(0, 0, width, height));
      // The labels must have their places now, because the circle and the ring are positioned from
      // them further down.
      stepGoalView_->layoutIfNeeded();
    }
    if (consumeGoalView_) {
      consumeGoalView_->setFrame(Rect::make(layout_.distenceBetweenTwoGoal, 0, width, height));
      consumeGoalView_->layoutIfNeeded();
    }
  }
  if (views_.viewBottom) {
    // Half of the strip hangs below the header: for a height of 400 it runs from 395 to 405.
    views_.viewBottom->setFrame(Rect::make(0, height - kViewBottomHeight / 2, width, kViewBottomHeight));
  }
  if (views_.pageControl) {
    views_.pageControl->setFrame(
        Rect::make(0, height - kViewBottomHeight - kPageControlBottom - platform::ui::PageControl::kHeight, width,
                   platform::ui::PageControl::kHeight));
  }
  if (views_.swipe) {
    const Rect swipe =
        Rect::make(0, KVStatusHeaderLayout::kTopBarHeight, width, height - KVStatusHeaderLayout::kTopBarHeight);
    if (views_.swipe->frame() != swipe) views_.swipe->setFrame(swipe);
    views_.swipe->setContentSize({2 * width, swipe.size.height});
  }
  // The circle sits on the step page's count, the ring and its percentage on
  // the step page's title, all independent of the pages' scale.
  auto centreYOf = [this](const std::shared_ptr<platform::ui::Label>& label) {
    auto container = stepGoalView_ ? stepGoalView_->viewContainer() : nullptr;
    if (!label || !container) return layout_.kImageOriginHeight / 2;
    const double pagesTop = views_.goals ? views_.goals->frame().origin.y : 0;
    return pagesTop + container->center().y - container->bounds().size.height / 2 + label->center().y;
  };
  const double side = layout_.circleSide;
  const double circleY = centreYOf(stepGoalView_ ? stepGoalView_->labelCount() : nullptr);
  for (const std::shared_ptr<View>& circle :
       {std::static_pointer_cast<View>(progressViewBackground_), std::static_pointer_cast<View>(progressView_)}) {
    if (!circle) continue;
    // Bounds and centre are set instead of the frame, so the scale applied in setHeadView stays in
    // force.
    circle->setBounds(Rect::make(0, 0, side, side));
    circle->setCenter({width / 2, circleY});
  }
  if (views_.circleButton && views_.swipe) {
    // Adding the swipe offset keeps the button over the circle while the content moves beneath: at
    // a width of 400, a side of 200 and an offset of 400, x is 500, still 100 from the visible
    // left edge. The top bar's height comes off y because the swipe area starts below it.
    const double x = views_.swipe->contentOffset().x + (width - side) / 2;
    views_.circleButton->setFrame(Rect::make(x, circleY - KVStatusHeaderLayout::kTopBarHeight - side / 2, side, side));
  }
  const double titleY = centreYOf(stepGoalView_ ? stepGoalView_->labelTitle() : nullptr);
  if (rotationView_) {
    const double ring = rotationView_->rotationViewHeight();
    rotationView_->setBounds(Rect::make(0, 0, ring, ring));
    rotationView_->setCenter({width / 2, titleY});
    if (progressLabel_) {
      const platform::ui::Size size = progressLabel_->sizeThatFits({width, ring});
      progressLabel_->setFrame(Rect::make(width / 2 + ring / 2 + 5, titleY - size.height / 2, size.width, size.height));
    }
  }
  // The bar is placed only while it sits directly in the header; under another superview its frame
  // is left alone.
  if (energyBar_ && energyBar_->superview() == header) {
    energyBar_->setFrame(Rect::make(width - layout_.energyInset - layout_.energySide,
                                    height - layout_.energyInset - layout_.energySide, layout_.energySide,
                                    layout_.energySide));
  }
}

// --- the blurred top bar

std::optional<platform::graphics::Image> StatusHeaderPager::imageFromViewRect(View& view, const Rect& rect) {
  const double scale = platform::ui::Screen::main().scale();
  auto context = platform::graphics::CairoContext::imageContext(rect.size, scale);
  if (!context.ok()) return std::nullopt;
  // Shifts the wanted part to the image's origin: for a rect that starts at y 336, that row
  // becomes the top one.
  context.value()->translateCTM(-rect.origin.x, -rect.origin.y);
  View::preparePassesForRendering(view);
  platform::ui::Renderer::renderInContext(*view.layer(), *context.value(), platform::ui::currentMediaTime(), scale);
  auto image = context.value()->image();
  if (!image.ok()) return std::nullopt;
  return image.value();
}

void StatusHeaderPager::makeNavigationBackgroundImage() {
  if (blurImagesRequested_ || !views_.background) return;
  const Rect bounds = views_.background->bounds();
  // A scroll before the first layout finds no background yet: a later one makes the images.
  if (bounds.size.width <= 0 || bounds.size.height < kTopBarSnapshotHeight) return;
  std::optional<platform::graphics::Image> snapshot = imageFromViewRect(
      *views_.background,
      Rect::make(0, bounds.size.height - kTopBarSnapshotHeight, bounds.size.width, kTopBarSnapshotHeight));
  if (!snapshot) {
    KVERR("the top bar's background could not be drawn");
    return;
  }
  // Set only after a successful snapshot, so a failed drawing is tried again on a later scroll.
  blurImagesRequested_ = true;
  auto first = std::make_shared<const platform::graphics::Image>(*snapshot);
  blurImages_.push_back(first);
  // At scale 2 this makes 10 blurred images with radii from 0.2 to 2.0, which follow the plain one
  // at index 0.
  const int count = static_cast<int>(std::floor(kBlurImagesPerScale * platform::ui::Screen::main().scale()));
  std::weak_ptr<StatusHeaderPager> weak = weak_from_this();
  platform::globalAsync([weak, first, count] {
    for (int i = 1; i <= count; ++i) {
      auto blurred = std::make_shared<const platform::graphics::Image>(
          ::ui::applyBlur(*first, kBlurRadiusStep * i, platform::graphics::Color::fromWhite(0, 0), 1));
      // The list is changed only on the main queue, so it needs no lock. The images are posted by
      // rising radius, so a higher index means a stronger blur.
      platform::mainQueue().async([weak, blurred] {
        if (auto self = weak.lock()) self->blurImages_.push_back(blurred);
      });
    }
  });
}

void StatusHeaderPager::switchImagesByContentOffsetY(double y) {
  const auto& blur = views_.blurImage;
  if (!blur) return;
  // The count covers the images delivered so far, so the choice widens while the worker is still
  // drawing.
  std::optional<size_t> index = layout_.blurImageIndexAt(y, blurImages_.size());
  std::shared_ptr<const platform::graphics::Image> wanted;
  if (index) {
    wanted = blurImages_[*index];
    blur->setHidden(false);
  } else {
    // The plain image is kept ready in the hidden view; before the first snapshot this is null.
    if (!blurImages_.empty()) wanted = blurImages_.front();
    blur->setHidden(true);
  }
  // Compares pointers, so scrolling within one blur step does not set the same image again.
  if (blur->image() != wanted) blur->setImage(wanted);
}

}  // namespace screens::home::detail
