#include "app/StandIns.h"

namespace app {

void StandInScreen::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setAccessibilityIdentifier("stand-in " + name_);
}

}  // namespace app
