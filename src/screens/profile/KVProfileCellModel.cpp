/*
 * Builds the rows of the Me page as immutable shared models grouped into sections. The table is
 * made on the first request and handed out by reference afterwards, so titles keep the language
 * and the energy setting of that moment.
 */
#include "screens/profile/KVProfileCellModel.h"

#include "base/Localization.h"
#include "energy/TLEnergyCenter.h"

KVProfileCellModelPtr KVProfileCellModel::initWithIconNameItemNameItemType(std::string iconName, std::string itemName,
                                                                           int64_t itemType) {
  return std::make_shared<const KVProfileCellModel>(
      KVProfileCellModel{std::move(iconName), std::move(itemName), itemType});
}

const KVProfileCellModelFactory::Sections& KVProfileCellModelFactory::profileCellModels() {
  // A flag marks the build as done, and later calls return the same vector, so references given
  // out earlier stay valid while the factory lives.
  if (built_) return sections_;
  built_ = true;
  const bool energy = TLEnergyCenter::isEnergyEnabled();
  auto row = [](const char* icon, const std::string& title, int64_t type) {
    return KVProfileCellModel::initWithIconNameItemNameItemType(icon, title, type);
  };
  std::vector<KVProfileCellModelPtr> goal = {
      row("homepage_list_icon_target", base::localized("profile_MyTarget"), KVProfileItemTypeMyGoal)};
  if (energy) goal.push_back(row("me_task_icon", kMissionTitle, KVProfileItemTypeMission));
  std::vector<KVProfileCellModelPtr> service;
  if (energy) service.push_back(row("homepage_list_icon_help", base::localized("help"), KVProfileItemTypeHelp));
  service.push_back(row("homepage_list_icon_feedback", base::localized("profile_feedBack"), KVProfileItemTypeFeedback));
  service.push_back(row("homepage_list_icon_about", base::localized("profile_about"), KVProfileItemTypeAbout));
  // Section order is page order. With energy on the sections hold 2, 2, 3 and 1 rows; with it off
  // they hold 1, 2, 2 and 1, so a row's index does not identify it and itemType must be used.
  sections_ = {
      goal,
      {row("me_third_icon_join", base::localized("profile_third"), KVProfileItemTypeThirdApp),
       row("me_ruler_icon", base::localized("units"), KVProfileItemTypeUnits)},
      service,
      {row("me_icon_apps", base::localized("profile_logout"), KVProfileItemTypeLogout)},
  };
  return sections_;
}
