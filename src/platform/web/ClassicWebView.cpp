/*
 * Connects the shared web view base to the old engine's delegate and adds the two page-edge
 * shadows. create() makes the object first and sets it up second; each layout pass then places the
 * shadows around the content. Questions and load events arrive through the overridden hooks, which
 * take a strong reference to the view, lock the weak delegate and forward the call if a delegate
 * is there.
 */
#include "platform/web/ClassicWebView.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

namespace platform::web {

namespace {

std::shared_ptr<ui::ImageView> edgeShadow() {
  auto shadow = ui::ImageView::create();
  auto image = graphics::Image::filled(ui::Color::fromWhite(0, 0.12), {1, ClassicWebView::kShadowHeight});
  // If the fill fails, the view is returned without a picture, so setup still goes on.
  if (image.ok()) shadow->setImage(std::make_shared<graphics::Image>(std::move(image.value())));
  return shadow;
}

}  // namespace

std::shared_ptr<ClassicWebView> ClassicWebView::create(const ui::Rect& frame) {
  auto view = std::make_shared<ClassicWebView>(frame);
  view->setUpClassicView();
  return view;
}

void ClassicWebView::setUpClassicView() {
  setUp();
  topShadow_ = edgeShadow();
  bottomShadow_ = edgeShadow();
  scrollView()->addSubview(topShadow_);
  scrollView()->addSubview(bottomShadow_);
}

ClassicNavigationType ClassicWebView::navigationType(NavigationKind kind) {
  switch (kind) {
    case NavigationKind::link:
      return ClassicNavigationType::linkClicked;
    case NavigationKind::formSubmission:
      return ClassicNavigationType::formSubmitted;
    case NavigationKind::backForward:
      return ClassicNavigationType::backForward;
    case NavigationKind::reload:
      return ClassicNavigationType::reload;
    case NavigationKind::formResubmission:
      return ClassicNavigationType::formResubmitted;
    case NavigationKind::other:
      return ClassicNavigationType::other;
  }
  return ClassicNavigationType::other;
}

void ClassicWebView::layoutSubviews() {
  WebViewBase::layoutSubviews();
  const double width = bounds().size.width;
  if (topShadow_) topShadow_->setFrame(ui::Rect::make(0, -kShadowHeight, width, kShadowHeight));
  // Under the end of the page (or of the view, for a short page).
  const double end = std::max(bounds().size.height, scrollView()->contentSize().height);
  // A 600 high view puts it at 600 for a 400 high page and at 2000 for a 2000 high one.
  if (bottomShadow_) bottomShadow_->setFrame(ui::Rect::make(0, end, width, kShadowHeight));
}

void ClassicWebView::decidePolicy(const URLRequest& request, NavigationKind kind, FrameTarget target,
                                  std::function<void(bool allowed)> decide) {
  // The delegate may drop the last outside reference to the view; this one keeps it alive until
  // decide has run.
  auto keep = shared_from_this();
  std::optional<bool> answer;
  if (auto listener = delegate.lock()) {
    URLRequest asked = request;
    // Inside a.html, a frame asking for b.html carries a.html here; a page or new-window request
    // for b.html carries b.html.
    asked.mainDocumentURL = target == FrameTarget::frame ? engine()->page().url : request.url;
    answer = listener->webViewShouldStartLoadWithRequestNavigationType(*this, asked, navigationType(kind));
  }
  decide(answer.value_or(true));
}

void ClassicWebView::loadDidStart() {
  auto keep = shared_from_this();
  if (auto listener = delegate.lock()) listener->webViewDidStartLoad(*this);
}

void ClassicWebView::loadDidFinish() {
  auto keep = shared_from_this();
  if (auto listener = delegate.lock()) listener->webViewDidFinishLoad(*this);
}

// The old delegate has a single failure call, so the provisional flag is dropped.
void ClassicWebView::loadDidFail(const base::Error& error, bool /*provisional*/) {
  auto keep = shared_from_this();
  if (auto listener = delegate.lock()) listener->webViewDidFailLoadWithError(*this, error);
}

}  // namespace platform::web
