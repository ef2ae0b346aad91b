/*
 * Runs an endless banner carousel on just three image views lying side by side, where the centre
 * one shows the current banner and the outer ones its neighbours. A swipe or the timer scrolls to
 * an outer page; displayScrollviewContentCurrentView then moves the position, and
 * setImageViewDisplayImages reloads the three pages and jumps back to the centre. The position is
 * shared by all carousels of the process, so it is wrapped to the length of the list at hand.
 * Dragging and long presses stop the timer and restart it when they end. setDataArrays does not
 * start the timer, so timerStart has to be called after it.
 */
#include "screens/discovery/KVDiscoveryAdvertisementView.h"

#include <initializer_list>
#include <utility>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/web/ImageViewLoader.h"
#include "screens/discovery/UIDiscoveryPageControl.h"
#include "screens/discovery/detail/DiscoveryLook.h"
#include "social/ZRStat.h"
#include "web/KVDiscoveryWebViewController.h"

using platform::ui::Color;
using platform::ui::Rect;
using State = platform::ui::GestureRecognizer::State;
namespace look = screens::discovery::detail;

namespace {

constexpr double kHighlightAlpha = 0.2;

// The banner shown, the dot lit and the banner tapped, for the whole process.
int64_t& sharedPosition() {
  static int64_t* position = base::withResetHook(new int64_t(0), [] { sharedPosition() = 0; });
  return *position;
}

// Brings an index into 0 to count - 1, also from below zero. The remainder in C++ keeps the sign
// of the dividend: for -1 and 3 it is -1, adding 3 gives 2, and the last remainder leaves 2. The
// count must not be 0, so callers check for an empty list first.
int64_t wrapped(int64_t value, int64_t count) { return ((value % count) + count) % count; }

}  // namespace

// Setup is a second step because setupView needs a shared pointer to the view, which does not
// exist yet inside the constructor. A view constructed directly has no scroll view or pages.
std::shared_ptr<KVDiscoveryAdvertisementView> KVDiscoveryAdvertisementView::create(const Rect& frame) {
  auto view = std::make_shared<KVDiscoveryAdvertisementView>(frame);
  view->setupView();
  return view;
}

KVDiscoveryAdvertisementView::~KVDiscoveryAdvertisementView() {
  // The timer repeats, so it is stopped here and does not go on firing after the view is gone.
  if (timer_) timer_->invalidate();
}

std::shared_ptr<platform::ui::View> KVDiscoveryAdvertisementView::buildContentView() {
  auto content = platform::ui::View::create();
  content->setBackgroundColor(look::kBackground);
  auto scroll = platform::ui::ScrollView::create();
  scroll->setAccessibilityIdentifier(kScrollId);
  scroll->setClipsToBounds(true);
  content->addSubview(scroll);
  platform::ui::constraints::pinEdges(content, scroll);
  auto highlight = platform::ui::View::create();
  highlight->setBackgroundColor(Color::black().withAlpha(kHighlightAlpha));
  // The highlight covers the whole scroll view, so it must let touches through or it would block
  // swipes, taps and presses.
  highlight->setUserInteractionEnabled(false);
  highlight->setHidden(true);
  highlight->setAccessibilityIdentifier(kAlphaId);
  content->addSubview(highlight);
  platform::ui::constraints::pinEdges(content, highlight);
  return content;
}

int64_t KVDiscoveryAdvertisementView::position() { return sharedPosition(); }

void KVDiscoveryAdvertisementView::setupView() {
  const auto self = selfAs<KVDiscoveryAdvertisementView>();
  contentView_ = look::loadContentView(self, kNibName, &buildContentView);
  adScrollView = platform::ui::outlet<platform::ui::ScrollView>(contentView_, kScrollId);
  alphaView = platform::ui::outlet<platform::ui::View>(contentView_, kAlphaId);

  auto scroll = adScrollView.lock();
  // Without a scroll view, the dots and pages are not created either. The other methods therefore
  // check these pointers before use.
  if (!scroll) return;
  scroll->delegate = self;
  scroll->setPagingEnabled(true);
  scroll->showsHorizontalScrollIndicator = false;
  scroll->showsVerticalScrollIndicator = false;
  // Without bouncing, a drag cannot pull the offset past the outer pages, and
  // displayScrollviewContentCurrentView can compare it with exactly 0 and twice the width.
  scroll->setBounces(false);

  pageController_ = std::make_shared<UIDiscoveryPageControl>();
  pageController_->distanceOfPoint = look::designLength(kDotGap);
  pageController_->pointSize = look::designLength(kDotSize);
  pageController_->setUserInteractionEnabled(false);
  pageController_->setAccessibilityIdentifier(kPageControlId);
  // The dots belong to the content view and not the scroll view, so they stay in place while the
  // pages move.
  contentView_->addSubview(pageController_);

  for (auto* page : {&leftImageView_, &centerImageView_, &rightImageView_}) {
    *page = platform::ui::ImageView::create();
    (*page)->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
    (*page)->setClipsToBounds(true);
    scroll->addSubview(*page);
  }
  placePages();

  // The gesture actions hold the carousel weakly, because it owns the views that hold the
  // recognizers and a strong reference would close a cycle.
  std::weak_ptr<KVDiscoveryAdvertisementView> weak = self;
  auto press = platform::ui::LongPressGestureRecognizer::create();
  press->delegate = self;
  press->addAction([weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto carousel = weak.lock()) carousel->longPressGestureRecognized(recognizer);
  });
  scroll->addGestureRecognizer(press);
  // A tap is what is left once the long press has failed: it ends before
  // the press could begin, and a press that began cancels it.
  auto tap = platform::ui::TapGestureRecognizer::create();
  tap->addAction([weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto carousel = weak.lock()) carousel->tapGestureRecognized(recognizer);
  });
  scroll->addGestureRecognizer(tap);
}

