#pragma once

#include "base/Result.h"

namespace ui {
class Gallery;
}

namespace web {

// Registers the general web page, the discovery web page and the welfare
// centre (class and interface file each: "KVWebViewController",
// "KVDiscoveryWebViewController", "KVWealCenterViewController"). Main thread; refused (the first error) when
// something is registered already.
[[nodiscard]] base::Status registerWebScreens();

// The general web page pushed and presented while loading and loaded, a page
// of HTML text, the web view wrapper's bar and a QR picture, for the gallery.
[[nodiscard]] base::Status addWebGalleryEntries(ui::Gallery& gallery);

// The points mall with its share button and the discovery web page loading
// and loaded, for the gallery (part of addWebGalleryEntries).
[[nodiscard]] base::Status addMallGalleryEntries(ui::Gallery& gallery);

// The development cloud's pages as the pages show them on the data world:
// the help centre and a topic, the band's product page, the privacy page,
// the energy explanation, the points mall's entry and item pages, a banner's
// and the shop's page (part of addWebGalleryEntries).
[[nodiscard]] base::Status addSiteGalleryEntries(ui::Gallery& gallery);

}  // namespace web
