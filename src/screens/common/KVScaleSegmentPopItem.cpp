/*
 * Looks up the localized title, explanation and unit of a body index and puts them into one object
 * shared by the whole process. A caller should read the fields before the next fill, because an
 * earlier returned pointer refers to the same object and changes with it.
 */
#include "screens/common/KVScaleSegmentPopItem.h"

#include "base/Localization.h"
#include "scale/KVWeightUnitHelper.h"

namespace {

std::string text(const std::string& key) { return base::localized(key, "Localizable"); }

}  // namespace

std::shared_ptr<KVScaleSegmentPopItem> KVScaleSegmentPopItem::shareInstance() {
  // The pointer is allocated once and not deleted, so the item outlives static destruction at
  // exit.
  static auto* item = new std::shared_ptr<KVScaleSegmentPopItem>(std::make_shared<KVScaleSegmentPopItem>());
  return *item;
}

std::shared_ptr<KVScaleSegmentPopItem> KVScaleSegmentPopItem::getTypeGenderAge(int64_t type, int64_t /*gender*/,
                                                                               int64_t /*age*/) {
  auto item = shareInstance();
  // Each known case sets all three fields, as the item still holds those of the previous type.
  switch (type) {
    case 0:
      item->title = text("scale_rate_pop_body_bone_title");
      item->subTitle = text("scale_rate_pop_body_bone_content");
      item->unit = KVWeightUnitHelper::getWeightUnitString();
      break;
    case 1:
      item->title = text("scale_rate_pop_body_water_title");
      item->subTitle = text("scale_rate_pop_body_water_content");
      item->unit = "%";
      break;
    case 2:
      item->title = text("scale_rate_pop_body_muscle_mass_title");
      item->subTitle = text("scale_rate_pop_body_muscle_mass_content");
      item->unit = "%";
      break;
    case 3:
      item->title = text("scale_rate_pop_body_fat_title");
      item->subTitle = text("scale_rate_pop_body_fat_content");
      item->unit = "%";
      break;
    case 4:
      item->title = text("scale_rate_pop_body_visceral_fat_title");
      item->subTitle = text("scale_rate_pop_body_visceral_fat_content");
      item->unit = "";
      break;
    case 5:
      item->title = text("scale_rate_pop_body_BMI_title");
      item->subTitle = text("scale_rate_pop_body_BMI_content");
      item->unit = "";
      break;
    default:
      // After type 3, a call with type 9 returns the body fat texts again.
      break;
  }
  return item;
}
