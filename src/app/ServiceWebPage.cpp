#include "app/ServiceWebPage.h"

#include "ui/Registrations.h"

namespace app {

base::Status registerServiceWebPage() {
  return ui::Registrations().controller<ServiceWebPage>(KVServiceWebScreen::kClassName).status();
}

}  // namespace app
