#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace discovery {

// Registers the help and about pages (classes "KVHelpViewController" and
// "KVAboutViewController" with their interface files), the help row's
// interface file "KVHelpTableViewCell", the dot's "KVDiscoveryRedDotView",
// the authorisation page (class and interface file
// "KVDiscoveryAuthorizationViewController") and the service page's interface
// file "KVDiscoveryServiceWebViewController" (the composition root registers
// its class, with the application delegate's interface). Main thread; refused (the first
// error) when something is registered already.
[[nodiscard]] base::Status registerDiscoveryPages();

// The help pages of the three subjects and the about page, for the gallery.
[[nodiscard]] base::Status addDiscoveryPagesGalleryEntries(ui::Gallery& gallery);

// The service page (bar shown, hidden, coloured, loading, offline), the
// authorisation page with and without its cancel button, and the dot and
// bar views, for the gallery.
[[nodiscard]] base::Status addServicePagesGalleryEntries(ui::Gallery& gallery);

}  // namespace discovery
