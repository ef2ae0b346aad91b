/*
 * Fills button backgrounds with a colour and keeps touch insets on the button itself, as an
 * attached value. The setter stores them, and the touch test reads them back through the getter.
 */
#include "ui/views/UIButtonKVUS.h"

namespace {

// A type of its own names the attached value, so the setter and the getter must both use it.
struct HitTestInsets {
  platform::ui::EdgeInsets insets;
};

}  // namespace

std::shared_ptr<const platform::graphics::Image> UIImageKVUS::kvusImageWithColor(
    const platform::graphics::Color& color) {
  auto image = platform::graphics::Image::filled(color, {1, 1}, 1);
  // One pixel is always within the limits.
  return std::make_shared<const platform::graphics::Image>(std::move(image).value());
}

void UIButtonKVUS::kvusSetBackgroundColorForState(Button& button, const platform::graphics::Color& color,
                                                  platform::ui::ControlState state) {
  button.setBackgroundImage(UIImageKVUS::kvusImageWithColor(color), state);
}

void UIButtonKVUS::setKvusHitTestEdgeInsets(Button& button, const EdgeInsets& insets) {
  button.attached<HitTestInsets>().insets = insets;
}

UIButtonKVUS::EdgeInsets UIButtonKVUS::kvusHitTestEdgeInsets(const Button& button) {
  // Looks without attaching, so asking leaves a const button unchanged.
  const HitTestInsets* attached = button.attachedIfAny<HitTestInsets>();
  return attached ? attached->insets : EdgeInsets{};
}

bool UIButtonKVUS::pointInsideWithHitTestEdgeInsets(const Button& button, const platform::ui::Point& point) {
  const EdgeInsets insets = kvusHitTestEdgeInsets(button);
  // Insets set to zero count the same as none. Disabled and hidden buttons also go to the
  // platform's test, whatever their insets.
  if (insets == EdgeInsets{} || !button.isEnabled() || button.isHidden()) return button.basePointInside(point);
  // Insets of -10 on every side let a 30 by 30 button accept touches over 50 by 50.
  return button.bounds().inset(insets).contains(point);
}
