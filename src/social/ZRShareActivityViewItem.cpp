/*
 * Turns two bit masks, the targets wanted and the platforms usable, into the list of items that
 * the share sheet shows. The factory hands both to
 * shareCollectionViewCellItemsWithTypeEnablePlatform, which walks a fixed table, drops targets
 * that were not asked for or do not belong to the region, and marks the rest as usable or greyed.
 */
#include "social/ZRShareActivityViewItem.h"

#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"

namespace {

enum class Region { any, china, elsewhere };

// One row of the table. `type` is tested against the mask of wanted targets and `platformBit`
// against the mask of usable platforms; the two masks are separate sets of bits and must not be
// mixed up.
struct Target {
  uint64_t type;
  const char* titleKey;
  const char* image;
  const char* highlightedImage;
  const char* disabledImage;
  uint64_t platformBit;
  Region region;
};

// The order here is the order in the grid, whatever the masks say. WeChat and Moments share a
// platform bit, as do QQ and QZone, so each pair is usable or greyed together. A new target also
// needs a case in the sheet's platformTitleOfTarget, or its toast names no app.
constexpr Target kTargets[] = {
    {ZRShareActivityTypeWeChat, "share_blog_weixin", "zr_share_wechat_icon", "zr_share_wechat_highlighted_icon",
     "zr_share_wechat_dis_icon", ZRShareEnablePlatformWeChat, Region::any},
    {ZRShareActivityTypeMoments, "share_blog_pengyouquan", "zr_share_friends_icon", "zr_share_friends_highlighted_icon",
     "zr_share_friends_dis_icon", ZRShareEnablePlatformWeChat, Region::any},
    {ZRShareActivityTypeWeibo, "share_blog_weibo", "zr_share_weibo_icon", "zr_share_weibo_highlighted_icon",
     "zr_share_weibo_dis_icon", ZRShareEnablePlatformWeibo, Region::any},
    {ZRShareActivityTypeQQ, "share_blog_qq", "zr_share_qq_icon", "zr_share_qq_highlighted_icon", "zr_share_qq_dis_icon",
     ZRShareEnablePlatformQQ, Region::any},
    {ZRShareActivityTypeQZone, "share_blog_qq_zone", "zr_share_qqzone_icon", "zr_share_qqzone_highlighted_icon",
     "zr_share_qqzone_dis_icon", ZRShareEnablePlatformQQ, Region::china},
    {ZRShareActivityTypeFacebook, "share_blog_facebook", "zr_share_facebook_icon", "zr_share_facebook_highlighted_icon",
     "zr_share_facebook_dis_icon", ZRShareEnablePlatformFacebook, Region::elsewhere},
};

}  // namespace

std::shared_ptr<ZRShareCollectionViewCellItem>
ZRShareCollectionViewCellItem::initWithTypeTitleNameImageNameHighlightedImageNameDisableImageName(
    uint64_t type, std::string titleName, std::string imageName, std::string highlightedImageName,
    std::string disableImageName) {
  auto item = std::make_shared<ZRShareCollectionViewCellItem>();
  item->type = type;
  item->titleName = std::move(titleName);
  item->imageName = std::move(imageName);
  item->highlightedImageName = std::move(highlightedImageName);
  item->disableImageName = std::move(disableImageName);
  return item;
}

// Worked out at each call, so it follows `enable`, which the list builder sets only after the item
// is made.
platform::ui::Color ZRShareCollectionViewCellItem::titleColor() const {
  return enable ? platform::ui::Color::black() : platform::ui::Color::black().withAlpha(0.36);
}

std::shared_ptr<ZRShareActivityViewItem> ZRShareActivityViewItem::initWithShareActivityTypeEnablePlatform(
    uint64_t shareActivityType, uint64_t enablePlatform) {
  auto item = std::make_shared<ZRShareActivityViewItem>();
  item->shareCCCellItems = shareCollectionViewCellItemsWithTypeEnablePlatform(shareActivityType, enablePlatform);
  return item;
}

ZRShareActivityViewItem::CellItems ZRShareActivityViewItem::shareCollectionViewCellItemsWithTypeEnablePlatform(
    uint64_t shareActivityType, uint64_t enablePlatform) {
  // Asked once per list, so all rows are judged by the same answer; a list already built does not
  // follow a later change.
  const bool china = KVAPPLanguage::isLocalChina();
  CellItems items;
  for (const Target& t : kTargets) {
    // A mask of 0 skips every row and gives an empty list.
    if ((shareActivityType & t.type) == 0) continue;
    // QZone is kept only when `china` is true and Facebook only when it is false, so at most five
    // of the six rows come through.
    if ((t.region == Region::china && !china) || (t.region == Region::elsewhere && china)) continue;
    auto item = ZRShareCollectionViewCellItem::initWithTypeTitleNameImageNameHighlightedImageNameDisableImageName(
        t.type, base::localized(t.titleKey), t.image, t.highlightedImage, t.disabledImage);
    // An unusable platform greys its target but does not remove it: asking for WeChat and Weibo
    // with only the Weibo bit usable gives two items, the first with `enable` false.
    item->enable = (enablePlatform & t.platformBit) != 0;
    items.push_back(std::move(item));
  }
  return items;
}
