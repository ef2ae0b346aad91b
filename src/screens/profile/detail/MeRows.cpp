/*
 * Builds, places and highlights the parts a list row is made of. addTo is meant to run once per
 * content view, as each call adds another set of subviews, while layout only sets frames and can
 * be repeated at every size. The caller gives the title its text and its frame.
 */
#include "screens/profile/detail/MeRows.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace screens::profile::detail {

MeRowParts MeRowParts::addTo(platform::ui::View& content) {
  MeRowParts parts;
  parts.icon = platform::ui::ImageView::create();
  parts.icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  parts.title = platform::ui::Label::create();
  parts.title->setFont(KVAppFonts::systemFontOfSize(16));
  parts.title->setTextColor(KVAppColor::kvDarkTextColor());
  parts.arrow = platform::ui::ImageView::create();
  parts.arrow->setImage(imageNamed("public_arrow_right"));
  parts.arrow->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content.addSubview(parts.icon);
  content.addSubview(parts.title);
  content.addSubview(parts.arrow);
  content.setBackgroundColor(platform::ui::Color::white());
  return parts;
}

double MeRowParts::layout(const Rect& box) const {
  const double h = box.size.height;
  icon->setFrame(Rect::make(kMargin, (h - kIconSide) / 2, kIconSide, kIconSide));
  arrow->setFrame(Rect::make(box.size.width - kMargin - kArrowSide, (h - kArrowSide) / 2, kArrowSide, kArrowSide));
  // For a box of 320 by 48 the icon sits at (16, 12), the arrow at (284, 14), and the result is
  // 212. A title from 56 then ends at 268, one margin before the arrow.
  return box.size.width - kTitleLeft - 2 * kMargin - kArrowSide;
}

std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

void showHighlight(platform::ui::View& content, bool highlighted) {
  // White matches the colour addTo sets, so ending the highlight restores the row's first look.
  content.setBackgroundColor(highlighted ? KVAppColor::kvCellSelectionColor() : platform::ui::Color::white());
}

}  // namespace screens::profile::detail
