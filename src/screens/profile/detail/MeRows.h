#pragma once

#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ImageView;
class Label;
class View;
}  // namespace platform::ui

namespace screens::profile::detail {

// What the rows of the Me page's lists share: an icon at the left, the title
// after it and an arrow at the right, on a white content view that takes the
// selection colour while highlighted. Main thread.
struct MeRowParts {
  static constexpr double kMargin = 16;
  static constexpr double kIconSide = 24;
  static constexpr double kTitleLeft = 56;
  static constexpr double kArrowSide = 20;

  std::shared_ptr<platform::ui::ImageView> icon;
  std::shared_ptr<platform::ui::Label> title;
  std::shared_ptr<platform::ui::ImageView> arrow;

  // Made, styled and added to `content`, the title 16 points in dark text.
  static MeRowParts addTo(platform::ui::View& content);
  // Icon and arrow centred on the height of `box`; the width the title may
  // take from kTitleLeft to before the arrow.
  double layout(const platform::ui::Rect& box) const;
};

std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name);
void showHighlight(platform::ui::View& content, bool highlighted);

}  // namespace screens::profile::detail