// Lays the pages out by the current bounds and scrolls to the centre one. At a width of 300 they
// start at 0, 300 and 600, the content is 900 wide and the offset becomes 300. The width is
// remembered for layoutSubviews.
void KVDiscoveryAdvertisementView::placePages() {
  const Rect b = bounds();
  const double w = b.size.width, h = b.size.height;
  laidOutWidth_ = w;
  if (pageController_) {
    const double dotsHeight = look::designLength(kDotsHeight);
    pageController_->setFrame(Rect::make(0, h - look::designLength(kDotsBottom) - dotsHeight, w, dotsHeight));
  }
  double x = 0;
  for (const auto& page : {leftImageView_, centerImageView_, rightImageView_}) {
    if (page) page->setFrame(Rect::make(x, 0, w, h));
    x += w;
  }
  if (auto scroll = adScrollView.lock()) {
    scroll->setContentSize({3 * w, h});
    scroll->setContentOffset({w, 0});
  }
}

// Placing the pages resets the offset, so doing it on every layout pass would throw a scroll in
// progress back to the centre.
void KVDiscoveryAdvertisementView::layoutSubviews() {
  View::layoutSubviews();
  // A new width moves the pages; the centre page stays in view.
  if (bounds().size.width != laidOutWidth_) placePages();
}

void KVDiscoveryAdvertisementView::setShowAlphaView(bool show) {
  showAlphaView_ = show;
  if (auto highlight = alphaView.lock()) highlight->setHidden(!show);
}

void KVDiscoveryAdvertisementView::setDataArrays(std::vector<KVDiscoveryBannerItem> banners) {
  dataArrays_ = std::move(banners);
  const auto count = static_cast<int64_t>(dataArrays_.size());
  // The position may come from a longer list: 4 with 3 banners becomes 1. An empty list leaves it
  // alone, as wrapping needs a count above 0.
  if (count > 0) sharedPosition() = wrapped(sharedPosition(), count);
  if (pageController_) {
    pageController_->setNumberOfPages(count);
    pageController_->setCurrentPage(sharedPosition());
  }
  auto scroll = adScrollView.lock();
  if (count == 0) {
    for (const auto& page : {leftImageView_, centerImageView_, rightImageView_}) {
      if (!page) continue;
      // A banner still loading must not cover the default picture.
      platform::web::cancelImageLoad(*page);
      page->setImage(look::image(kDefaultImage));
    }
  }
  // A single banner has nothing to page to: the dots are hidden, scrolling is off, and timerStart
  // refuses as well.
  if (pageController_) pageController_->setHidden(count < 2);
  if (scroll) {
    scroll->setScrollEnabled(count >= 2);
    scroll->setContentSize({3 * bounds().size.width, bounds().size.height});
  }
  if (count > 0) setImageViewDisplayImages();
}

bool KVDiscoveryAdvertisementView::shouldLoadImageWithUrl(const std::optional<std::string>& url) {
  return look::shouldLoadImageWithUrl(url);
}

void KVDiscoveryAdvertisementView::setImageViewDisplayImages() {
  const auto count = static_cast<int64_t>(dataArrays_.size());
  if (count == 0) return;
  const int64_t i = sharedPosition();
  // Adding the count keeps the left index from going below zero at the first banner. With 3
  // banners and position 0, the pages get banners 2, 0 and 1. With one banner all three get banner
  // 0.
  const std::pair<const std::shared_ptr<platform::ui::ImageView>*, int64_t> pages[] = {
      {&leftImageView_, wrapped(count + i - 1, count)},
      {&centerImageView_, wrapped(i, count)},
      {&rightImageView_, wrapped(i + 1, count)}};
  for (const auto& [page, index] : pages) {
    const auto& url = dataArrays_[static_cast<size_t>(index)].bannerBGImageUrl;
    if (*page && shouldLoadImageWithUrl(url)) platform::web::setImageWithURL(*page, *url, nullptr);
  }
  // The centre page has now been given the banner just scrolled to, so the jump back is made
  // without animation to go unnoticed. It also frees a page on either side for the next scroll.
  if (auto scroll = adScrollView.lock()) scroll->setContentOffset({bounds().size.width, 0}, false);
  if (pageController_) pageController_->setCurrentPage(i);
}

