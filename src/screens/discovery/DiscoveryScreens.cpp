/*
 * Ties the interface-file names of the discovery views to the functions that build them in code,
 * and the tab's controller to its screen name, in one chain whose status goes back to the caller.
 */
#include "screens/discovery/DiscoveryScreens.h"

#include "screens/discovery/KVDiscoveryActivityCellSepratorView.h"
#include "screens/discovery/KVDiscoveryActivityTableViewCell.h"
#include "screens/discovery/KVDiscoveryActivityViewController.h"
#include "screens/discovery/KVDiscoveryAdvertisementView.h"
#include "screens/discovery/KVDiscoveryServiceView.h"
#include "screens/discovery/KVDiscoveryTableView.h"
#include "screens/discovery/KVDiscoveryTableViewCell.h"
#include "screens/discovery/KVDiscoveryThirdPartCollectionViewCell.h"
#include "screens/discovery/KVDiscoveryViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::discovery {

// Run this before any of these views is loaded by name: KVDiscoveryActivityTableViewCell::fromNib,
// for one, returns null when its name can't be loaded. Each name comes from its class's own
// kNibName, so the two can't drift apart. Only the tab's screen is also registered as a
// controller; the campaign list is registered by its interface file alone.
base::Status registerDiscoveryScreens() {
  return ui::Registrations()
      .nib(KVDiscoveryViewController::kNibName, &KVDiscoveryViewController::buildLayout)
      .nib(KVDiscoveryTableViewCell::kNibName, &KVDiscoveryTableViewCell::buildLayout)
      .nib(KVDiscoveryAdvertisementView::kNibName, &KVDiscoveryAdvertisementView::buildContentView)
      .nib(KVDiscoveryServiceView::kNibName, &KVDiscoveryServiceView::buildContentView)
      .nib(KVDiscoveryThirdPartCollectionViewCell::kNibName, &KVDiscoveryThirdPartCollectionViewCell::buildLayout)
      .nib(KVDiscoveryTableView::kNibName, &KVDiscoveryTableView::buildContentView)
      .nib(KVDiscoveryActivityViewController::kNibName, &KVDiscoveryActivityViewController::buildLayout)
      .nib(KVDiscoveryActivityTableViewCell::kNibName, &KVDiscoveryActivityTableViewCell::buildLayout)
      .nib(KVDiscoveryActivityCellSepratorView::kNibName, &KVDiscoveryActivityCellSepratorView::buildContentView)
      .controller<KVDiscoveryViewController>(ui::screen::KVDiscoveryViewController)
      .status();
}

}  // namespace screens::discovery
