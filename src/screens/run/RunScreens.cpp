/*
 * Ties the run feature's names to the code behind them, in one chain of registrations whose
 * combined status goes back to the caller. Layouts are registered under nib names with a builder
 * function, controllers under screen names with their class. Only the builders' addresses are
 * passed here, so this code builds no layout itself.
 */
#include "screens/run/RunScreens.h"

#include "screens/run/KVMakeWatermarkViewController.h"
#include "screens/run/KVRunCameraViewController.h"
#include "screens/run/KVRunDetailBasicViewController.h"
#include "screens/run/KVRunDetailMoreViewController.h"
#include "screens/run/KVRunHistoryTableViewHeader.h"
#include "screens/run/KVRunHistoryViewController.h"
#include "screens/run/KVRunHomeViewController.h"
#include "screens/run/KVRunningInfoView.h"
#include "screens/run/KVRunSettingsViewController.h"
#include "screens/run/KVRunningViewController.h"
#include "screens/run/KVSportHelpHeadView.h"
#include "screens/run/KVSportHistoryTableViewCell.h"
#include "screens/run/KVWatermarkCell.h"
#include "screens/run/KVWatermarkShareViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::run {

// Call this before a run screen is opened by name or a layout is loaded from its nib. A new screen
// with its own layout needs a nib line and, if it is to be found by name, a controller line as
// well; cells, headers and other plain views have the nib line alone. One class may register
// several layouts: the history screen adds its empty and network views under names of their own.
// Where a ui::screen constant exists it serves as the key, so that the registration and its users
// can't drift apart; the string literals have to be kept in step by hand.
base::Status registerRunScreens() {
  return ui::Registrations()
      .nib(KVRunHomeViewController::kNibName, &KVRunHomeViewController::buildLayout)
      .nib(KVRunningViewController::kNibName, &KVRunningViewController::buildLayout)
      .nib(KVRunningInfoView::kNibName, &KVRunningInfoView::buildLayout)
      .nib(KVRunSettingsViewController::kNibName, &KVRunSettingsViewController::buildLayout)
      .nib(KVSportHelpHeadView::kNibName, &KVSportHelpHeadView::buildLayout)
      .nib(KVSportHistoryTableViewCell::kNibName, &KVSportHistoryTableViewCell::buildLayout)
      .nib(KVRunHistoryTableViewHeader::kNibName, &KVRunHistoryTableViewHeader::buildLayout)
      .controller<KVRunHomeViewController>(ui::screen::KVRunHomeViewController)
      .controller<KVRunningViewController>("KVRunningViewController")
      .controller<KVRunSettingsViewController>(ui::screen::KVRunSettingsViewController)
      .nib(KVRunHistoryViewController::kNibName, &KVRunHistoryViewController::buildLayout)
      .nib(KVRunHistoryViewController::kEmptyNib, &KVRunHistoryViewController::buildEmptyView)
      .nib(KVRunHistoryViewController::kNetworkNib, &KVRunHistoryViewController::buildNetworkView)
      .controller<KVRunHistoryViewController>(ui::screen::KVRunHistoryViewController)
      .nib(KVRunDetailBasicViewController::kNibName, &KVRunDetailBasicViewController::buildLayout)
      .nib(KVRunDetailMoreViewController::kNibName, &KVRunDetailMoreViewController::buildLayout)
      .nib(KVRunDetailMoreTableViewCell::kNibName, &KVRunDetailMoreTableViewCell::buildLayout)
      .nib(KVRunDetailMoreTableViewHeader::kNibName, &KVRunDetailMoreTableViewHeader::buildLayout)
      .controller<KVRunDetailBasicViewController>(ui::screen::KVRunDetailBasicViewController)
      .nib(KVRunCameraViewController::kNibName, &KVRunCameraViewController::buildLayout)
      .controller<KVRunCameraViewController>(ui::screen::KVRunCameraViewController)
      .nib(KVMakeWatermarkViewController::kNibName, &KVMakeWatermarkViewController::buildLayout)
      .nib(KVWatermarkCell::kNibName, &KVWatermarkCell::buildLayout)
      .controller<KVMakeWatermarkViewController>(ui::screen::KVMakeWatermarkViewController)
      .nib(KVWatermarkShareViewController::kNibName, &KVWatermarkShareViewController::buildLayout)
      .controller<KVWatermarkShareViewController>("KVWatermarkShareViewController")
      .status();
}

}  // namespace screens::run
