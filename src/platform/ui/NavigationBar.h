#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform::ui {

class NavigationItem;

// The bar at the top of a navigation controller: it shows the top item's
// title (or title view), a back button titled after the item below unless
// the top item hides it or has left items, and the top item's bar button items (left after the
// back button, right from the right edge; a fixed space shifts the items
// after it by its width). It covers the status bar's
// kStatusBarHeight points and lays its contents in the kHeight points below.
//
// Colours: the bar tint fills the bar (none: the platform's light grey); the
// tint colours the back button and the item buttons; the title takes the
// appearance title colour that was set when the bar was made (none: black).
class NavigationBar : public View {
 public:
  UI_VIEW_CLASS(NavigationBar, View)
  static constexpr double kHeight = 44;
  static constexpr double kStatusBarHeight = 20;
  static constexpr double kButtonWidth = 60;

  explicit NavigationBar(const Rect& frame = {});
  static std::shared_ptr<NavigationBar> create(const Rect& frame = {}) {
    return std::make_shared<NavigationBar>(frame);
  }

  // Rebuilds the contents for `item`; `backTitle` none shows no back button.
  void showItem(const NavigationItem& item, std::optional<std::string> backTitle, std::function<void()> onBack);

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::optional<Color>& barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color);
  const Color& tintColor() const { return tintColor_; }
  void setTintColor(const Color& color);
  // The title colour of every bar made from now on, process-wide (the
  // appearance proxy's title text colour); forgotten between tests.
  static void setAppearanceTitleTextColor(std::optional<Color> color);
  static std::optional<Color> appearanceTitleTextColor();
  // Null when none is shown.
  const std::shared_ptr<Button>& backButton() const { return backButton_; }
  // The views standing for the left and right items, in item order (fixed
  // spaces have none).
  const std::vector<std::shared_ptr<View>>& leftViews() const { return left_; }
  const std::vector<std::shared_ptr<View>>& rightViews() const { return right_; }

 protected:
  void layoutSubviews() override;

 private:
  void clear();
  void applyTint();

  std::optional<Color> barTintColor_;
  Color tintColor_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<Button> backButton_;
  std::vector<std::shared_ptr<View>> left_, right_;
  // The fixed space before each view of left_ and right_, in points.
  std::vector<double> leftGaps_, rightGaps_;
};

}  // namespace platform::ui
