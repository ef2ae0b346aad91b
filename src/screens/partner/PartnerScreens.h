#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The partner sign-in module: its request layer (ZRRVRequestHandle, the
// captcha loader, the error types), its base screen and web pages, the
// circle indicator, the link label and the account memory, over the
// resource bundle "ZRRVResource".
namespace screens::partner {

// Registers the interface files and the classes other areas open by name,
// and the passport's web page maker (social::PassportWebPages). Main thread; refused (the first error) when
// something is registered already.
[[nodiscard]] base::Status registerPartnerScreens();

// The forgotten-password page loading (0.05, 0.5) and finished, the help and
// agreement pages, the circle indicator at two instants, the login screen in
// both layouts, the two-step screen, the authorisation page, and the
// passport's web page and dialog upright and turned, the country list, the
// captcha dialog, the registration screen and the SMS screen.
[[nodiscard]] base::Status addPartnerGalleryEntries(ui::Gallery& gallery);

}  // namespace screens::partner
