/*
 * Swaps one cached watermark style for another inside a container. markViewWithTypeInfo() takes
 * the old style out, gets the new one from styleOfType(), and copies its colour state and frame
 * before adding it. Inversion is passed to the current style and its state read back.
 */
#include "screens/run/KVLocalWatermarkView.h"

#include <nlohmann/json.hpp>

#include "screens/run/KVLocalStyleFourView.h"
#include "screens/run/KVLocalStyleOneView.h"
#include "screens/run/KVLocalStyleThreeView.h"
#include "screens/run/KVLocalStyleTwoView.h"
#include "screens/run/detail/ShareInfo.h"

namespace detail = screens::run::detail;

std::shared_ptr<detail::WatermarkStyle> KVLocalWatermarkView::styleOfType(int64_t type, const base::json& info) {
  const std::string distance = detail::shareText(info, detail::kDistanceKey);
  switch (type) {
    case 0:
      // `info` fills the style only when it is made; a later call with other values returns the
      // old texts, along with any inversion.
      if (!styleOneView) {
        styleOneView = KVLocalStyleOneView::create();
        styleOneView->updateInfoWithPaceSpentTimeDistance(detail::shareText(info, detail::kRunPaceKey),
                                                          detail::shareText(info, detail::kSpentTimeKey), distance);
      }
      return styleOneView;
    case 1:
      if (!styleTwoView) {
        styleTwoView = KVLocalStyleTwoView::create();
        styleTwoView->updateInfoWithdateDistance(detail::shareText(info, detail::kRunDateKey), distance);
      }
      return styleTwoView;
    case 2:
      if (!styleThreeView) {
        styleThreeView = KVLocalStyleThreeView::create();
        // locationStr must be set before type 2 is first asked for; an empty one gives the narrow
        // form without a place.
        styleThreeView->updateInfoWithPlaceDistanceTrackImageBlackImage(
            locationStr, distance, detail::shareImage(info, detail::kTrackImageKey),
            detail::shareImage(info, detail::kBlackTrackImageKey));
      }
      return styleThreeView;
    case 3:
      if (!styleFourView) {
        styleFourView = KVLocalStyleFourView::create();
        styleFourView->updateInfoWithDistance(distance);
      }
      return styleFourView;
    default:
      return nullptr;
  }
}

void KVLocalWatermarkView::markViewWithTypeInfo(int64_t type, const base::json& info) {
  // The style members still own the old style, so taking it out does not destroy it.
  if (current_) current_->removeFromSuperview();
  current_ = styleOfType(type, info);
  if (!current_) return;
  isWhiteStyle_ = current_->isWhiteStyle();
  // Copies the origin too, which is 0, 0 for these styles, so the container has to be positioned
  // after this call.
  setFrame(current_->frame());
  addSubview(current_);
}

void KVLocalWatermarkView::reverseColor() {
  if (!current_) return;
  current_->reverseColor();
  isWhiteStyle_ = current_->isWhiteStyle();
}
