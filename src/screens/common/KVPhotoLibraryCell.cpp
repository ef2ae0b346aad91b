/*
 * Builds an album row and places its views: a square thumbnail at the left, with the title above
 * the count beside it. Layout works from the content view's current size and uses the views that
 * build made.
 */
#include "screens/common/KVPhotoLibraryCell.h"

#include <algorithm>

#include "ui/style/KVAppFonts.h"

namespace {

using platform::ui::Color;
using platform::ui::Rect;

constexpr double kThumbnailSide = 48;
constexpr double kMargin = 12;

}  // namespace

KVPhotoLibraryCell::KVPhotoLibraryCell() : TableViewCell(platform::ui::TableViewCellStyle::plain, kReuseIdentifier) {}

void KVPhotoLibraryCell::build() {
  TableViewCell::build();
  setBackgroundColor(Color::clear());
  contentView()->setBackgroundColor(Color::clear());
  imgView = platform::ui::ImageView::create();
  imgView->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  // Aspect fill lets a photo that is not square spill over the frame; clipping cuts it to the
  // thumbnail.
  imgView->setClipsToBounds(true);
  imgView->setBackgroundColor(Color::fromWhite(0.25));
  titleLbl = platform::ui::Label::create();
  titleLbl->setFont(KVAppFonts::systemFontOfSize(16));
  titleLbl->setTextColor(Color::white());
  countLbl = platform::ui::Label::create();
  countLbl->setFont(KVAppFonts::systemFontOfSize(13));
  countLbl->setTextColor(Color::fromWhite(0.6));
  for (const auto& view :
       {std::static_pointer_cast<platform::ui::View>(imgView), std::static_pointer_cast<platform::ui::View>(titleLbl),
        std::static_pointer_cast<platform::ui::View>(countLbl)}) {
    contentView()->addSubview(view);
  }
  auto selected = platform::ui::View::create();
  selected->setBackgroundColor(Color::fromWhite(1, 0.09));
  setSelectedBackgroundView(selected);
}

void KVPhotoLibraryCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect bounds = contentView()->bounds();
  // Centres the thumbnail: in a row 64 high it starts at 8.
  const double top = (bounds.size.height - kThumbnailSide) / 2;
  imgView->setFrame(Rect::make(kMargin, top, kThumbnailSide, kThumbnailSide));
  const double textX = kMargin * 2 + kThumbnailSide;
  // Text starts at 72, so a row narrower than 84 would give a negative width without the floor of
  // 0.
  const double textWidth = std::max(0.0, bounds.size.width - textX - kMargin);
  titleLbl->setFrame(Rect::make(textX, top, textWidth, 26));
  // The count sits 2 below the title and ends at top + 46, inside the thumbnail's 48.
  countLbl->setFrame(Rect::make(textX, top + 28, textWidth, 18));
}
