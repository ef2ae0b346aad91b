/*
 * Builds the text row of a profile form and turns profile values into the text it shows. The
 * static text functions format a birthday, height, weight or step goal as plain text;
 * setCellLabelAttribute then finds the number runs, styles them in the form's colour and gives the
 * label the result with its own alignment. build must run before the cell is configured, since the
 * labels are made there. The static functions touch no cell state, and the ruler row shares the
 * search, styling and alignment ones.
 */
#include "screens/common/KVProfileDetailCell.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "screens/common/KVProfileDetailForm.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::graphics::AttributedString;
using platform::graphics::TextAttributes;
using platform::graphics::TextRange;
using platform::ui::Rect;

namespace {

constexpr double kTitleFontSize = 16;
constexpr double kUnitFontSize = 12;
constexpr double kNumberFontSize = 17;
constexpr double kSpaceSize = 14;
constexpr double kMargin = 16;

// The bar and the point count as part of a number, so "70.25" is one run, while "1990-05" splits
// at the hyphen into two.
bool isNumberOrPoint(char c) { return (c >= '0' && c <= '9') || c == '|' || c == '.'; }

// Rounds to the nearest 1/`per` in single precision, halves away from zero,
// and keeps the result within the unit's range.
double roundedWithin(double value, float per, float low, float high) {
  // With `per` 4, 70.13 becomes 280.52, rounds to 281 and gives 70.25; with `per` 2, 150.2 gives
  // 300.4, then 300 and 150.
  const float rounded = std::round(static_cast<float>(value) * per) / per;
  // Comparisons with NaN are false, so the test is negated; written as rounded < low it would let
  // NaN through.
  if (!(rounded >= low)) return low;  // NaN included
  return std::min(rounded, high);
}

}  // namespace

void KVProfileDetailCell::build() {
  KVMDTableViewCell::build();
  labelItemName_ = platform::ui::Label::create();
  labelItemName_->setFont(KVAppFonts::systemFontOfSize(kTitleFontSize));
  labelItemName_->setTextColor(KVAppColor::kvDarkTextColor());
  labelItemDetailName_ = platform::ui::Label::create();
  labelItemDetailName_->setTextAlignment(platform::ui::TextAlignment::right);
  labelItemDetailName_->setTextColor(KVAppColor::kvLightGrayTextColor());
  segmentedControl_ = platform::ui::SegmentedControl::create({});
  segmentedControl_->setHidden(true);
  contentView()->addSubview(labelItemName_);
  contentView()->addSubview(labelItemDetailName_);
  contentView()->addSubview(segmentedControl_);
  contentView()->setBackgroundColor(platform::ui::Color::white());
}

void KVProfileDetailCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect box = contentView()->bounds();
  // Two equal halves between the margins: in a 375-point row each is 171.5 wide, the title from 16
  // and the value from 187.5 to 359.
  const double half = (box.size.width - 2 * kMargin) / 2;
  labelItemName_->setFrame(Rect::make(kMargin, 0, half, box.size.height));
  labelItemDetailName_->setFrame(Rect::make(kMargin + half, 0, half, box.size.height));
}

void KVProfileDetailCell::configureWithModel(const KVProfileDetailCellModelPtr& rowModel) {
  model = rowModel;
  // Only the title is set here, and a null model clears it. The value label keeps its text until
  // setCellLabelAttribute is called.
  labelItemName_->setText(rowModel ? rowModel->itemName : std::string());
}

void KVProfileDetailCell::setHighlighted(bool highlighted, bool animated) {
  KVMDTableViewCell::setHighlighted(highlighted, animated);
  contentView()->setBackgroundColor(highlighted ? KVAppColor::kvCellSelectionColor() : platform::ui::Color::white());
}

