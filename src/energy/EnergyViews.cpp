/*
 * Chains the registrations on one ui::Registrations object and returns its status; each layout
 * name is paired with the function that builds it, and the screen name with its controller type.
 */
#include "energy/EnergyViews.h"

#include "energy/KVEnergyConvertionTestsViewController.h"
#include "energy/TLEnergyConvertView.h"
#include "ui/Registrations.h"
#include "ui/navigation/ScreenNames.h"

namespace energy {

base::Status registerEnergyViews() {
  return ui::Registrations()
      .nib(TLEnergyConvertView::kNibName, &TLEnergyConvertView::buildLayout)
      .nib(KVEnergyConvertionTestsViewController::kNibName, &KVEnergyConvertionTestsViewController::buildLayout)
      .controller<KVEnergyConvertionTestsViewController>(ui::screen::KVEnergyConvertionTestsViewController)
      .status();
}

}  // namespace energy
