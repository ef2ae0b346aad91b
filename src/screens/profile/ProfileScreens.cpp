#include "screens/profile/ProfileScreens.h"

#include "screens/profile/KVProfileDetailViewController.h"
#include "ui/Registrations.h"

namespace screens::profile {

base::Status registerProfileScreens() {
  return ui::Registrations()
      .replacingController<KVProfileDetailViewController>("KVProfileDetailViewController")
      .status();
}

}  // namespace screens::profile
