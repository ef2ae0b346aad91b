#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace screens::training::detail {

// What every card of the training lists shows first: its picture filling the
// cell under a dark shade, for the white texts, and its name at the top.
struct PictureCard {
  std::shared_ptr<platform::ui::ImageView> picture;
  std::shared_ptr<platform::ui::View> shade;
  std::shared_ptr<platform::ui::Label> title;

  static PictureCard add(platform::ui::View& parent, const char* pictureId, const char* titleId);
  // Picture and shade over `bounds`; the name 16 points in, `titleWidth` wide.
  void layout(const platform::ui::Rect& bounds, double titleWidth) const;
};

}  // namespace screens::training::detail
