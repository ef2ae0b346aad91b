/*
 * Holds the data behind the band settings rows and the single shared list of them. The factory
 * builds the list once, on the first request with a connection state, and later requests just
 * rewrite the enabled flag on the same row objects. Rows are handed out as shared pointers, so a
 * change made through one holder, such as a detail text, is seen by the others. A row turns its
 * accessory type into a layout name through the table in layoutNames().
 */
#include "screens/devices/KVBandCellModel.h"

#include "base/Localization.h"
#include "base/SharedInstance.h"

KVBandCellModel::KVBandCellModel(std::string iconName, std::string itemName, int64_t itemType, int64_t accessoryType)
    : iconName(std::move(iconName)), itemName(std::move(itemName)), itemType(itemType), accessoryType(accessoryType) {}

std::shared_ptr<KVBandCellModel> KVBandCellModel::initWithIconNameItemNameItemTypeAccessoryType(std::string iconName,
                                                                                                std::string itemName,
                                                                                                int64_t itemType,
                                                                                                int64_t accessoryType) {
  return std::make_shared<KVBandCellModel>(std::move(iconName), std::move(itemName), itemType, accessoryType);
}

const std::vector<const char*>& KVBandCellModel::layoutNames() {
  // The order must follow the AccessoryType values 0 to 3, since layoutName() uses the type as an
  // index.
  static const std::vector<const char*> names = {kArrowLayout, kSwitchLayout, kTextOnlyLayout, kUnbindLayout};
  return names;
}

const char* KVBandCellModel::layoutName() const {
  const auto& names = layoutNames();
  // A type outside the table, such as -1 or 4, falls back to the arrow layout instead of reading
  // past the end.
  return accessoryType >= 0 && static_cast<size_t>(accessoryType) < names.size() ? names[accessoryType] : kArrowLayout;
}

std::shared_ptr<KVBandCellModelFactory> KVBandCellModelFactory::sharedInstance() {
  // The slot is created on the first call and not deleted, so it remains usable until the process
  // ends.
  static auto* slot = new base::SharedInstance<KVBandCellModelFactory>();
  return slot->get();
}

const KVBandCellModelFactory::Sections& KVBandCellModelFactory::bandCellModelsWithConnectingState(bool connected) {
  // An empty list means "not built yet". Titles are localised just in this branch, so a language
  // change afterwards does not reach them.
  if (bandCellModels_.empty()) {
    auto row = [](const std::string& title, int64_t itemType, int64_t accessoryType) {
      return KVBandCellModel::initWithIconNameItemNameItemTypeAccessoryType("me_icon_clock", title, itemType,
                                                                            accessoryType);
    };
    Section rows{
        row(base::localized("band_searchBand"), KVBandCellModel::kItemFindBand, KVBandCellModel::kAccessoryArrow),
        row(base::localized("band_setWearPosition"), KVBandCellModel::kItemWearPosition,
            KVBandCellModel::kAccessoryArrow),
        row(base::localized("band_bandVersion"), KVBandCellModel::kItemFirmwareVersion,
            KVBandCellModel::kAccessoryTextOnly),
        row(base::localized("band_ID"), KVBandCellModel::kItemBandId, KVBandCellModel::kAccessoryTextOnly),
        row(base::localized("band_macAddress"), KVBandCellModel::kItemMacAddress, KVBandCellModel::kAccessoryTextOnly),
    };
    bandCellModels_ = Sections{std::move(rows)};
  }
  // Runs on first and later calls alike, since new rows start disabled. Other fields, such as a
  // detail text already set, are left as they are.
  for (const Section& section : bandCellModels_) {
    for (const Row& row : section) row->enabled = connected;
  }
  return bandCellModels_;
}

// Searches in list order and gives the first match. Before bandCellModelsWithConnectingState() has
// run the list is empty and the result is null, so callers must check it.
KVBandCellModelFactory::Row KVBandCellModelFactory::rowOfType(int64_t itemType) const {
  for (const Section& section : bandCellModels_) {
    for (const Row& row : section) {
      if (row->itemType == itemType) return row;
    }
  }
  return nullptr;
}