// Walks UTF-8 bytes but answers UTF-16 positions. The bytes of a multi-byte character are all 0x80
// or above, so none is taken for a digit. With a three-byte character after "1990", a following
// "05" starts at byte 7 but at UTF-16 index 5.
std::vector<TextRange> KVProfileDetailCell::searchNumberAndPointWithString(const std::string& text) {
  std::vector<TextRange> ranges;
  const AttributedString measured(text);
  const std::string& valid = measured.string();
  size_t i = 0;
  while (i < valid.size()) {
    if (!isNumberOrPoint(valid[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < valid.size() && isNumberOrPoint(valid[end])) ++end;
    const size_t start = measured.utf16Index(i);
    ranges.push_back(TextRange{start, measured.utf16Index(end) - start});
    i = end;
  }
  return ranges;
}

AttributedString KVProfileDetailCell::valueText(const std::string& text, const platform::graphics::Color& numberColor,
                                                const std::optional<platform::graphics::Color>& unitColor) {
  AttributedString styled(
      text, TextAttributes{.font = KVAppFonts::systemFontOfSize(kUnitFontSize), .foregroundColor = unitColor});
  const std::vector<TextRange> runs = searchNumberAndPointWithString(text);
  // From the last run to the first, so that the earlier ranges stay valid.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    (void)styled.setAttributes(
        TextAttributes{.font = KVAppFonts::boldSystemFontOfSize(kNumberFontSize), .foregroundColor = numberColor},
        *run);
    // The space after the run goes in before the one in front of it, because inserting at the
    // location first would shift the run's end. For "170cm" a space goes in at 3, and none in
    // front, as the run opens the text.
    if (run->end() < styled.length()) {
      (void)styled.insert(KVMDStyleHelper::spaceAttributedStringOfSize(kSpaceSize), run->end());
    }
    if (run->location > 0) (void)styled.insert(KVMDStyleHelper::spaceAttributedStringOfSize(kSpaceSize), run->location);
  }
  return styled;
}

void KVProfileDetailCell::setCellLabelAttribute(const std::string& text) {
  auto form = controller.lock();
  // Without a live form the numbers take the app's tint colour.
  const platform::ui::Color number = form ? form->yellowColor() : KVAppColor::kvAppTintColor();
  labelItemDetailName_->setAttributedText(
      alignedAs(*labelItemDetailName_, valueText(text, number, KVAppColor::kvLightGrayTextColor())));
}

// Labels and attributed texts have separate alignment enums, so each case is mapped by hand. The
// style covers the full length, inserted spaces included.
AttributedString KVProfileDetailCell::alignedAs(const platform::ui::Label& label, AttributedString text) {
  platform::graphics::ParagraphStyle paragraph;
  switch (label.textAlignment()) {
    case platform::ui::TextAlignment::left:
      paragraph.alignment = platform::graphics::TextAlignment::left;
      break;
    case platform::ui::TextAlignment::center:
      paragraph.alignment = platform::graphics::TextAlignment::center;
      break;
    case platform::ui::TextAlignment::right:
      paragraph.alignment = platform::graphics::TextAlignment::right;
      break;
  }
  (void)text.addAttributes(TextAttributes{.paragraphStyle = paragraph}, TextRange{0, text.length()});
  return text;
}

std::optional<std::string> KVProfileDetailCell::birthdayText(const std::string& birthday) {
  const std::vector<TextRange> runs = searchNumberAndPointWithString(birthday);
  // A point joins digits, so "1990.05" is a single run and gives no text.
  if (runs.size() != 2) return std::nullopt;
  const AttributedString measured(birthday);
  // A run is pure ASCII, so its UTF-16 length is also its byte count and only the start needs
  // converting. "1990-05" gives "1990" and "05".
  auto part = [&](const TextRange& r) { return measured.string().substr(measured.byteOffset(r.location), r.length); };
  return base::stringWithFormat(base::localized("profileDetail_yearAndMonth"), part(runs[0]), part(runs[1]));
}

std::optional<std::string> KVProfileDetailCell::heightText(int64_t unit, double centimetres, double inches) {
  if (unit == 0) return base::stringWithFormat(base::localized("profileDetail_cm"), centimetres);
  if (unit != 1) return std::nullopt;
  // Whole inches; a value no integer holds shows as 0.
  const int64_t whole = std::isfinite(inches) && std::fabs(inches) < 1e9 ? static_cast<int64_t>(inches) : 0;
  // Inches of 69.8 were cut to 69, which shows as 5 feet 9 inches.
  return base::stringWithFormat("%d%@%d%@", whole / 12, base::localized("profile_detail_foot"), whole % 12,
                                base::localized("profile_detail_inch"));
}

// Nothing is converted between units, only rounded and clamped: 700 in kilograms shows as 635.
std::optional<std::string> KVProfileDetailCell::weightText(int64_t unit, double weight) {
  switch (unit) {
    case 0:
      return base::stringWithFormat(base::localized("profileDetail_kg"), roundedWithin(weight, 4, 3, 635));
    case 1:
      return base::stringWithFormat(base::localized("profileDetail_pound"), roundedWithin(weight, 2, 6, 1399));
    case 2:
      return base::stringWithFormat(base::localized("profileDetail_catty"), roundedWithin(weight, 2, 6, 1270));
    default:
      return std::nullopt;
  }
}

std::string KVProfileDetailCell::stepText(int64_t goal) {
  return base::stringWithFormat(base::localized("profileDetail_step"), goal);
}
