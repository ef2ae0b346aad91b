#pragma once

#include <memory>
#include <string>
#include <vector>

// A row of the older band reminder list: an image name, a title and a
// one-line explanation, and whether it is drawn enabled.
struct KVBandRemindItem {
  std::string iconName;
  std::string titleName;
  std::string subtitleName;
  bool enabled = false;
};

// The older list's two fixed rows, the call reminder and the alarms, with
// their fixed Chinese texts (no string table). One shared instance. Main thread.
class KVBandRemindCellContent {
 public:
  using Item = std::shared_ptr<KVBandRemindItem>;

  static std::shared_ptr<KVBandRemindCellContent> shareInstance();
  // Always disabled.
  static Item bandRemindItemWithIconImageWithTitleWithSubTitle(std::string iconName, std::string title,
                                                               std::string subtitle);

  KVBandRemindCellContent();
  const std::vector<Item>& contentArray() const { return contentArray_; }

 private:
  std::vector<Item> contentArray_;
};
