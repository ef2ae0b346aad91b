/*
 * Holds what one tab shows and reports edits through changed, which calls the listener if one is
 * set. Each setter stores first and notifies second, so the listener reads the new value.
 */
#include "platform/ui/TabBarItem.h"

namespace platform::ui {

TabBarItem::TabBarItem(std::string title, Image image, Image selectedImage)
    : title_(std::move(title)), image_(std::move(image)), selectedImage_(std::move(selectedImage)) {}

void TabBarItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void TabBarItem::setImage(Image image) {
  image_ = std::move(image);
  changed();
}

void TabBarItem::setSelectedImage(Image image) {
  selectedImage_ = std::move(image);
  changed();
}

void TabBarItem::setEnabled(bool enabled) {
  // Setting the same value again does not notify, unlike the other setters.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  changed();
}

void TabBarItem::setBadgeValue(std::optional<std::string> badge) {
  badge_ = std::move(badge);
  changed();
}

void TabBarItem::setTitleTextAttributes(TitleTextAttributes attributes, ControlState state) {
  attributes_[state] = std::move(attributes);
  changed();
}

// With only normal attributes stored, asking for another state returns those; with nothing stored
// the result has neither colour nor font.
TitleTextAttributes TabBarItem::titleTextAttributesForState(ControlState state) const {
  auto it = attributes_.find(state);
  if (it != attributes_.end()) return it->second;
  it = attributes_.find(ControlState::normal);
  return it != attributes_.end() ? it->second : TitleTextAttributes{};
}

}  // namespace platform::ui
