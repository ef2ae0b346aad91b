#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform::ui {
class TextField;
}

// Stands in for the energy subsystem's laboratory screen until that
// subsystem exists: the fields for typed steps and distance, and a note that
// no conversion is available in this build. Main thread only.
class KVEnergyConvertionTestsViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVEnergyConvertionTestsViewController, platform::ui::ViewController)

  std::shared_ptr<platform::ui::TextField> stepsField;
  std::shared_ptr<platform::ui::TextField> distanceField;

  void loadView() override;
};
