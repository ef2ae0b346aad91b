#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The Me page's row kinds; the numbers are fixed.
enum KVProfileItemType : int64_t {
  KVProfileItemTypeMyGoal = 1,
  KVProfileItemTypeMission = 2,
  KVProfileItemTypeThirdApp = 3,
  KVProfileItemTypeUnits = 5,
  KVProfileItemTypeHelp = 6,
  KVProfileItemTypeFeedback = 7,
  KVProfileItemTypeAbout = 8,
  KVProfileItemTypeLogout = 9,
};

// One row of the Me page: its icon picture, its title (localised already)
// and its kind.
struct KVProfileCellModel {
  std::string iconName;
  std::string itemName;
  int64_t itemType = 0;

  static std::shared_ptr<const KVProfileCellModel> initWithIconNameItemNameItemType(std::string iconName,
                                                                                    std::string itemName,
                                                                                    int64_t itemType);
};
using KVProfileCellModelPtr = std::shared_ptr<const KVProfileCellModel>;

// The Me page's sections, built on first read and kept for the factory's
// life: my goal (and the missions while the energy feature is on); connected
// apps and units; help (energy on), feedback and about; log out. The energy
// switch is read once, at that first read. One factory per page; main thread.
class KVProfileCellModelFactory {
 public:
  using Sections = std::vector<std::vector<KVProfileCellModelPtr>>;
  // The missions row's title, a fixed text.
  static constexpr const char* kMissionTitle = "我的任务";

  const Sections& profileCellModels();

 private:
  Sections sections_;
  bool built_ = false;
};
