/*
 * Ties interface names to the functions that build their layouts, and class names to controller
 * types, in one chain that ends in a single status. The builders are passed as function pointers,
 * so no view is created while registering.
 */
#include "discovery/DiscoveryPages.h"

#include "discovery/KVAboutViewController.h"
#include "discovery/KVDiscoveryAuthorizationViewController.h"
#include "discovery/KVDiscoveryRedDotView.h"
#include "discovery/KVDiscoveryServiceWebViewController.h"
#include "discovery/KVHelpTableViewCell.h"
#include "discovery/KVHelpViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace discovery {

// A new page with its own interface needs a nib entry under the same kNibName its class uses; a
// controller entry is added only where the class is also to be found by name.
base::Status registerDiscoveryPages() {
  return ui::Registrations()
      .nib(KVHelpViewController::kNibName, &KVHelpViewController::buildLayout)
      .nib(KVHelpTableViewCell::kNibName, &KVHelpTableViewCell::buildLayout)
      .nib(KVAboutViewController::kNibName, &KVAboutViewController::buildLayout)
      .controller<KVHelpViewController>("KVHelpViewController")
      .controller<KVAboutViewController>(ui::screen::KVAboutViewController)
      .nib(KVDiscoveryRedDotView::kNibName, &KVDiscoveryRedDotView::buildContentView)
      .nib(KVDiscoveryServiceWebViewController::kNibName, &KVDiscoveryServiceWebViewController::buildLayout)
      .nib(KVDiscoveryAuthorizationViewController::kNibName, &KVDiscoveryAuthorizationViewController::buildLayout)
      .controller<KVDiscoveryAuthorizationViewController>("KVDiscoveryAuthorizationViewController")
      .status();
}

}  // namespace discovery
