#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform::ui {
class Button;
}

// The laboratory's log export: shares the plain log file "log.txt" of the
// Documents folder (not the logger's ZIP) through the system share sheet.
// Main thread only.
class KVImportLogViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVImportLogViewController, platform::ui::ViewController)
  static constexpr const char* kLogFileName = "log.txt";
  static constexpr const char* kImportId = "log.import";

  std::shared_ptr<platform::ui::Button> importButton;

  void loadView() override;
  // Presents the share sheet with the log file's URL as its only item.
  void import();
};
