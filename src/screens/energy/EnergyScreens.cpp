/*
 * Links each interface file name of the energy screens to the function that builds its layout, and
 * each controller name to its class. The calls are chained on one temporary Registrations object,
 * whose final status is the function's result.
 */
#include "screens/energy/EnergyScreens.h"

#include "screens/energy/KVEnergyDetailTableViewCell.h"
#include "screens/energy/KVEnergyDetailViewController.h"
#include "screens/energy/KVEnergyMissionHeaderView.h"
#include "screens/energy/KVEnergyMissionTableViewCell.h"
#include "screens/energy/KVEnergyMissionViewController.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace screens::energy {

// The missions controller is registered under a ui::screen constant, the history controller under
// a literal that has to stay equal to its kNibName.
base::Status registerEnergyScreens() {
  return ui::Registrations()
      .nib(KVEnergyMissionViewController::kNibName, &KVEnergyMissionViewController::buildLayout)
      .nib(KVEnergyMissionTableViewCell::kNibName, &KVEnergyMissionTableViewCell::buildLayout)
      .nib(KVEnergyMissionHeaderView::kNibName, &KVEnergyMissionHeaderView::buildLayout)
      .nib(KVEnergyDetailViewController::kNibName, &KVEnergyDetailViewController::buildLayout)
      .nib(KVEnergyDetailTableViewCell::kNibName, &KVEnergyDetailTableViewCell::buildLayout)
      .controller<KVEnergyMissionViewController>(ui::screen::KVEnergyMissionViewController)
      .controller<KVEnergyDetailViewController>("KVEnergyDetailViewController")
      .status();
}

}  // namespace screens::energy
