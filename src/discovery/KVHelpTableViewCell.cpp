/*
 * Draws one help answer and works out how tall its row must be. heightForModel computes the height
 * from the model alone, without a cell, and layoutSubviews later gives the explanation what the
 * row has left, so both must use the same constants and the same text width.
 * configureWithHelpModel fills the parts made by buildLayout and records whether there is a
 * picture, which moves the title and the explanation up or down.
 */
#include "discovery/KVHelpTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "discovery/KVHelpCellModel.h"
#include "discovery/detail/Images.h"
#include "platform/ui/Outlets.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {

constexpr double kMargin = 16;
constexpr double kPictureTop = 16;
constexpr double kPictureHeight = 124;
constexpr double kTitleHeight = 22;
// The title's top with a picture and without one; the explanation follows 8 below.
constexpr double kTitleTopUnderPicture = 152;
constexpr double kTitleTopAlone = 26;
constexpr double kDetailGap = 8;
// Below the explanation: the row heights less the explanation's top.
constexpr double kBottomMargin =
    KVHelpTableViewCell::kHeightWithPicture - kTitleTopUnderPicture - kTitleHeight - kDetailGap;
static_assert(kBottomMargin == KVHelpTableViewCell::kHeightWithoutPicture - kTitleTopAlone - kTitleHeight - kDetailGap);

// Shared by measuring and layout: if the two used different widths, the text would wrap into
// another number of lines than the row was sized for.
double detailWidth() { return platform::ui::Screen::main().bounds().size.width - KVHelpTableViewCell::kDetailInset; }

}  // namespace

KVHelpTableViewCell::KVHelpTableViewCell(std::string reuseIdentifier)
    : TableViewCell(platform::ui::TableViewCellStyle::plain, std::move(reuseIdentifier)) {}

std::shared_ptr<platform::ui::View> KVHelpTableViewCell::buildLayout() {
  auto cell = platform::ui::TableViewCell::make<KVHelpTableViewCell>();
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  cell->setBackgroundColor(platform::ui::Color::white());
  auto picture = platform::ui::ImageView::create();
  picture->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  picture->setAccessibilityIdentifier(kImageId);
  auto title = platform::ui::Label::create();
  title->setFont(KVAppFonts::boldSystemFontOfSize(17));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setAccessibilityIdentifier(kMainInfoId);
  auto detail = platform::ui::Label::create();
  detail->setFont(KVAppFonts::systemFontOfSize(kDetailFontSize));
  detail->setTextColor(KVAppColor::kvLightGrayTextColor());
  detail->setAccessibilityIdentifier(kDetailInfoId);
  // Zero lifts the line limit, so the text can wrap to the height that heightForModel measured.
  detail->setNumberOfLines(0);
  for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{picture, title, detail}) {
    cell->contentView()->addSubview(part);
  }
  // The outlets are weak: once the local pointers go, the content view has to keep the parts
  // alive.
  cell->helpImageView = picture;
  cell->mainInfoLabel = title;
  cell->detailInfoLabel = detail;
  return cell;
}

// A reused cell still holds its former answer, so each part is overwritten, an absent explanation
// by an empty text and an absent picture by null.
void KVHelpTableViewCell::configureWithHelpModel(const KVHelpCellModel& model) {
  if (auto title = mainInfoLabel.lock()) title->setText(model.mainInfo);
  if (auto detail = detailInfoLabel.lock()) detail->setText(model.detailInfo.value_or(""));
  hasPicture_ = model.helpImageName.has_value();
  if (auto picture = helpImageView.lock()) {
    picture->setImage(hasPicture_ ? discovery::detail::namedImage(*model.helpImageName) : nullptr);
    picture->setHidden(!hasPicture_);
  }
  // The title's top depends on hasPicture_, so the frames have to be worked out again even when
  // the row keeps its size.
  setNeedsLayout();
}

double KVHelpTableViewCell::heightForModel(const KVHelpCellModel& model) {
  const double base = model.helpImageName ? kHeightWithPicture : kHeightWithoutPicture;
  if (!model.detailInfo) return base;
  const platform::graphics::AttributedString text(*model.detailInfo,
                                                  {.font = KVAppFonts::systemFontOfSize(kDetailFontSize)});
  const double measured = platform::graphics::TextMeasurer::installed()->sizeFor(text, detailWidth()).height;
  // The ceiling keeps a fractional text height from cutting the last line: 39.2 measured under a
  // picture gives 204 + 40 = 244.
  return std::max(base, base + std::ceil(measured));
}

void KVHelpTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double titleTop = hasPicture_ ? kTitleTopUnderPicture : kTitleTopAlone;
  if (auto picture = helpImageView.lock()) {
    picture->setFrame(Rect::make(kMargin, kPictureTop, b.size.width - 2 * kMargin, kPictureHeight));
  }
  if (auto title = mainInfoLabel.lock()) {
    title->setFrame(Rect::make(kDetailInset / 2, titleTop, detailWidth(), kTitleHeight));
  }
  if (auto detail = detailInfoLabel.lock()) {
    // Undoes heightForModel's sum: in a row of 244 with a picture the top is 152 + 22 + 8 = 182,
    // and 244 - 182 - 22 leaves 40 for the text. Without an explanation the result is 0.
    const double top = titleTop + kTitleHeight + kDetailGap;
    // A label centres its text: the box is the measured text's height.
    detail->setFrame(
        Rect::make(kDetailInset / 2, top, detailWidth(), std::max(0.0, b.size.height - top - kBottomMargin)));
  }
}
