/*
 * Builds title bars and keeps their parts in place when the width changes. titleBar creates the
 * bar, has addBackAndTitle fill it from a Look, and records the title, the right button and their
 * measures in the bar, which layoutTitleBar reads later to place them again. addBackAndTitle can
 * also fill a plain view, but then nothing is recorded. Drawing adds a shadow and a translucent
 * gradient unless the bar is flat.
 */
#include "ui/navigation/KVNavigationBarView.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::LayoutConstraint;
using platform::ui::Rect;
using Attribute = LayoutConstraint::Attribute;

KVNavigationBarView::KVNavigationBarView(const Rect& frame) : View(frame) {}

std::shared_ptr<KVNavigationBarView> KVNavigationBarView::create(const Rect& frame) {
  auto view = std::make_shared<KVNavigationBarView>(frame);
  // setUp is kept out of the constructor because it needs a shared pointer to the view, which
  // exists only after make_shared returns.
  view->setUp();
  return view;
}

void KVNavigationBarView::setUp() {
  setClipsToBounds(false);
  auto line = platform::ui::View::create();
  // The tag is how setIsRemoveBottomLine finds the line again; no member refers to it.
  line->setTag(kBottomLineTag);
  line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  addSubview(line);
  const auto self = selfAs<KVNavigationBarView>();
  platform::ui::constraints::pinSides(self, line);
  platform::ui::constraints::pin(self, line, Attribute::bottom);
  platform::ui::constraints::fix(*this, line, Attribute::height, platform::ui::constraints::hairline());
}

std::shared_ptr<platform::ui::Button> KVNavigationBarView::backButton() {
  auto button = platform::ui::Button::create(Rect::make(0, kStatusBarHeight, kBackButtonWidth, kBarHeight));
  auto chevron = platform::ui::ShapeLayer::create();
  platform::graphics::Path path;
  // Three points in the button's own coordinates form a left-pointing chevron, 9 points wide and
  // 18 high, with its tip at (16, 22).
  path.moveTo({25, 13});
  path.lineTo({16, 22});
  path.lineTo({25, 31});
  chevron->setPath(path);
  // Without a fill only the two strokes show, not a solid triangle.
  chevron->setFillColor(std::nullopt);
  chevron->setStrokeColor(KVAppColor::kvAppTintColor());
  chevron->setLineWidth(2.5);
  chevron->setLineCap(platform::graphics::LineCap::round);
  chevron->setLineJoin(platform::graphics::LineJoin::round);
  chevron->setFrame(Rect::make(0, 0, kBackButtonWidth, kBarHeight));
  button->layer()->addSublayer(chevron);
  return button;
}

std::shared_ptr<platform::ui::Label> KVNavigationBarView::titleLabel(double barWidth) {
  // The same margin is left on both sides, so the title stays centred in the bar even though the
  // back button takes up only the left. The bar must be wider than twice this margin.
  const double side = kBackButtonWidth + 8;
  auto title = platform::ui::Label::create(Rect::make(side, kStatusBarHeight, barWidth - 2 * side, kBarHeight));
  title->setFont(KVAppFonts::boldSystemFontOfSize(17));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  return title;
}

namespace {

// A side button of a title bar at `x`; a text one takes the look's colours
// and font, leaving the button's own where the look has none.
std::shared_ptr<platform::ui::Button> sideButton(const KVNavigationBarView::SideButton& look, double x) {
  using platform::ui::ControlState;
  auto button = platform::ui::Button::create(
      Rect::make(x, KVNavigationBarView::kStatusBarHeight, look.width, KVNavigationBarView::kBarHeight));
  if (!look.image.empty()) {
    button->setImage(platform::graphics::ImageCatalog::shared().named(look.image, platform::ui::Screen::main().scale()),
                     ControlState::normal);
  }
  if (!look.title.empty()) button->setTitle(look.title, ControlState::normal);
  if (look.color) button->setTitleColor(*look.color, ControlState::normal);
  if (look.disabledColor) button->setTitleColor(*look.disabledColor, ControlState::disabled);
  if (look.font) button->titleLabel()->setFont(*look.font);
  if (look.insets != platform::ui::EdgeInsets{}) button->setContentEdgeInsets(look.insets);
  return button;
}

}  // namespace

