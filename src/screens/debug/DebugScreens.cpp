/*
 * Registers the debug screens' storyboard, layout and controller classes in one chain, whose final
 * status is the only result the caller sees.
 */
#include "screens/debug/DebugScreens.h"

#include "platform/ui/NibRegistry.h"
#include "screens/debug/AppDebugRootVC.h"
#include "screens/debug/KVImportLogViewController.h"
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "screens/debug/KVRealTimeLoggerViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::debug {

base::Status registerDebugScreens() {
  // The layout goes under the list controller's own kNibName and the controllers under the
  // ui::screen constants, so code that asks for them by name has to use those same constants.
  return ui::Registrations()
      .keep(AppDebugRootVC::registerStoryboard())
      .nib(KVLaboratoryViewController::kNibName, &KVLaboratoryViewController::buildLayout)
      .controller<KVLaboratoryViewController>(ui::screen::KVLaboratoryViewController)
      .controller<KVLaboratoryChangeAPIEnvViewController>(ui::screen::KVLaboratoryChangeAPIEnvViewController)
      .controller<KVRealTimeLoggerViewController>(ui::screen::KVRealTimeLoggerViewController)
      .controller<KVImportLogViewController>(ui::screen::KVImportLogViewController)
      .status();
}

}  // namespace screens::debug
