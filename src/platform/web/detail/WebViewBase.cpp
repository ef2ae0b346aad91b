/*
 * Joins the engine to the page on screen: a changed document is taken from the core, laid out at
 * the view's size, and its size becomes the scroll content. Each layout and each change of offset
 * ends in followOffset, which moves the page view over the part in view. setUp builds the subviews
 * and must run before the first layout pass, which uses them unchecked.
 */
#include "platform/web/detail/WebViewBase.h"

#include <algorithm>

#include "platform/ui/ScrollView.h"
#include "platform/web/WebDocument.h"
#include "platform/web/detail/WebPageView.h"

namespace platform::web::detail {

WebViewBase::WebViewBase(const ui::Rect& frame, bool newWindowsLoadInPlace)
    : View(frame), core_(std::make_shared<WebEngineCore>(newWindowsLoadInPlace)) {
  core_->setHost(this);
}

WebViewBase::~WebViewBase() {
  // The host is cleared before the load is stopped: engine() hands out shared pointers, so the
  // core may outlive this view and must not keep a pointer to it.
  core_->setHost(nullptr);
  core_->stopLoading();
}

// Cannot be part of the constructor, because weak_from_this gives an empty pointer until a shared
// pointer owns the view, and the offset observer would then never reach it.
void WebViewBase::setUp() {
  setBackgroundColor(ui::Color::white());
  // What lies outside the page (the old engine's edge shadows) shows only
  // when the page is pulled past its ends.
  setClipsToBounds(true);
  scrollView_ = ui::ScrollView::create(bounds());
  scrollView_->setClipsToBounds(true);
  page_ = WebPageView::create();
  std::weak_ptr<WebEngineCore> engine = core_;
  page_->onLink = [engine](const WebDocument::Link& link) {
    if (auto core = engine.lock()) {
      core->navigate(link.url, NavigationKind::link, link.newWindow ? FrameTarget::newWindow : FrameTarget::mainFrame);
    }
  };
  scrollView_->addSubview(page_);
  std::weak_ptr<View> weak = weak_from_this();
  scrollView_->addContentOffsetObserver([weak](ui::ScrollView&) {
    if (auto self = std::static_pointer_cast<WebViewBase>(weak.lock())) self->followOffset();
  });
  addSubview(scrollView_);
  setNeedsLayout();
}

void WebViewBase::layoutSubviews() {
  View::layoutSubviews();
  scrollView_->setFrame(bounds());
  layOutPage();
}

void WebViewBase::layOutPage() {
  const ui::Rect area = bounds();
  const std::shared_ptr<WebDocument>& document = page_->document();
  if (document && area.size.width > 0) {
    const ui::Size size = document->layout(area.size);
    // A short page's canvas still fills the view.
    scrollView_->setContentSize({size.width, std::max(size.height, area.size.height)});
  } else {
    scrollView_->setContentSize(area.size);
  }
  followOffset();
}

// With content 1000 high and 600 visible, an offset of 700 gives the page from 700 to 1000, a
// height of 300; an offset of -50 gives 0 to 550. The lower bounds of right and bottom keep the
// size from going negative.
void WebViewBase::followOffset() {
  const ui::Size content = scrollView_->contentSize();
  const ui::Point offset = scrollView_->contentOffset();
  const ui::Size visible = scrollView_->bounds().size;
  // The part of the page in view; pulled past an end, only what is there.
  const double left = std::clamp(offset.x, 0.0, std::max(0.0, content.width));
  const double top = std::clamp(offset.y, 0.0, std::max(0.0, content.height));
  const double right = std::clamp(offset.x + visible.width, left, std::max(left, content.width));
  const double bottom = std::clamp(offset.y + visible.height, top, std::max(top, content.height));
  page_->showArea(ui::Rect::make(left, top, right - left, bottom - top));
}

void WebViewBase::pageDidChange() {
  // Null until setUp has run.
  if (!page_) return;
  const std::shared_ptr<WebDocument>& document = core_->document();
  if (document == page_->document()) return;
  page_->setDocument(document);
  // A new page starts at its top.
  scrollView_->setContentOffset({0, 0});
  layOutPage();
  setNeedsLayout();
}

}  // namespace platform::web::detail
