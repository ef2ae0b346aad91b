/*
 * Builds the gallery's entries for the help and about pages and then hands the gallery on for the
 * service pages. An entry carries a name, some text and a build function; the function makes a new
 * page each time it runs and shows it in a navigation controller inside the given window. The kind
 * 1 help page is first wrapped in a plain parent screen.
 */
#include <memory>
#include <string>

#include "base/Localization.h"
#include "discovery/DiscoveryPages.h"
#include "discovery/KVAboutViewController.h"
#include "discovery/KVHelpViewController.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"

namespace discovery {

namespace {

using WindowPtr = std::shared_ptr<platform::ui::Window>;

constexpr double kBarBottom = 64;

// Kind 1 is a page of the run help pager, under the pager's bar: here a
// plain screen with the title that holds it as its child.
std::shared_ptr<platform::ui::ViewController> inPager(const std::shared_ptr<KVHelpViewController>& page) {
  // The child is attached before its view is placed and told of its parent last, the order UIKit
  // containment uses. In a 320 by 568 parent the page gets the frame (0, 64, 320, 504).
  auto pager = platform::ui::ViewController::create();
  pager->setTitle(base::localized("help_steps"));
  const platform::ui::Rect bounds = pager->view()->bounds();
  pager->addChildViewController(page);
  page->view()->setFrame(platform::ui::Rect::make(0, kBarBottom, bounds.size.width, bounds.size.height - kBarBottom));
  pager->view()->addSubview(page->view());
  page->didMoveToParentViewController(pager.get());
  return pager;
}

ui::GalleryEntry helpEntry(const char* name, const char* state, uint64_t kind) {
  ui::GalleryEntry entry;
  entry.name = name;
  entry.screen = "help-page";
  entry.state = state;
  // Captures `kind` by value, since the function runs after helpEntry has returned.
  entry.build = [kind](const WindowPtr& window) {
    auto page = std::make_shared<KVHelpViewController>();
    page->setViewType(kind);
    return ui::showInNavigation(window, kind == 1 ? inPager(page) : page);
  };
  return entry;
}

ui::GalleryEntry aboutEntry() {
  ui::GalleryEntry entry;
  entry.name = "about-page";
  entry.build = [](const WindowPtr& window) {
    return ui::showInNavigation(window, std::make_shared<KVAboutViewController>());
  };
  return entry;
}

}  // namespace

base::Status addDiscoveryPagesGalleryEntries(ui::Gallery& gallery) {
  // A braced list holds const elements, so each entry is copied into the loop variable and that
  // copy is moved into the gallery.
  for (auto entry : {helpEntry("help-band-binding", "band binding (kind 0)", 0),
                     helpEntry("help-step-frequency", "running step frequency (kind 1)", 1),
                     helpEntry("help-body-fat-scale", "body-fat scale (kind 2)", 2), aboutEntry()}) {
    // The first refusal ends the run; entries added before it stay.
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return addServicePagesGalleryEntries(gallery);
}

}  // namespace discovery
