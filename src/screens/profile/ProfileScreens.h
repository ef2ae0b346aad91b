#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The profile and account screens: the sign-in and welcome screens, the
// profile form and the nickname screen, the Me page and the screens it opens.
namespace screens::profile {

// Registers the sign-in screen, the welcome screen and the profile form by
// the class names the login manager routes to, the e-mail account screens by
// their class names, the account checks' notices, and the storyboards of the
// Me page and of the feedback page. Main thread; the first failure.
[[nodiscard]] base::Status registerProfileScreens();

// The screens in their states on seeded profiles.
[[nodiscard]] base::Status addProfileGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::profile
