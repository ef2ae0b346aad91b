/*
 * Lays out a picture with a distance label above it, takes the distance as text, and on inversion
 * recolours the label and exchanges the picture.
 */
#include "screens/run/KVLocalStyleFourView.h"

#include "base/Format.h"
#include "screens/run/KVRunUnitManager.h"
#include "screens/run/detail/RunLook.h"

using platform::ui::Rect;

std::shared_ptr<KVLocalStyleFourView> KVLocalStyleFourView::create() {
  auto made = std::make_shared<KVLocalStyleFourView>();
  made->build();
  return made;
}

KVLocalStyleFourView::KVLocalStyleFourView() : WatermarkStyle(Rect{{0, 0}, kSize}) {}

void KVLocalStyleFourView::build() {
  goodImgView = addImage(Rect::make(0, 45, 240, 75), kGoodImage);
  distanceLbl = addLabel(Rect::make(112, 21, 103, 23), platform::ui::Font::fontWithNameSize("HelveticaNeue-Bold", 16));
}

void KVLocalStyleFourView::updateInfoWithDistance(const std::string& distance) {
  // The unit is read at each update, so a changed unit shows only after the next one.
  distanceLbl->setText(base::stringWithFormat("%@ %@", distance, KVRunUnitManager::getCurrentDistanceUnit()));
}

void KVLocalStyleFourView::reverseColor() {
  // This comes before the picture is chosen, because the swap relies on isWhiteStyle() already
  // telling the new side.
  distanceLbl->setTextColor(invertedFrom(distanceLbl->textColor()));
  goodImgView->setImage(screens::run::detail::image(isWhiteStyle() ? kGoodImage : kBlackGoodImage));
}
