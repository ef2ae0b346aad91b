#include "screens/profile/ProfileScreens.h"

#include "ui/Gallery.h"

namespace screens::profile {

base::Status addProfileGalleryEntries(ui::Gallery&) { return {}; }

}  // namespace screens::profile
