#pragma once

#include <memory>
#include <string>

namespace platform::ui {
class Button;
class ImageView;
class LayoutConstraint;
class View;
}  // namespace platform::ui

namespace screens::profile::detail {

// What the sign-in and welcome screens share: the splash picture of the
// phone's screen class (none on other screens), the greeting icon's
// interface-file constraints and the 5.5-inch icon, and the panels' bottom
// margin per screen class.
struct SplashLayout {
  // The interface file's greeting icon.
  static constexpr double kIconTop = 60, kIconWidth = 110, kIconHeight = 48;
  // The 5.5-inch phone's.
  static constexpr double kLargeIconTop = 66, kLargeIconWidth = 121, kLargeIconHeight = 53;
  static constexpr double kButtonHeight = 44;
  static constexpr double kSideMargin = 32;

  // "<bundle>/splash_image_…" of the screen class, "" on other screens.
  static std::string splashImagePath();
  // 24, 40, 50 or 48 by screen class; none on other screens.
  static bool finalBottom(double& bottom);
  // The interface file's constraint constants are kept in constraint objects
  // that no view holds: the screens place their views from them in their
  // layout pass, reading each as the interface file states it (for the
  // right and bottom edges the superview's edge is the first item, so that
  // a larger constant moves the view in).
  static std::shared_ptr<platform::ui::LayoutConstraint> constant(const std::shared_ptr<platform::ui::View>& view,
                                                                  double value);
  // The background image view, full screen, behind everything.
  static std::shared_ptr<platform::ui::ImageView> background(const std::shared_ptr<platform::ui::View>& root);
  // The tinted one-colour button of these screens.
  static std::shared_ptr<platform::ui::Button> button(const std::string& identifier);
};

}  // namespace screens::profile::detail
