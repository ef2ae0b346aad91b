#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"

namespace platform::ui {

// The text look of a bar item's title in one control state.
struct TitleTextAttributes {
  std::optional<Color> foregroundColor;
  std::optional<Font> font;
  bool operator==(const TitleTextAttributes&) const = default;
};

// One tab of a tab bar: title, image and selected image, an enabled flag, a
// badge and title attributes per state. An image shows in its own colours
// when its rendering mode is alwaysOriginal; otherwise the bar tints it.
// Every change tells the bar that shows it (one listener, set by the bar).
class TabBarItem {
 public:
  using Image = std::shared_ptr<const graphics::Image>;

  TabBarItem() = default;
  TabBarItem(std::string title, Image image, Image selectedImage);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const Image& image() const { return image_; }
  void setImage(Image image);
  // The normal image when none was given.
  const Image& selectedImage() const { return selectedImage_ ? selectedImage_ : image_; }
  void setSelectedImage(Image image);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const std::optional<std::string>& badgeValue() const { return badge_; }
  void setBadgeValue(std::optional<std::string> badge);
  long tag = 0;

  // Attributes of a state; a state without its own takes the normal state's.
  void setTitleTextAttributes(TitleTextAttributes attributes, ControlState state);
  TitleTextAttributes titleTextAttributesForState(ControlState state) const;

  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

 private:
  void changed() {
    if (onChange_) onChange_();
  }

  std::string title_;
  Image image_, selectedImage_;
  bool enabled_ = true;
  std::optional<std::string> badge_;
  std::map<ControlState, TitleTextAttributes> attributes_;
  std::function<void()> onChange_;
};

}  // namespace platform::ui
