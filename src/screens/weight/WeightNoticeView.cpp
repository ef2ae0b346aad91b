/*
 * Carries what the notices have in common: loadLayout puts a registered layout inside a dimmed
 * view, showOnKeyWindow hangs that view on the key window, and layoutSubviews centres the panel. A
 * derived class decides the panel's height and places its parts through panelHeightForWidth and
 * layoutPanel. The free functions build the pieces of such layouts; noticeLayout names the panel
 * "showView", the outlet loadLayout asks for.
 */
#include "screens/weight/WeightNoticeView.h"

#include <algorithm>

#include "foundation/KVLogger.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/style/KVAppFonts.h"

namespace screens::weight {

using platform::ui::Rect;

void WeightNoticeView::showOnKeyWindow() {
  auto window = platform::ui::Window::keyWindow();
  if (!window) return;
  // A repeated call only raises the notice above its siblings. Both branches use shared_from_this,
  // so a shared_ptr must already own the notice.
  if (superview() == window) {
    window->bringSubviewToFront(shared_from_this());
  } else {
    window->addSubview(shared_from_this());
  }
}

bool WeightNoticeView::isShown() const {
  auto window = platform::ui::Window::keyWindow();
  return window && superview() == window;
}

bool WeightNoticeView::loadLayout(const std::string& nibName) {
  setBackgroundColor(platform::ui::Color::black().withAlpha(0.5));
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return false;
  }
  contentView = loaded.value();
  addSubview(contentView);
  // A layout without this outlet still counts as loaded; layoutSubviews then only stretches
  // contentView and never reaches layoutPanel.
  showView = platform::ui::outlet<platform::ui::View>(contentView, "showView");
  if (showView) {
    showView->layer()->setCornerRadius(kPanelRadius);
    showView->setClipsToBounds(true);
  }
  return true;
}

void WeightNoticeView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  if (contentView) contentView->setFrame(b);
  if (!showView) return;
  // Bounds of 390 by 800 give a panel 390 - 76 = 314 wide, and a height of 200 puts its top at
  // 300. Below 76 points the width stays at zero instead of going negative.
  const double width = std::max(0.0, b.size.width - 2 * kPanelInset);
  const double height = panelHeightForWidth(width);
  showView->setFrame(Rect::make(kPanelInset, (b.size.height - height) / 2, width, height));
  layoutPanel(width);
}

std::shared_ptr<platform::ui::Label> noticeLabel(const char* identifier, double fontSize, bool bold) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(identifier);
  label->setFont(bold ? KVAppFonts::boldSystemFontOfSize(fontSize) : KVAppFonts::systemFontOfSize(fontSize));
  label->setTextAlignment(platform::ui::TextAlignment::center);
  return label;
}

std::shared_ptr<platform::ui::Button> noticeButton(const char* identifier, const std::string& title) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(identifier);
  button->setTitle(title, platform::ui::ControlState::normal);
  button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  return button;
}

std::shared_ptr<platform::ui::View> noticeLine(const char* identifier) {
  auto line = platform::ui::View::create();
  line->setAccessibilityIdentifier(identifier);
  return line;
}

// Returns the root and hands the panel back through the reference, so that the caller can fill it.
std::shared_ptr<platform::ui::View> noticeLayout(std::shared_ptr<platform::ui::View>& panel) {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setAccessibilityIdentifier("contentView");
  panel = platform::ui::View::create();
  panel->setAccessibilityIdentifier("showView");
  panel->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(panel);
  return root;
}

}  // namespace screens::weight
