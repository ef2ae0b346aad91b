#include "screens/debug/DebugScreens.h"

#include "platform/ui/NibRegistry.h"
#include "screens/debug/AppDebugRootVC.h"
#include "screens/debug/KVImportLogViewController.h"
#include "screens/debug/KVLaboratoryChangeAPIEnvViewController.h"
#include "screens/debug/KVLaboratoryViewController.h"
#include "screens/debug/KVRealTimeLoggerViewController.h"
#include "ui/Registrations.h"

namespace screens::debug {

base::Status registerDebugScreens() {
  return ui::Registrations()
      .keep(AppDebugRootVC::registerStoryboard())
      .nib(KVLaboratoryViewController::kNibName, &KVLaboratoryViewController::buildLayout)
      .controller<KVLaboratoryViewController>("KVLaboratoryViewController")
      .controller<KVLaboratoryChangeAPIEnvViewController>("KVLaboratoryChangeAPIEnvViewController")
      .controller<KVRealTimeLoggerViewController>("KVRealTimeLoggerViewController")
      .controller<KVImportLogViewController>("KVImportLogViewController")
      .status();
}

}  // namespace screens::debug
