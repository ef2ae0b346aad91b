#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "platform/web/detail/WebEngineCore.h"

namespace platform::ui {
class Label;
class ScrollView;
}  // namespace platform::ui

namespace platform::web::detail {

// What both web views share: the engine, and the page they show inside a
// scroll view that fills them (a plain fill with the page's address). Made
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

 protected:
  void setUp();
  void layoutSubviews() override;

 private:
  std::shared_ptr<WebEngineCore> core_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::View> page_;
  std::shared_ptr<ui::Label> address_;
};

}  // namespace platform::web::detail
