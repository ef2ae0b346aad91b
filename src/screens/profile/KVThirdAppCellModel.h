#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The connected-apps screen's row kinds; the numbers are fixed.
enum KVThirdAppItemType : uint64_t {
  KVThirdAppItemTypeWeChat = 0,
  KVThirdAppItemTypeAppleHealth = 2,
};

// One row of the connected-apps screen: icon picture, title (localised
// already), the connected account's nickname (or empty) and its kind. The
// screen rewrites the WeChat row's title and nickname as the bind state
// changes.
struct KVThirdAppCellModel {
  std::string iconName;
  std::string itemName;
  std::string nickName;
  uint64_t itemType = 0;

  static std::shared_ptr<KVThirdAppCellModel> initWithIconNameItemNameItemType(std::string iconName,
                                                                               std::string itemName, uint64_t itemType);
};
using KVThirdAppCellModelPtr = std::shared_ptr<KVThirdAppCellModel>;

// The rows, one section: WeChat, then Apple Health. Built on first read and
// kept for the run (forgotten between tests). Main thread.
class KVThirdAppCellModelFactory {
 public:
  using Sections = std::vector<std::vector<KVThirdAppCellModelPtr>>;

  static std::shared_ptr<KVThirdAppCellModelFactory> sharedInstance();
  const Sections& thirdAppCellModels();

 private:
  Sections sections_;
};
