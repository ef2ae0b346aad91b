#include "screens/detail/DetailScreens.h"

#include "screens/detail/KVDayShareViewController.h"
#include "screens/detail/KVWeekShareViewController.h"
#include "ui/Registrations.h"

namespace screens::detail {

base::Status registerDetailScreens() {
  return ui::Registrations()
      .nib(KVDayShareViewController::kNibName, &KVDayShareViewController::buildLayout)
      .nib(KVWeekShareViewController::kNibName, &KVWeekShareViewController::buildLayout)
      .controller<KVDayShareViewController>("KVDayShareViewController")
      .controller<KVWeekShareViewController>("KVWeekShareViewController")
      .status();
}

}  // namespace screens::detail
