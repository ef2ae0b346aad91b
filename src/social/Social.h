#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

// The social platforms and sharing: the platform hub and its handler
// classes, usage events, share-image sizing, the share sheet, the share flow
// and the inline share bar.
namespace social {

// Start-up: makes the hub and registers it as the account facade's
// (cloud's ZRSocialShareHandler), and starts the usage-analytics library as
// the launch does (channel "AppStore"). Main thread.
void start();

// The interface files of the share sheet's cell and the share bar. Refused
// (the first error) when one is registered already.
[[nodiscard]] base::Status registerInterfaceFiles();

// The share sheet (in China and elsewhere with WeChat missing, mid-slide,
// the please-install toast), the share bar with five and three buttons, and
// the compose sheet of a Twitter share with a text, an image and a link.
[[nodiscard]] base::Status addSocialGalleryEntries(ui::Gallery& gallery);

}  // namespace social
