#include "energy/EnergyViews.h"

#include "energy/KVEnergyConvertionTestsViewController.h"
#include "energy/TLEnergyConvertView.h"
#include "ui/Registrations.h"

namespace energy {

base::Status registerEnergyViews() {
  return ui::Registrations()
      .nib(TLEnergyConvertView::kNibName, &TLEnergyConvertView::buildLayout)
      .nib(KVEnergyConvertionTestsViewController::kNibName, &KVEnergyConvertionTestsViewController::buildLayout)
      .controller<KVEnergyConvertionTestsViewController>("KVEnergyConvertionTestsViewController")
      .status();
}

}  // namespace energy
