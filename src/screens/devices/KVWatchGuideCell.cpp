/*
 * Lays out and fills one row of the watch guide. buildLayout makes two wrapping labels and a
 * picture and tags them with identifiers; build looks the same identifiers up to set the outlets,
 * which configureWithModel fills and layoutSubviews stacks from top to bottom. The outlets are
 * tested before use, so a part that was not found is skipped and the others still appear.
 */
#include "screens/devices/KVWatchGuideCell.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;
using screens::devices::detail::imageNamed;

namespace {

constexpr double kMargin = 20;
constexpr double kTop = 16;

}  // namespace

std::shared_ptr<platform::ui::View> KVWatchGuideCell::buildLayout() {
  auto content = platform::ui::View::create();
  auto title = platform::ui::Label::create();
  title->setAccessibilityIdentifier(kTitleId);
  title->setFont(KVAppFonts::boldSystemFontOfSize(16));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setNumberOfLines(0);
  content->addSubview(title);
  auto text = platform::ui::Label::create();
  text->setAccessibilityIdentifier(kContentId);
  text->setFont(KVAppFonts::systemFontOfSize(14));
  text->setTextColor(KVAppColor::kvLightGrayTextColor());
  text->setNumberOfLines(0);
  content->addSubview(text);
  auto picture = platform::ui::ImageView::create();
  picture->setAccessibilityIdentifier(kImageId);
  picture->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  content->addSubview(picture);
  return content;
}

void KVWatchGuideCell::build() {
  TableViewCell::build();
  auto content = looks::addCellContent(*this, kNibName, buildLayout);
  titleLabel = outlet<platform::ui::Label>(content, kTitleId);
  contentLabel = outlet<platform::ui::Label>(content, kContentId);
  guideImageView = outlet<platform::ui::ImageView>(content, kImageId);
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
}

void KVWatchGuideCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = looks::fitCellContent(*this);
  const double width = b.size.width - 2 * kMargin;
  double y = kTop;
  // y carries the end of one label on to the next, with 6 points between; a missing label leaves y
  // alone, so what follows moves up.
  for (const auto& text : {titleLabel, contentLabel}) {
    if (text) y = looks::placeWrappedLabel(text.get(), kMargin, y, width) + 6;
  }
  // The picture takes the height the texts leave: in a row 220 high with y at 80 it starts at 84,
  // is 128 high and ends 8 above the bottom. The floor at 0 catches texts that fill the row.
  if (guideImageView)
    guideImageView->setFrame(Rect::make(kMargin, y + 4, width, std::max(0.0, b.size.height - y - 12)));
}

void KVWatchGuideCell::configureWithModel(const KVWatchGuideCellModel& model) {
  if (titleLabel) titleLabel->setText(model.guideTitle);
  if (contentLabel) contentLabel->setText(model.guideContent);
  if (guideImageView) guideImageView->setImage(imageNamed(model.guideImageName));
  // New texts can wrap to other heights, so a reused cell has to be stacked again.
  setNeedsLayout();
}
