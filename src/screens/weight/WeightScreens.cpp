#include "screens/weight/WeightScreens.h"

#include "screens/weight/KVWeightCollectionViewCell.h"
#include "screens/weight/KVWeightHistoryCell.h"
#include "screens/weight/KVWeightHistoryViewController.h"
#include "screens/weight/KVWeightTableViewCell.h"
#include "ui/Registrations.h"

namespace screens::weight {

base::Status registerWeightScreens() {
  return ui::Registrations()
      .nib(KVWeightCollectionViewCell::kNibName, &KVWeightCollectionViewCell::buildLayout)
      .nib(KVWeightTableViewCell::kNibName, &KVWeightTableViewCell::buildLayout)
      .nib(KVWeightHistoryCell::kNibName, &KVWeightHistoryCell::buildLayout)
      .nib(KVWeightHistoryViewController::kNibName, &KVWeightHistoryViewController::buildLayout)
      .controller<KVWeightHistoryViewController>("KVWeightHistoryViewController")
      .status();
}

}  // namespace screens::weight
