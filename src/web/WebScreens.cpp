/*
 * Ties each of three web pages to the registry twice, its interface-file name to the function that
 * builds its views and its class name to the controller type, in one chain whose last call hands
 * back the status.
 */
#include "web/WebScreens.h"

#include "ui/Registrations.h"
#include "web/KVDiscoveryWebViewController.h"
#include "web/KVWealCenterViewController.h"
#include "web/KVWebViewController.h"

namespace web {

base::Status registerWebScreens() {
  return ui::Registrations()
      .nib(KVWebViewController::kNibName, &KVWebViewController::buildLayout)
      .controller<KVWebViewController>("KVWebViewController")
      .nib(KVDiscoveryWebViewController::kNibName, &KVDiscoveryWebViewController::buildLayout)
      .controller<KVDiscoveryWebViewController>("KVDiscoveryWebViewController")
      .nib(KVWealCenterViewController::kNibName, &KVWealCenterViewController::buildLayout)
      .controller<KVWealCenterViewController>("KVWealCenterViewController")
      .status();
}

}  // namespace web
