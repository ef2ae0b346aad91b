/*
 * Builds a list row with an icon and two lines of text, and places those views later. Building
 * sets no frames, so the layout call has to follow, and again whenever the row's bounds change.
 */
#include "screens/devices/detail/IconTitleRow.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/style/KVAppFonts.h"

namespace screens::devices::detail {

namespace {

constexpr double kSide = 16;
constexpr double kIconSide = 36;
constexpr double kTextLeft = 68;
constexpr double kTextGap = 8;

}  // namespace

std::shared_ptr<platform::ui::View> buildIconTitleRow(const char* iconId, const char* titleId, const char* subTitleId) {
  auto content = platform::ui::View::create();
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(iconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(icon);
  auto title = platform::ui::Label::create();
  title->setAccessibilityIdentifier(titleId);
  title->setFont(KVAppFonts::systemFontOfSize(16));
  content->addSubview(title);
  auto subTitle = platform::ui::Label::create();
  subTitle->setAccessibilityIdentifier(subTitleId);
  subTitle->setFont(KVAppFonts::systemFontOfSize(13));
  content->addSubview(subTitle);
  return content;
}

void layoutIconTitleRow(const platform::ui::Rect& bounds, double right, platform::ui::ImageView* icon,
                        platform::ui::Label* title, platform::ui::Label* subTitle) {
  using platform::ui::Rect;
  const double h = bounds.size.height;
  // Centred by height: in a 64-point row its top is (64 - 36) / 2 = 14. It ends at 16 + 36 = 52,
  // which leaves 16 points before the texts.
  if (icon) icon->setFrame(Rect::make(kSide, (h - kIconSide) / 2, kIconSide, kIconSide));
  // With `right` at 320 the texts are 320 - 8 - 68 = 244 wide. Below 76 the result would be
  // negative, so it stops at 0.
  const double width = std::max(0.0, right - kTextGap - kTextLeft);
  // Both lines hang from the row's middle: at height 64 the title spans 8 to 30 and the subtitle
  // 34 to 54. The 4-point gap stays the same at other heights.
  if (title) title->setFrame(Rect::make(kTextLeft, h / 2 - 24, width, 22));
  if (subTitle) subTitle->setFrame(Rect::make(kTextLeft, h / 2 + 2, width, 20));
}

}  // namespace screens::devices::detail
