/*
 * Chooses splash values by the phone's screen class and makes the views and constants the splash
 * screens start from. splashImagePath and finalBottom test the same four classes, so a new class
 * has to be added to both. For an unknown screen the first gives an empty path and the second
 * false, and callers must be ready for either.
 */
#include "screens/profile/detail/SplashLayout.h"

#include "platform/Files.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ImageView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/views/UIButtonKVUS.h"

namespace screens::profile::detail {

std::string SplashLayout::splashImagePath() {
  const char* file = nullptr;
  if (KVDeviceHelper::deviceHas3Point5InchScreen()) {
    file = "/splash_image_3_5@2x.png";
  } else if (KVDeviceHelper::deviceHas4InchScreen()) {
    file = "/splash_image_4_0@2x.png";
  } else if (KVDeviceHelper::deviceHas4Point7InchScreen()) {
    file = "/splash_image_4_7@2x.png";
  } else if (KVDeviceHelper::deviceHas5Point5InchScreen()) {
    file = "/splash_image_5_5@3x.png";
  }
  // The file names begin with a slash because they are appended directly to the bundle directory.
  return file ? platform::Files::bundleResourceDirectory() + file : std::string();
}

bool SplashLayout::finalBottom(double& bottom) {
  // The assignment binds tighter than the comma, so this stores 24 in `bottom` and then returns
  // true. When no class matches, `bottom` keeps the value the caller gave it.
  if (KVDeviceHelper::deviceHas3Point5InchScreen()) return bottom = 24, true;
  if (KVDeviceHelper::deviceHas4InchScreen()) return bottom = 40, true;
  if (KVDeviceHelper::deviceHas4Point7InchScreen()) return bottom = 50, true;
  if (KVDeviceHelper::deviceHas5Point5InchScreen()) return bottom = 48, true;
  return false;
}

std::shared_ptr<platform::ui::ImageView> SplashLayout::background(const std::shared_ptr<platform::ui::View>& root) {
  auto image = platform::ui::ImageView::create(root->bounds());
  // Aspect fill covers the whole view without distortion and lets the picture overflow where
  // proportions differ.
  image->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  // The interface file's own picture, for screens of no known class.
  image->setImage(platform::graphics::ImageCatalog::shared().named("login_background", 2));
  // A subview is added above those already there, so the background must be added before the other
  // views to lie behind them.
  root->addSubview(image);
  return image;
}

std::shared_ptr<platform::ui::LayoutConstraint> SplashLayout::constant(const std::shared_ptr<platform::ui::View>& view,
                                                                       double value) {
  // Without an attribute the constraint names no edge to position; it serves as a holder for
  // `value`.
  return platform::ui::LayoutConstraint::fixed(view, platform::ui::LayoutConstraint::Attribute::notAnAttribute, value);
}

std::shared_ptr<platform::ui::Button> SplashLayout::button(const std::string& identifier) {
  auto button = platform::ui::Button::create();
  UIButtonKVUS::kvusSetBackgroundColorForState(*button, KVAppColor::kvAppTintColor(),
                                               platform::ui::ControlState::normal);
  button->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(16));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setAccessibilityIdentifier(identifier);
  return button;
}

}  // namespace screens::profile::detail
