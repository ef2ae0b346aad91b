/*
 * Creates the row models and hands out one shared list of them. The list holds shared pointers, so
 * a title or nickname changed through it stays changed for the next reader.
 */
#include "screens/profile/KVThirdAppCellModel.h"

#include "base/Localization.h"
#include "base/SharedInstance.h"

KVThirdAppCellModelPtr KVThirdAppCellModel::initWithIconNameItemNameItemType(std::string iconName, std::string itemName,
                                                                             uint64_t itemType) {
  // The nickname starts empty; the screen fills it in when it prepares the row.
  return std::make_shared<KVThirdAppCellModel>(
      KVThirdAppCellModel{std::move(iconName), std::move(itemName), "", itemType});
}

std::shared_ptr<KVThirdAppCellModelFactory> KVThirdAppCellModelFactory::sharedInstance() {
  // The holder is allocated once and never deleted, so no static destructor runs for it at program
  // exit.
  static auto* slot = new base::SharedInstance<KVThirdAppCellModelFactory>();
  return slot->get();
}

const KVThirdAppCellModelFactory::Sections& KVThirdAppCellModelFactory::thirdAppCellModels() {
  if (sections_.empty()) {
    // The outer braces are the list of sections and the inner ones the rows of the single section.
    // Titles are localised at this moment, not at each read. The screen gives row 0 its own height
    // rule, so moving the first row means changing that rule too.
    sections_ = {{
        KVThirdAppCellModel::initWithIconNameItemNameItemType("me_icon_device", base::localized("thirdAPP_WX"),
                                                              KVThirdAppItemTypeWeChat),
        KVThirdAppCellModel::initWithIconNameItemNameItemType("me_icon_clock", base::localized("thirdAPP_appleHealth"),
                                                              KVThirdAppItemTypeAppleHealth),
    }};
  }
  return sections_;
}
