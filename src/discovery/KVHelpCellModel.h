#pragma once

#include <optional>
#include <string>

// One answer of a help page: its title, its explanation and the name of its
// picture among the application's images. A plain value.
class KVHelpCellModel {
 public:
  KVHelpCellModel() = default;
  static KVHelpCellModel initWithMainInfoDetailInfoHelpImageName(std::string mainInfo,
                                                                 std::optional<std::string> detailInfo,
                                                                 std::optional<std::string> helpImageName);

  std::string mainInfo;
  std::optional<std::string> detailInfo;
  std::optional<std::string> helpImageName;

  bool operator==(const KVHelpCellModel&) const = default;
};