KVNavigationBarView::TitleBar KVNavigationBarView::addBackAndTitle(platform::ui::View& into, double width,
                                                                   const std::string& title, const Ids& ids,
                                                                   const Look& look) {
  TitleBar parts;
  if (look.backButton) {
    const SideButton& back = look.back;
    // The drawn chevron is used only when the look gives neither image nor title for the back
    // button; in that case only its edge and width are read, and its colours, font and insets are
    // ignored.
    if (back.image.empty() && back.title.empty()) {
      parts.back = backButton();
      if (back.edge != 0 || back.width != kBackButtonWidth) {
        parts.back->setFrame(Rect::make(back.edge, kStatusBarHeight, back.width, kBarHeight));
      }
    } else {
      parts.back = sideButton(back, back.edge);
    }
    if (!ids.back.empty()) parts.back->setAccessibilityIdentifier(ids.back);
    into.addSubview(parts.back);
  }
  parts.title = titleLabel(width);
  // titleLabel has already applied the default margin, so the frame is recomputed only for a
  // different one.
  if (look.titleSide != kBackButtonWidth + 8) {
    parts.title->setFrame(Rect::make(look.titleSide, kStatusBarHeight, width - 2 * look.titleSide, kBarHeight));
  }
  if (look.titleColor) parts.title->setTextColor(*look.titleColor);
  if (look.titleFont) parts.title->setFont(*look.titleFont);
  if (!title.empty()) parts.title->setText(title);
  if (!ids.title.empty()) parts.title->setAccessibilityIdentifier(ids.title);
  into.addSubview(parts.title);
  if (look.right) {
    // The edge is the gap to the right of the button: with width 320, edge 10 and button width 50,
    // x is 260.
    parts.right = sideButton(*look.right, width - look.right->edge - look.right->width);
    if (!ids.right.empty()) parts.right->setAccessibilityIdentifier(ids.right);
    into.addSubview(parts.right);
  }
  // The back and right parts stay null when the look has no such button, and bar is left for
  // titleBar to fill.
  return parts;
}

KVNavigationBarView::TitleBar KVNavigationBarView::titleBar(double width, const std::string& title, const Ids& ids,
                                                            const Look& look) {
  auto bar = create(Rect::make(0, 0, width, kStatusBarHeight + kBarHeight));
  if (!ids.bar.empty()) bar->setAccessibilityIdentifier(ids.bar);
  bar->flat_ = look.flat;
  if (look.background) bar->setBackgroundColor(*look.background);
  // The sense flips here: the look says whether to keep the line, the setter whether to remove it.
  bar->setIsRemoveBottomLine(!look.bottomLine);
  auto parts = addBackAndTitle(*bar, width, title, ids, look);
  // Kept for layoutTitleBar, which receives only the bar and a width and has no access to the
  // look.
  bar->titleSide_ = look.titleSide;
  bar->title_ = parts.title;
  if (look.right) {
    bar->right_ = parts.right;
    bar->rightEdge_ = look.right->edge;
    bar->rightWidth_ = look.right->width;
  }
  parts.bar = std::move(bar);
  return parts;
}

KVNavigationBarView::TitleBar KVNavigationBarView::titleBar(double width, const std::string& title, const Ids& ids) {
  return titleBar(width, title, ids, Look{});
}

KVNavigationBarView::TitleBar KVNavigationBarView::addBackAndTitle(platform::ui::View& into, double width,
                                                                   const std::string& title, const Ids& ids) {
  return addBackAndTitle(into, width, title, ids, Look{});
}

void KVNavigationBarView::layoutTitleBar(platform::ui::View& bar, double width) {
  bar.setFrame(Rect::make(0, 0, width, kStatusBarHeight + kBarHeight));
  auto* own = dynamic_cast<KVNavigationBarView*>(&bar);
  // Any other kind of view gets the new frame and nothing more.
  if (!own) return;
  // The back button needs no such step, as its position is measured from the left edge. A bar made
  // by create alone has no recorded title or right button, so both blocks are skipped.
  if (auto title = own->title_.lock()) {
    title->setFrame(Rect::make(own->titleSide_, kStatusBarHeight, width - 2 * own->titleSide_, kBarHeight));
  }
  if (auto right = own->right_.lock()) {
    right->setFrame(
        Rect::make(width - own->rightEdge_ - own->rightWidth_, kStatusBarHeight, own->rightWidth_, kBarHeight));
  }
}

void KVNavigationBarView::setIsRemoveBottomLine(bool remove) {
  // Removal is one-way: passing false does not bring back a line already taken out.
  if (!remove) return;
  // A tag search can match the view it starts from, so the bar is compared with the result to keep
  // it from removing itself.
  if (auto line = viewWithTag(kBottomLineTag); line && line.get() != this) line->removeFromSuperview();
}

void KVNavigationBarView::drawRect(platform::graphics::GraphicsContext& /*context*/, const Rect& /*rect*/) {
  if (flat_) return;
  auto& own = *layer();
  own.setShadowColor(Color::lightGray());
  own.setShadowOffset({0, 1});
  own.setShadowRadius(1);
  own.setShadowOpacity(0.2);
  // The shadow falls outside the bounds and would be cut off if the view clipped.
  setClipsToBounds(false);
  // One gradient for the life of the view: a draw only re-frames it, so
  // redraws do not stack layers.
  if (!gradient_) {
    gradient_ = platform::ui::GradientLayer::create();
    gradient_->colors = {Color::white().withAlpha(0.94), Color::white().withAlpha(0.98)};
    gradient_->locations = {0, 1};
    gradient_->startPoint = {0, 0};
    gradient_->endPoint = {0, 1};
    // Index 0 places the gradient behind the layers of the title, buttons and line, which would
    // otherwise be veiled by nearly opaque white.
    own.insertSublayerAtIndex(gradient_, 0);
  }
  // The view's own space: the gradient covers the view wherever it stands.
  gradient_->setFrame(bounds());
}
