/*
 * Puts ServiceWebPage into the controller registry and hands back just the status of that
 * registration.
 */
#include "app/ServiceWebPage.h"

#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace app {

base::Status registerServiceWebPage() {
  return ui::Registrations().controller<ServiceWebPage>(ui::screen::KVDiscoveryServiceWebViewController).status();
}

}  // namespace app
