#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"

// The points mall's navigation stack, presented modally over its opener:
// portrait only, never rotating; its bar takes the mall's colour. Loading
// its view makes the title text of every navigation bar made afterwards
// white (the appearance setting is process-wide). Main thread only.
class CreditNavigationController : public platform::ui::NavigationController {
 public:
  UI_CONTROLLER_CLASS(CreditNavigationController, platform::ui::NavigationController)
  // The colour the openers give the mall's bar.
  static constexpr const char* kMallBarColor = "#F8860F";

  // The bar's tint becomes `color` and its items white.
  void setNavColorStyle(const platform::graphics::Color& color);

  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return platform::ui::kInterfaceOrientationMaskPortrait; }
  void viewDidLoad() override;
};
