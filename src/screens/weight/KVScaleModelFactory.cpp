/*
 * Builds the table rows of a page from the bound scale's record and keeps the latest set. Each
 * call replaces the stored sections with new row objects, so sections handed out earlier keep
 * their old rows. The merge row has to stay in section 0, because the page recognises it by that
 * index.
 */
#include "screens/weight/KVScaleModelFactory.h"

#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "scalecontrol/KVScaleInfo.h"

namespace {

KVScaleModelPtr row(const char* titleKey, std::string detail, int64_t itemType, int64_t accessoryType, bool enabled) {
  auto model = std::make_shared<KVScaleModel>();
  model->itemName = base::localized(titleKey);
  model->itemDetailName = std::move(detail);
  model->itemType = itemType;
  model->accessoryType = accessoryType;
  model->enabled = enabled;
  return model;
}

}  // namespace

std::shared_ptr<KVScaleModelFactory> KVScaleModelFactory::sharedInstance() {
  // The slot is allocated once and never deleted, so its destructor does not run at exit.
  static auto* slot = new base::SharedInstance<KVScaleModelFactory>();
  return slot->get();
}

KVScaleModelFactory::Sections KVScaleModelFactory::scaleCellModelsWithConnectingState(bool connected) {
  auto scale = KVScaleInfo::defaultScaleInfo();
  scaleCellModels_ = {
      {row("scale_Merge_frequent_measurements", base::localized("scale_Merge_frequent_measurements_content"),
           KVScaleModel::kItemTypeMerge, KVScaleModel::kAccessoryTypeState, connected)},
      {row("band_bandVersion", scale->getScaleFirmwareVersion(), KVScaleModel::kItemTypeFirmware,
           KVScaleModel::kAccessoryTypeDetail, connected),
       row("band_ID", scale->getScaleDeviceID(), KVScaleModel::kItemTypeDeviceId, KVScaleModel::kAccessoryTypeDetail,
           connected),
       row("band_macAddress", scale->getScaleMacAddr(), KVScaleModel::kItemTypeMacAddress,
           KVScaleModel::kAccessoryTypeDetail, connected)},
  };
  // The vectors are copied but the row objects are shared with the stored set, so a change to a
  // row shows in both.
  return scaleCellModels_;
}
