/*
 * Supplies the rows of the units screen and turns the chosen rows back into unit codes. Distance
 * and height rows are the codes themselves, while weight rows go through a pair of mappings that
 * depend on whether the interface is Korean. A save sends all three codes first and writes the
 * local settings row only after the request has succeeded. Counts, titles and weight mappings must
 * agree on the row order.
 */
#include "cloud/user/KVUnitChooseSource.h"

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/user/KVUserSetting.h"
#include "cloud/user/KVUserSettingNetworkTask.h"
#include "foundation/KVAPPLanguage.h"
#include "foundation/KVLogger.h"
#include "foundation/KVUserInfo.h"

namespace {

std::vector<std::string> localizedAll(std::initializer_list<const char*> keys) {
  std::vector<std::string> texts;
  for (const char* key : keys) texts.push_back(base::localized(key, "Localizable"));
  return texts;
}

}  // namespace

int64_t KVUnitChooseSource::getNumbersOfSection() { return 3; }

std::vector<std::string> KVUnitChooseSource::getUnitSectionTitle() {
  return localizedAll(
      {"unitChoose_sectionTitle_distance", "unitChoose_sectionTitle_weight", "unitChoose_sectionTitle_height"});
}

// Must equal the number of titles getCellTitleInSection gives for the same section.
int64_t KVUnitChooseSource::getCellCountInSection(int64_t section) {
  if (section == 1) return KVAPPLanguage::isKorean() ? 2 : 3;
  return 2;
}

std::vector<std::string> KVUnitChooseSource::getCellTitleInSection(int64_t section) {
  if (section == 0) return localizedAll({"unitChoose_cellTitle_km", "unitChoose_cellTitle_mile"});
  if (section == 1) {
    if (KVAPPLanguage::isKorean()) return localizedAll({"unitChoose_cellTitle_kg", "unitChoose_cellTitle_pound"});
    return localizedAll({"unitChoose_cellTitle_jin", "unitChoose_cellTitle_kg", "unitChoose_cellTitle_pound"});
  }
  return localizedAll({"unitChoose_cellTitle_cm", "unitChoose_cellTitle_inch"});
}

// A Korean list has no jin row, so jin lands on row 0, the kilogram row; other codes serve as row
// numbers there, which relies on kilogram being 0 and pound 1.
int64_t KVUnitChooseSource::weightRowForCode(KVWeightUnit code, bool korean) {
  if (korean) return code == KVWeightUnit::jin ? 0 : static_cast<int64_t>(code);
  switch (code) {
    case KVWeightUnit::jin:
      return 0;
    case KVWeightUnit::kilogram:
      return 1;
    case KVWeightUnit::pound:
      return 2;
    default:
      return static_cast<int64_t>(code);
  }
}

// Undoes weightRowForCode except for jin on a Korean interface: it shows at row 0, which reads
// back as kilogram, so saving that row changes the unit.
KVWeightUnit KVUnitChooseSource::weightCodeForRow(int64_t row, bool korean) {
  if (korean) return KVWeightUnit(row);
  switch (row) {
    case 0:
      return KVWeightUnit::jin;
    case 1:
      return KVWeightUnit::kilogram;
    case 2:
      return KVWeightUnit::pound;
    default:
      return KVWeightUnit(row);
  }
}

std::vector<KVUnitIndexPath> KVUnitChooseSource::getUnitSettingsFormUserInfo() {
  auto profile = KVUserInfo::defaultUserInfo();
  bool korean = KVAPPLanguage::isKorean();
  return {KVUnitIndexPath{0, static_cast<int64_t>(profile->getUserDistanceUnit())},
          KVUnitIndexPath{1, weightRowForCode(profile->getUserWeightUnit(), korean)},
          KVUnitIndexPath{2, static_cast<int64_t>(profile->getUserHeightUnit())}};
}

std::shared_ptr<platform::net::HttpTask> KVUnitChooseSource::updateUnitSettingsCompleted(
    const std::vector<KVUnitIndexPath>& indexPaths, std::function<void(bool)> completed) {
  auto profile = KVUserInfo::defaultUserInfo();
  bool korean = KVAPPLanguage::isKorean();
  // The settings row and the server keep the codes as numbers.
  int64_t distance = static_cast<int64_t>(profile->getUserDistanceUnit());
  int64_t weight = static_cast<int64_t>(profile->getUserWeightUnit());
  int64_t height = static_cast<int64_t>(profile->getUserHeightUnit());
  // The codes start from the profile, so a section without a path keeps its unit; with two paths
  // for one section the later wins. The single path {1, 2} on a non-Korean interface selects pound
  // and leaves distance and height alone.
  for (const KVUnitIndexPath& path : indexPaths) {
    if (path.section == 0) distance = path.row;
    if (path.section == 1) weight = static_cast<int64_t>(weightCodeForRow(path.row, korean));
    if (path.section == 2) height = path.row;
  }
  return KVUserSettingNetworkTask::sessionDataTaskWithDistanceWeightHeightCompeletion(
      distance, weight, height,
      [distance, weight, height, completed](bool success, const std::optional<std::string>&, const base::json&,
                                            int64_t) {
        if (!success) {
          if (completed) completed(false);
          return;
        }
        // Starts from the stored setting because saveToDB deletes a nested row the object lacks;
        // an empty setting would drop the user's goal.
        KVUserSetting setting = KVUserSetting::shareInstance();
        KVUserSettingUnit unit;
        unit.setDistance(distance);
        unit.setWeight(weight);
        unit.setHeight(height);
        setting.setUnit(unit);
        // A user without a stored row gets a setting without an id, which saveToDB refuses.
        setting.setUserID(KVUserInfo::defaultUserInfo()->getUserId());
        base::Status saved = setting.saveToDB();
        if (!saved.ok()) KVERR(base::stringWithFormat("cannot store the unit setting: %@", saved.error()));
        if (completed) completed(saved.ok());
      });
}
