/*
 * Stacks a picture, a shade and a title as siblings in one parent, relying on subview order to
 * keep the title above the darkening; `add` sets no frames, so `layout` has to follow it.
 */
#include "screens/training/detail/PictureCard.h"

#include "screens/training/detail/TrainingViews.h"

namespace screens::training::detail {

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;

PictureCard PictureCard::add(View& parent, const char* pictureId, const char* titleId) {
  PictureCard made;
  made.picture = platform::ui::ImageView::create();
  made.picture->setAccessibilityIdentifier(pictureId);
  made.picture->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  made.picture->setClipsToBounds(true);
  parent.addSubview(made.picture);
  made.shade = View::create();
  made.shade->setBackgroundColor(Color::fromWhite(0, 0.35));
  // The shade spans the whole picture, so it must let touches through to what lies below it.
  made.shade->setUserInteractionEnabled(false);
  parent.addSubview(made.shade);
  made.title = addWhiteTitle(parent, titleId);
  return made;
}

void PictureCard::layout(const Rect& bounds, double titleWidth) const {
  picture->setFrame(bounds);
  shade->setFrame(bounds);
  title->setFrame(Rect::make(16, 18, titleWidth, 26));
}

}  // namespace screens::training::detail
