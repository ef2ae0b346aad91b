#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"

// The share targets, a bit each (also a cell item's type).
enum ZRShareActivityType : uint64_t {
  ZRShareActivityTypeWeChat = 1,
  ZRShareActivityTypeMoments = 2,
  ZRShareActivityTypeWeibo = 4,
  ZRShareActivityTypeQQ = 8,
  ZRShareActivityTypeQZone = 16,
  ZRShareActivityTypeFacebook = 32,
  ZRShareActivityTypeAll = 63,
};

// The platforms found on the phone, a bit each (not the target bits).
enum ZRShareEnablePlatform : uint64_t {
  ZRShareEnablePlatformAlways = 1,
  ZRShareEnablePlatformWeChat = 2,
  ZRShareEnablePlatformQQ = 4,
  ZRShareEnablePlatformWeibo = 8,
  ZRShareEnablePlatformFacebook = 32,
};

// One target of the share sheet; `enable` is set after creation.
class ZRShareCollectionViewCellItem {
 public:
  static std::shared_ptr<ZRShareCollectionViewCellItem>
  initWithTypeTitleNameImageNameHighlightedImageNameDisableImageName(uint64_t type, std::string titleName,
                                                                     std::string imageName,
                                                                     std::string highlightedImageName,
                                                                     std::string disableImageName);

  uint64_t type = 0;
  std::string titleName;  // localised already
  std::string imageName;
  std::string highlightedImageName;
  std::string disableImageName;
  bool enable = false;

  // The normal icon when enabled, else the greyed one.
  const std::string& iconImageName() const { return enable ? imageName : disableImageName; }
  // Black when enabled, else black at alpha 0.36.
  platform::ui::Color titleColor() const;
};

// Which targets the sheet shows and which of them are usable, from the
// wanted targets and the installed platforms. In display order: WeChat,
// Moments, Weibo, QQ, then QZone where the phone's region is China
// (KVAPPLanguage::isLocalChina) or Facebook elsewhere; each shown when its
// bit is wanted, usable when its platform is installed.
class ZRShareActivityViewItem {
 public:
  using CellItems = std::vector<std::shared_ptr<ZRShareCollectionViewCellItem>>;

  static std::shared_ptr<ZRShareActivityViewItem> initWithShareActivityTypeEnablePlatform(uint64_t shareActivityType,
                                                                                          uint64_t enablePlatform);
  static CellItems shareCollectionViewCellItemsWithTypeEnablePlatform(uint64_t shareActivityType,
                                                                      uint64_t enablePlatform);

  CellItems shareCCCellItems;
};
