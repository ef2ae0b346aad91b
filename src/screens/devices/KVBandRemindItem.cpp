/*
 * Builds the two fixed rows when the content object is constructed and hands that object out
 * through a shared slot.
 */
#include "screens/devices/KVBandRemindItem.h"

#include "base/SharedInstance.h"

namespace {

// The holder is allocated on first use and never deleted, so its destructor doesn't run at program
// exit.
base::SharedInstance<KVBandRemindCellContent>& slot() {
  static auto* instance = new base::SharedInstance<KVBandRemindCellContent>();
  return *instance;
}

}  // namespace

std::shared_ptr<KVBandRemindCellContent> KVBandRemindCellContent::shareInstance() { return slot().get(); }

KVBandRemindCellContent::Item KVBandRemindCellContent::bandRemindItemWithIconImageWithTitleWithSubTitle(
    std::string iconName, std::string title, std::string subtitle) {
  auto item = std::make_shared<KVBandRemindItem>();
  item->iconName = std::move(iconName);
  item->titleName = std::move(title);
  item->subtitleName = std::move(subtitle);
  item->enabled = false;
  return item;
}

// Row order matters: the list screen chooses what to open by index.
KVBandRemindCellContent::KVBandRemindCellContent()
    : contentArray_{bandRemindItemWithIconImageWithTitleWithSubTitle("", "来电提醒", "来电时手环震动，不错过电话"),
                    bandRemindItemWithIconImageWithTitleWithSubTitle("", "闹钟", "手环震动叫醒，不打扰别人")} {}
