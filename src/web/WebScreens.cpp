#include "web/WebScreens.h"

#include "ui/Registrations.h"
#include "web/KVWebViewController.h"

namespace web {

base::Status registerWebScreens() {
  return ui::Registrations()
      .nib(KVWebViewController::kNibName, &KVWebViewController::buildLayout)
      .controller<KVWebViewController>("KVWebViewController")
      .status();
}

}  // namespace web
