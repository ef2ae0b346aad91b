/*
 * Feeds a table with made-up runs whose text and badge colour are computed from the row number
 * alone, so the same row looks the same on every call. Cells are built once with three subviews
 * and then refilled on reuse.
 */
#include "ui/lists/SampleRunRows.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace ui {

using platform::graphics::Color;

Color SampleRunRows::badgeColour(size_t row) {
  // The colours repeat every 12 rows. Row 3, like row 15, has hue 0.25 and gives red 0.475, green
  // 0.675 and blue 0.8; every component stays between 0 and 1.
  const double hue = static_cast<double>(row % 12) / 12;
  return {0.3 + 0.7 * hue, 0.8 - 0.5 * hue, 0.5 + 0.4 * (1 - hue), 1};
}

std::string SampleRunRows::title(size_t row) { return "Morning run " + std::to_string(row + 1); }

std::string SampleRunRows::detail(size_t row) {
  // Row 13 gives 3 + 4 = 7 and a last digit of 3, so the text starts "7.3 km, 6'13".
  return std::to_string(3 + row % 9) + "." + std::to_string(row % 10) + " km, 6'1" + std::to_string(row % 10) +
         "\" a km";
}

size_t SampleRunRows::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return kRows; }

std::shared_ptr<platform::ui::TableViewCell> SampleRunRows::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifier("run");
  if (!cell) {
    cell = platform::ui::TableViewCell::make(platform::ui::TableViewCellStyle::plain, "run");
    cell->contentView()->addSubview(platform::ui::ImageView::create(kBadge));
    auto titleLabel = platform::ui::Label::create(kTitle);
    titleLabel->setFont(titleFont());
    cell->contentView()->addSubview(titleLabel);
    auto detailLabel = platform::ui::Label::create(kDetail);
    detailLabel->setFont(detailFont());
    detailLabel->setTextColor(detailColour());
    cell->contentView()->addSubview(detailLabel);
  }
  const auto& views = cell->contentView()->subviews();
  // The unchecked casts here and below rely on the order in which the subviews were added above:
  // badge, title, detail. Changing that order means changing these indices too.
  static_cast<platform::ui::ImageView&>(*views[0]).setImage(std::make_shared<const platform::graphics::Image>(
      platform::graphics::Image::filled(badgeColour(path.row), kBadge.size, platform::ui::Screen::main().scale())
          .value()));
  static_cast<platform::ui::Label&>(*views[1]).setText(title(path.row));
  static_cast<platform::ui::Label&>(*views[2]).setText(detail(path.row));
  return cell;
}

}  // namespace ui
