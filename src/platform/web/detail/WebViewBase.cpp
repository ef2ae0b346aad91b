#include "platform/web/detail/WebViewBase.h"

#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace platform::web::detail {

namespace {

constexpr double kAddressMargin = 12;
constexpr double kAddressHeight = 48;

// What the page shows of itself: its address, or how much HTML text it holds
// when it has no address of its own.
std::string addressText(const WebPage& page) {
  if (page.url == "about:blank") {
    return page.html && !page.html->empty() ? "HTML text, " + std::to_string(page.html->size()) + " bytes" : "";
  }
  return page.url;
}

}  // namespace

WebViewBase::WebViewBase(const ui::Rect& frame, bool newWindowsLoadInPlace)
    : View(frame), core_(std::make_shared<WebEngineCore>(newWindowsLoadInPlace)) {
  core_->setHost(this);
}

WebViewBase::~WebViewBase() {
  core_->setHost(nullptr);
  core_->stopLoading();
}

void WebViewBase::setUp() {
  setBackgroundColor(ui::Color::white());
  // What lies outside the page (the old engine's edge shadows) shows only
  // when the page is pulled past its ends.
  setClipsToBounds(true);
  scrollView_ = ui::ScrollView::create(bounds());
  scrollView_->setClipsToBounds(true);
  page_ = ui::View::create(bounds());
  page_->setBackgroundColor(ui::Color::fromWhite(0.97));
  address_ = ui::Label::create();
  address_->setFont(ui::Font::systemFontOfSize(13));
  address_->setTextColor(ui::Color::fromWhite(0.45));
  address_->setTextAlignment(ui::TextAlignment::center);
  page_->addSubview(address_);
  scrollView_->addSubview(page_);
  addSubview(scrollView_);
  setNeedsLayout();
}

void WebViewBase::layoutSubviews() {
  View::layoutSubviews();
  const ui::Rect area = bounds();
  scrollView_->setFrame(area);
  page_->setFrame(ui::Rect::make(0, 0, area.size.width, area.size.height));
  scrollView_->setContentSize(area.size);
  address_->setFrame(
      ui::Rect::make(kAddressMargin, kAddressMargin, std::max(0.0, area.size.width - 2 * kAddressMargin), kAddressHeight));
}

void WebViewBase::pageDidChange() {
  if (address_) address_->setText(addressText(core_->page()));
}

}  // namespace platform::web::detail
