#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace platform::ui {
class ImageView;
class Label;
class View;
}  // namespace platform::ui

namespace screens::devices::detail {

// The older reminder lists' row: an icon at the left, a title (16 points)
// over a subtitle (13 points) beside it. The views carry the identifiers.
std::shared_ptr<platform::ui::View> buildIconTitleRow(const char* iconId, const char* titleId, const char* subTitleId);
// Places them in `bounds`, the texts ending 8 points before `right`.
void layoutIconTitleRow(const platform::ui::Rect& bounds, double right, platform::ui::ImageView* icon,
                        platform::ui::Label* title, platform::ui::Label* subTitle);

}  // namespace screens::devices::detail
