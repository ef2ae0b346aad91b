#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"
#include "ui/Gallery.h"

namespace screens::run::gallery {

// The run home in its four looks and with its permission alert, the circle
// transition from the tab bar, the pause ring's three states, the countdown,
// the running screen in both modes and its finish alert, the run history
// (with sections and the load-more label, a swiped row, the empty and the
// weak-network notices), the run detail (phone and watch runs, a 12-hour
// date), the splits on screen and as shared, the run settings with the
// voice on and off, the sport help on both tabs.
void addRunScreenEntries(std::vector<ui::GalleryEntry>& entries);

// `then` on the screen after `seconds` of virtual time, if it still lives:
// an entry's touch or state change before its picture.
template <class Screen>
void later(const std::shared_ptr<Screen>& screen, double seconds, std::function<void(Screen&)> then) {
  if (!then) return;
  std::weak_ptr<Screen> weak = screen;
  platform::mainQueue().after(seconds, [weak, then = std::move(then)] {
    if (auto shown = weak.lock()) then(*shown);
  });
}

}  // namespace screens::run::gallery
