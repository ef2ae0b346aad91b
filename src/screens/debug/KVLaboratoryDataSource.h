#pragma once

#include <string>
#include <utility>
#include <vector>

// Module entries of the laboratory: pairs of a module's title and the class
// name of the controller that opens it, in the order they were merged.
using KVLaboratoryModules = std::vector<std::pair<std::string, std::string>>;

// The laboratory's table of modules. Class-level only.
class KVLaboratoryDataSource {
 public:
  // The entry of a module number 0 to 4; empty for any other number.
  static KVLaboratoryModules datasAryWithModule(long module);
  // 1 for "积分模块", 2 for "切换api环境", 0 for any other title.
  static long moduleForKey(const std::string& title);
  // The entries of `modules`, merged in order (a title seen again keeps its
  // first place and takes the later class).
  static KVLaboratoryModules mergedModules(const std::vector<long>& modules);
};
