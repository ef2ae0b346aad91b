/*
 * Stacks a unit over an ornament line, a large distance and a date, and inverts them together. The
 * date and distance come through the update call, while the unit is fixed when the view is built.
 * The distance's colour decides the inversion for the other labels as well.
 */
#include "screens/run/KVLocalStyleTwoView.h"

#include "screens/run/KVRunUnitManager.h"
#include "screens/run/detail/RunLook.h"

using platform::ui::Font;
using platform::ui::Rect;

namespace {

constexpr const char* kDistanceFont = "Norwester";
constexpr const char* kTextFont = "RTWSShangGoG0v1-Bold";

}  // namespace

std::shared_ptr<KVLocalStyleTwoView> KVLocalStyleTwoView::create() {
  auto made = std::make_shared<KVLocalStyleTwoView>();
  made->build();
  return made;
}

KVLocalStyleTwoView::KVLocalStyleTwoView() : WatermarkStyle(Rect{{0, 0}, kSize}) {}

void KVLocalStyleTwoView::build() {
  lineImgView = addImage(Rect::make(30, 21, 100, 12), kLineImage);
  distanceLbl = addLabel(Rect::make(0, 33, 160, 74), Font::fontWithNameSize(kDistanceFont, 72));
  dateLbl = addLabel(Rect::make(0, 93, 160, 21), Font::fontWithNameSize(kTextFont, 12));
  // Lies over the middle of the ornament: 56 to 105 across, within its 30 to 130.
  unitLbl = addLabel(Rect::make(56, 16, 49, 21), Font::fontWithNameSize(kTextFont, 12),
                     KVRunUnitManager::getCurrentDistanceUnit());
}

void KVLocalStyleTwoView::updateInfoWithdateDistance(const std::string& date, const std::string& distance) {
  dateLbl->setText(date);
  distanceLbl->setText(distance);
}

void KVLocalStyleTwoView::reverseColor() {
  // Has to precede the picture's choice below, which reads isWhiteStyle() after the inversion.
  const platform::ui::Color color = invertedFrom(distanceLbl->textColor());
  for (const auto& label : {distanceLbl, dateLbl, unitLbl}) label->setTextColor(color);
  lineImgView->setImage(screens::run::detail::image(isWhiteStyle() ? kLineImage : kBlackLineImage));
}
