/*
 * Registers the interface files of three kit components in a fixed order and folds the outcomes
 * into one status.
 */
#include "ui/Kit.h"

#include "ui/Registrations.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/hud/KVRotationHUD.h"

namespace ui {

base::Status registerKit() {
  return Registrations()
      .keep(KVRotationHUD::registerNibs())
      .keep(KVAlertView::registerInterfaceFiles())
      .keep(KVActionSheet::registerInterfaceFiles())
      .status();
}

}  // namespace ui
