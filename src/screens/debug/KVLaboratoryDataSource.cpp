/*
 * Maps module numbers to pairs of a title and a controller's class name, and merges several
 * numbers into one list. Nothing is kept between calls: the pairs are built afresh, so a merge can
 * move them out without touching the table.
 */
#include "screens/debug/KVLaboratoryDataSource.h"
#include "ui/navigation/ScreenNames.h"

#include <algorithm>

KVLaboratoryModules KVLaboratoryDataSource::datasAryWithModule(long module) {
  switch (module) {
    case 0:
      return {{"积分模块", ui::screen::KVLaboratoryViewController}};
    case 1:
      return {{"转换能量算法测试", ui::screen::KVEnergyConvertionTestsViewController}};
    case 2:
      return {{"切换api环境", ui::screen::KVLaboratoryChangeAPIEnvViewController}};
    case 3:
      return {{"实时log", ui::screen::KVRealTimeLoggerViewController}};
    case 4:
      return {{"导出log", ui::screen::KVImportLogViewController}};
    default:
      return {};
  }
}

long KVLaboratoryDataSource::moduleForKey(const std::string& title) {
  if (title == "积分模块") return 1;
  if (title == "切换api环境") return 2;
  return 0;
}

KVLaboratoryModules KVLaboratoryDataSource::mergedModules(const std::vector<long>& modules) {
  KVLaboratoryModules merged;
  for (long module : modules) {
    for (auto& entry : datasAryWithModule(module)) {
      // Titles are compared, not class names, and the linear search keeps the order of first
      // appearance. For {2, 4, 2} the result is "切换api环境" then "导出log".
      auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& e) { return e.first == entry.first; });
      if (same != merged.end()) {
        same->second = entry.second;
      } else {
        merged.push_back(std::move(entry));
      }
    }
  }
  return merged;
}
