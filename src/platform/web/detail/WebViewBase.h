#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "platform/web/detail/WebEngineCore.h"

namespace platform::ui {
class ScrollView;
}  // namespace platform::ui

namespace platform::web::detail {

class WebPageView;

// What both web views share: the engine, and the page they show inside a
// scroll view that fills them: the page's document laid out at the view's
// width (again when the width changes or an image arrives), its size the
// scroll view's content, drawn by a WebPageView that follows the offset; a
// tap on a link asks the engine to navigate there as the page would. Made
// through the views' create(), which runs setUp(). Main thread only.
class WebViewBase : public ui::View, public EngineHost {
 public:
  UI_VIEW_CLASS(WebViewBase, ui::View)
  WebViewBase(const ui::Rect& frame, bool newWindowsLoadInPlace);
  ~WebViewBase() override;

  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  // The engine, for WebScript.
  const std::shared_ptr<WebEngineCore>& engine() const { return core_; }

  void pageDidChange() override;
  ui::Size pageViewport() const override { return bounds().size; }

 protected:
  void setUp();
  void layoutSubviews() override;

 private:
  // Lays the document out for the view and sizes the content.
  void layOutPage();
  void followOffset();

  std::shared_ptr<WebEngineCore> core_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<WebPageView> page_;
};

}  // namespace platform::web::detail