// Turns the place where scrolling came to rest into a new position. Offset 0 means one banner back
// and twice the width one forward: with 4 banners, going forward from 3 gives 0 and going back
// from 0 gives 3. At other offsets, such as a drag that fell back to the centre, nothing changes.
void KVDiscoveryAdvertisementView::displayScrollviewContentCurrentView() {
  auto scroll = adScrollView.lock();
  const auto count = static_cast<int64_t>(dataArrays_.size());
  if (!scroll || count == 0) return;
  const double x = scroll->contentOffset().x;
  const double w = bounds().size.width;
  if (x == 0) {
    sharedPosition() = wrapped(count + sharedPosition() - 1, count);
  } else if (x == 2 * w) {
    sharedPosition() = wrapped(sharedPosition() + 1, count);
  } else {
    return;
  }
  setImageViewDisplayImages();
}

void KVDiscoveryAdvertisementView::timerStart() {
  // A timer already held means one is running, so repeated calls do not stack timers and speed up
  // the paging.
  if (dataArrays_.size() < 2 || timer_) return;
  std::weak_ptr<KVDiscoveryAdvertisementView> weak = selfAs<KVDiscoveryAdvertisementView>();
  timer_ = platform::ui::Timer::scheduled(kTimerInterval, true, weak, [weak](platform::ui::Timer&) {
    if (auto carousel = weak.lock()) carousel->timerRun();
  });
}

void KVDiscoveryAdvertisementView::timerInvalidate() {
  if (!timer_) return;
  timer_->invalidate();
  // Clearing the pointer is needed besides stopping the timer, since timerStart would otherwise
  // take it as still running and return.
  timer_.reset();
}

// Scrolls to the right-hand page as a swipe would and leaves the change of position to the
// completion. That ignores its flag and goes by the offset found then. It holds the carousel
// weakly, as the view may go away during the animation.
void KVDiscoveryAdvertisementView::timerRun() {
  auto scroll = adScrollView.lock();
  if (!scroll) return;
  const double w = bounds().size.width;
  std::weak_ptr<KVDiscoveryAdvertisementView> weak = selfAs<KVDiscoveryAdvertisementView>();
  platform::ui::View::animate(
      kScrollDuration,
      [&scroll, w] {
        scroll->setContentOffset({2 * w, 0});
      },
      [weak](bool) {
        if (auto carousel = weak.lock()) carousel->displayScrollviewContentCurrentView();
      });
}

void KVDiscoveryAdvertisementView::longPressGestureRecognized(platform::ui::GestureRecognizer& recognizer) {
  switch (recognizer.state()) {
    case State::began:
    case State::changed:
      // The changed state can come many times during one press; stopping a timer that is already
      // stopped does nothing.
      timerInvalidate();
      setShowAlphaView(true);
      break;
    case State::ended:
    case State::cancelled:
      timerStart();
      setShowAlphaView(false);
      break;
    default:
      break;
  }
}

void KVDiscoveryAdvertisementView::tapGestureRecognized(platform::ui::GestureRecognizer&) {
  if (dataArrays_.empty()) return;
  setShowAlphaView(true);
  // Another carousel may have moved the shared position past this list's end, so it is wrapped
  // again before it is used as an index.
  const KVDiscoveryBannerItem& banner =
      dataArrays_[static_cast<size_t>(wrapped(sharedPosition(), static_cast<int64_t>(dataArrays_.size())))];
  ZRStat::logCountEventIDAttributes(kEventId,
                                    {{"id", base::stringWithFormat("%ld", static_cast<long>(banner.bannerId))}});
  // The page is created on the first tap and reused by later ones, so its address and title are
  // set again before each push.
  if (!webPage_) webPage_ = std::make_shared<KVDiscoveryWebViewController>();
  const std::string address = banner.bannerJumpUrl.value_or("");
  webPage_->setUrlString(address);
  // A banner without an address still counts as tapped in the statistics but opens no page.
  if (!address.empty()) {
    webPage_->setTitleText(banner.bannerName.value_or(""));
    webPage_->hidesBottomBarWhenPushed = true;
    if (auto navigation = navViewController.lock()) navigation->pushViewController(webPage_, true);
  }
  // Paging stays stopped and the highlight stays on after this method returns. Resuming takes
  // timerStart and setShowAlphaView(false).
  timerInvalidate();
}

// Stops the timer so that an automatic step does not pull the pages away from the finger.
void KVDiscoveryAdvertisementView::scrollViewWillBeginDragging(platform::ui::ScrollView&) { timerInvalidate(); }

// The timer starts again as the finger lifts, while the pages may still be gliding. The position
// follows only in scrollViewDidEndDecelerating, once the offset has settled.
void KVDiscoveryAdvertisementView::scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView&, bool) {
  timerStart();
}

void KVDiscoveryAdvertisementView::scrollViewDidEndDecelerating(platform::ui::ScrollView&) {
  displayScrollviewContentCurrentView();
}
