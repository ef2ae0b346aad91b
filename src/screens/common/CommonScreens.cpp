#include "screens/common/CommonScreens.h"

#include "screens/common/KVChosePhotoViewController.h"
#include "screens/common/KVPhotoLibraryViewController.h"
#include "ui/Registrations.h"

namespace screens::common {

base::Status registerCommonScreens() {
  return ui::Registrations()
      .controller<KVPhotoLibraryViewController>("KVPhotoLibraryViewController")
      .controller<KVChosePhotoViewController>("KVChosePhotoViewController")
      .status();
}

}  // namespace screens::common
