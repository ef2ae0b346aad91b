#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A button of a navigation bar: a title or an image (or a view of its
// own), an enabled flag and an action that runs when the bar's button for
// it is tapped. The bar makes the button; the item only describes it.
class BarButtonItem {
 public:
  enum class Style { plain, done };
  using Image = std::shared_ptr<const graphics::Image>;

  BarButtonItem() = default;
  static std::shared_ptr<BarButtonItem> withTitle(std::string title, std::function<void()> action,
                                                  Style style = Style::plain);
  static std::shared_ptr<BarButtonItem> withImage(Image image, std::function<void()> action,
                                                  Style style = Style::plain);
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  // A gap of `width` points between the items beside it and nothing else; a
  // negative width moves the next item that far towards the bar's edge.
  static std::shared_ptr<BarButtonItem> fixedSpace(double width);

  std::optional<std::string> title;
  Image image;
  Style style = Style::plain;
  bool enabled = true;
  long tag = 0;
  // Shown in place of a button; taps go to the view itself.
  std::shared_ptr<View> customView;
  std::function<void()> action;
  // Set for a fixed space: its width; the bar shows no view for it.
  std::optional<double> fixedSpaceWidth;
};

}  // namespace platform::ui
