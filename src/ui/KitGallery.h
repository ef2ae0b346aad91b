#pragma once

#include "base/Result.h"

namespace ui {

class Gallery;

// Adds the UI kit's components in their main states to the gallery: one
// line per component group in KitGallery.cpp, so later kit pieces add theirs
// beside them.
[[nodiscard]] base::Status addKitGalleryEntries(Gallery& gallery);
// The alert, action sheet, form and gradient views (DialogGallery.cpp).
[[nodiscard]] base::Status addDialogGalleryEntries(Gallery& gallery);
// The platform's own controls in their states: page control, slider,
// segmented control, blur view, alert view, text fields and text view
// (PlatformControlsGallery.cpp).
[[nodiscard]] base::Status addPlatformControlsGalleryEntries(Gallery& gallery);

}  // namespace ui
