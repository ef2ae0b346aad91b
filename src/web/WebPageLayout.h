#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class LayoutConstraint;
class View;
}  // namespace platform::ui

namespace web {

// The interface file of a page with its own title bar: the bar along the top
// (64 points: the status-bar strip, then a 44-point row with the back button,
// the centred title and the share button), the old engine's web view from
// the bar's bottom down, the 2-point progress bar at the web view's top and
// the failure view over the web view. The bar's controls sit in a row view
// that clips, inside the bar. The bar's height, the row's height and the web
// view's top are constraints (identifiers kBarHeightConstraint,
// kRowHeightConstraint, kWebTopConstraint) that the pages change; the parts
// carry `prefix` + ".bar", ".row", ".title", ".back", ".share", ".progress",
// ".page", ".fail", ".fail.tip" and ".fail.reload". `bar` is the bar's view
// (the kit's bar when null). Main thread.
struct WebPageLayout {
  static constexpr const char* kBarHeightConstraint = "bar.height";
  static constexpr const char* kRowHeightConstraint = "row.height";
  static constexpr const char* kWebTopConstraint = "page.top";
  static constexpr double kBarHeight = 64;

  static std::shared_ptr<platform::ui::View> build(const std::string& prefix,
                                                   std::shared_ptr<platform::ui::View> bar = nullptr);
  // The constraint with that identifier held by `root` or by a view under
  // it; null when there is none.
  static std::shared_ptr<platform::ui::LayoutConstraint> constraint(const platform::ui::View& root,
                                                                    const std::string& identifier);
};

}  // namespace web
