#include "screens/profile/ProfileScreens.h"

#include "screens/profile/KVLoginViewController.h"
#include "screens/profile/KVProfileDetailViewController.h"
#include "screens/profile/KVWelcomeViewController.h"
#include "ui/Registrations.h"

namespace screens::profile {

base::Status registerProfileScreens() {
  return ui::Registrations()
      .controller<KVLoginViewController>("KVLoginViewController")
      .controller<KVWelcomeViewController>("KVWelcomeViewController")
      .controller<KVProfileDetailViewController>("KVProfileDetailViewController")
      .status();
}

}  // namespace screens::profile
