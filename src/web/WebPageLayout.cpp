/*
 * Builds the view tree for web pages with their own title bar, and finds its adjustable
 * constraints again by identifier. The views are first placed by frame from the main screen's
 * bounds, then bar, row and web view are tied together by constraints. The progress bar and the
 * failure view are added last, so they lie over the web view. Only the root is returned: its parts
 * are reached through the prefixed identifiers, its three changeable constraints through the
 * recursive search.
 */
#include "web/WebPageLayout.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Screen.h"
#include "platform/web/ClassicWebView.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"
#include "web/WebPageParts.h"

namespace web {

using platform::ui::Rect;
using Attribute = platform::ui::LayoutConstraint::Attribute;

namespace {

constexpr double kShareWidth = 56;
constexpr const char* kShareIcon = "discovery_share_icon";

}  // namespace

std::shared_ptr<platform::ui::View> WebPageLayout::build(const std::string& prefix,
                                                         std::shared_ptr<platform::ui::View> bar) {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  if (!bar) bar = KVNavigationBarView::create();
  bar->setFrame(Rect::make(0, 0, width, kBarHeight));
  bar->setAccessibilityIdentifier(prefix + ".bar");

  auto page = platform::web::ClassicWebView::create(Rect::make(0, kBarHeight, width, screen.size.height - kBarHeight));
  page->setAccessibilityIdentifier(prefix + ".page");
  root->addSubview(bar);
  root->addSubview(page);

  auto row = platform::ui::View::create(Rect::make(0, 0, width, kBarHeight));
  // Needed once a page lowers kRowHeightConstraint: controls that reach below the row are cut off
  // instead of being drawn over the web view.
  row->setClipsToBounds(true);
  row->setAccessibilityIdentifier(prefix + ".row");
  bar->addSubview(row);
  KVNavigationBarView::addBackAndTitle(*row, width, {}, {.back = prefix + ".back", .title = prefix + ".title"});
  auto share = platform::ui::Button::create(Rect::make(width - kShareWidth, KVNavigationBarView::kStatusBarHeight,
                                                       kShareWidth, KVNavigationBarView::kBarHeight));
  share->setImage(platform::graphics::ImageCatalog::shared().named(kShareIcon, platform::ui::Screen::main().scale()),
                  platform::ui::ControlState::normal);
  share->setAccessibilityIdentifier(prefix + ".share");
  row->addSubview(share);

  namespace c = platform::ui::constraints;
  c::pinSides(root, bar);
  c::pin(root, bar, Attribute::top);
  c::fix(*root, bar, Attribute::height, kBarHeight, kBarHeightConstraint);
  c::pinSides(bar, row);
  c::pin(bar, row, Attribute::top);
  c::fix(*bar, row, Attribute::height, kBarHeight, kRowHeightConstraint);
  c::pinSides(root, page);
  // The top follows the bar's bottom, not a fixed 64, so a change of the bar's height moves the
  // web view too: with a bar height of 20 the page starts at 20.
  c::relate(*root, page, Attribute::top, bar, Attribute::bottom, 0, 1, kWebTopConstraint);
  c::pin(root, page, Attribute::bottom);

  // Both are placed by frame, and no constraint here ties them to the bar, so a change to
  // kBarHeightConstraint does not reach them through the constraints above.
  root->addSubview(buildProgressBar(kBarHeight, width, prefix + ".progress"));
  root->addSubview(buildFailView(Rect::make(0, kBarHeight, width, screen.size.height - kBarHeight), prefix + ".fail",
                                 prefix + ".fail.tip", prefix + ".fail.reload"));
  return root;
}

// Searches depth first, a view's own constraints before its subviews', and returns the first
// match. If a nested tree repeats an identifier, the outer view's constraint wins.
std::shared_ptr<platform::ui::LayoutConstraint> WebPageLayout::constraint(const platform::ui::View& root,
                                                                          const std::string& identifier) {
  for (const auto& constraint : root.constraints()) {
    if (constraint->identifier == identifier) return constraint;
  }
  for (const auto& child : root.subviews()) {
    if (auto found = constraint(*child, identifier)) return found;
  }
  return nullptr;
}

}  // namespace web
