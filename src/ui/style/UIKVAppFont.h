#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// A font size (whole points) and a bold flag kept on labels and buttons; the
// button applies the font to its title label. Setting the size applies the
// system font of that size, bold when the flag is set; setting the flag
// re-applies it only when a non-zero size is attached. Main thread.
class UILabelKVAppFont {
 public:
  using Label = platform::ui::Label;
  static void setKvAppFont(Label& label, unsigned size);
  static void setIsBold(Label& label, bool bold);
  static unsigned kvAppFont(const Label& label);
  static bool isBold(const Label& label);
};

class UIButtonKVAppFont {
 public:
  using Button = platform::ui::Button;
  static void setKvAppFont(Button& button, unsigned size);
  static void setIsBold(Button& button, bool bold);
  static unsigned kvAppFont(const Button& button);
  static bool isBold(const Button& button);
};
