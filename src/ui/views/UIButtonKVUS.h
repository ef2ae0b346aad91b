#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"

// A one-colour image: 1 by 1 point at scale 1.
class UIImageKVUS {
 public:
  static std::shared_ptr<const platform::graphics::Image> kvusImageWithColor(const platform::graphics::Color& color);
};

// Button helpers of the e-mail account screens. Main thread.
class UIButtonKVUS {
 public:
  using Button = platform::ui::Button;
  using EdgeInsets = platform::ui::EdgeInsets;

  // The state's background image becomes a one-colour image of the colour.
  static void kvusSetBackgroundColorForState(Button& button, const platform::graphics::Color& color,
                                             platform::ui::ControlState state);
  // The insets attached to the button (zero when none are).
  static void setKvusHitTestEdgeInsets(Button& button, const EdgeInsets& insets);
  static EdgeInsets kvusHitTestEdgeInsets(const Button& button);
  // The inset touch test: with zero insets, or a disabled or hidden button,
  // the platform's own test; otherwise the point must lie in the bounds
  // shrunk by the insets (negative insets grow the area). The 44-point rule
  // is the test in force for buttons; this one is offered beside it.
  static bool pointInsideWithHitTestEdgeInsets(const Button& button, const platform::ui::Point& point);
};
