/*
 * Shows a ruler for one profile value and turns its position into that value and back.
 * configureWithModel reads the numbers in the row's value label and startPosition turns them into
 * major and minor indices; the data source methods describe the scale from the item type and the
 * user's units; a scale change writes the label's new text and stores the value in the profile,
 * the member buffer or the band settings. The offsets in startPosition,
 * rulerViewTextOfMajorScaleAtIndex and the change handler must agree, or the ruler would show one
 * value and store another. Set the controller before configuring, since the label is found through
 * it.
 */
#include "screens/common/KVProfileDetailRulerCell.h"

#include <algorithm>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "cloud/user/KVUserUnitManager.h"
#include "foundation/KVUserInfo.h"
#include "foundation/ProfileGender.h"
#include "platform/Clock.h"
#include "platform/ui/Label.h"
#include "screens/common/KVFaimilyMemberToServerInfo.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileDetailForm.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Years before the current one on the birthday scale, so index 100 is the current year.
constexpr int64_t kYearsShown = 100;
constexpr double kCursorWidth = 2;
constexpr double kCursorHeight = 14;
// More digits than any scale holds: such a run reads as out of range.
constexpr size_t kMaxDigits = 9;

// Needs a non-empty run of ASCII digits, as searchNumberWithString yields, because stoll throws on
// an empty string. startPosition clamps the large value given for longer runs.
int64_t number(const std::string& digits) {
  if (digits.size() > kMaxDigits) return 999999999;
  return std::stoll(digits);
}

base::DateComponents today() { return base::Calendar::components(platform::Clock::current().now()); }

int64_t heightUnit() { return static_cast<int64_t>(KVUserInfo::defaultUserInfo()->getUserHeightUnit()); }
int64_t weightUnit() { return static_cast<int64_t>(KVUserInfo::defaultUserInfo()->getUserWeightUnit()); }

// The rows set attributed texts, so that is read first and the plain text is the fallback.
std::string labelString(const platform::ui::Label& label) {
  return label.attributedText() ? label.attributedText()->string() : label.text();
}

}  // namespace

// Both weight rows share one identifier, as they have the same scale; the step target takes the
// default.
const char* KVProfileDetailRulerCell::reuseIdentifierFor(int64_t itemType) {
  switch (itemType) {
    case KVProfileDetailItemTypeBirthday:
      return kBirthdayIdentifier;
    case KVProfileDetailItemTypeHeight:
      return kHeightIdentifier;
    case KVProfileDetailItemTypeWeight:
    case KVProfileDetailItemTypeTargetWeight:
      return kWeightIdentifier;
    default:
      return kTargetIdentifier;
  }
}

// Majors are counted so that the last index meets the top of the range: 633 kilogram marks run
// from 3 to 635, 1394 pound marks from 6 to 1399, 1265 catty marks from 6 to 1270 and 204
// centimetre marks from 40 to 243. An unknown unit has no scale.
std::optional<KVProfileDetailRulerCell::Scale> KVProfileDetailRulerCell::scaleOf(int64_t itemType, int64_t height,
                                                                                 int64_t weight) {
  switch (itemType) {
    case KVProfileDetailItemTypeBirthday:
      // The last index, 101, is next year; the change handler scrolls back from it.
      return Scale{kYearsShown + 2, 12, 13, true};
    case KVProfileDetailItemTypeHeight:
      if (height == 0) return Scale{204, 2, 30, false};
      if (height == 1) return Scale{8, 12, 13, true};
      return std::nullopt;
    case KVProfileDetailItemTypeWeight:
    case KVProfileDetailItemTypeTargetWeight:
      if (weight == 0) return Scale{633, 4, 30, true};
      if (weight == 1) return Scale{1394, 2, 30, true};
      if (weight == 2) return Scale{1265, 2, 30, true};
      return std::nullopt;
    case KVProfileDetailItemTypeStepTarget:
      // 29 marks of a thousand steps, from 2000 to 30000.
      return Scale{29, 2, 30, false};
    default:
      return std::nullopt;
  }
}

// The reverse of the change handler. The label's unit words are not looked at, so the units passed
// in must be those the label was written in.
std::pair<int64_t, std::optional<int64_t>> KVProfileDetailRulerCell::startPosition(int64_t itemType, int64_t height,
                                                                                   int64_t weight, int64_t gender,
                                                                                   const std::string& labelText,
                                                                                   int year) {
  const std::vector<std::string> runs = searchNumberWithString(labelText);
  const bool two = runs.size() >= 2;
  const bool one = !runs.empty();
  const int64_t a = one ? number(runs[0]) : 0;
  const int64_t b = two ? number(runs[1]) : 0;
  const bool male = gender == 0;
  int64_t major = 0;
  std::optional<int64_t> minor;
  switch (itemType) {
    case KVProfileDetailItemTypeBirthday:
      if (two) {
        // In 2024, "1990" and "05" give major 66 and minor 4, as months count from 0 on the ruler.
        major = a - year + kYearsShown;
        minor = b - 1;
      } else {
        // Without a birthday the start is July, 24 years before the current year.
        major = 76;
        minor = 6;
      }
      break;
    case KVProfileDetailItemTypeHeight:
      if (height == 1) {
        // The first mark is 1 foot, so "5" and "9" give major 4 and minor 9. Without two numbers
        // it starts at 5 feet 6 for a man and 5 feet 2 otherwise.
        major = two ? a - 1 : 4;
        minor = two ? b : (male ? 6 : 2);
      } else {
        // 175 gives index 135. The defaults stand for 170 and 160 centimetres.
        major = one ? a - 40 : (male ? 130 : 120);
      }
      break;
    case KVProfileDetailItemTypeWeight:
    case KVProfileDetailItemTypeTargetWeight:
      if (weight == 0) {
        // "70.25" arrives as 70 and 25 and gives major 67 and minor 1, a quarter being one mark.
        // Both numbers are needed; otherwise the start is 60 kilograms.
        major = two ? a - 3 : 57;
        if (two) minor = b / 25;
      } else {
        // "150.5" gives major 144 and minor 1, a half being one mark. The default is 120.
        major = two ? a - 6 : 114;
        if (two) minor = b / 5;
      }
      break;
    case KVProfileDetailItemTypeStepTarget:
      // Integer division drops the rest: 8500 gives 6, the 8000 mark, which is also the default.
      major = one ? (a - 2000) / 1000 : 6;
      break;
    default:
      break;
  }
  // Labels that do not fit the scale start at its nearest end.
  if (std::optional<Scale> scale = scaleOf(itemType, height, weight)) {
    major = std::clamp<int64_t>(major, 0, scale->majors - 1);
    // No minor marks count after the last major, so 635.75 kilograms starts at 635 exactly.
    if (minor) minor = std::clamp<int64_t>(*minor, 0, major == scale->majors - 1 ? 0 : scale->minors - 1);
  }
  return {major, minor};
}

void KVProfileDetailRulerCell::build() {
  TableViewCell::build();
  rulerView_ = DYRulerView::initWithFrame(Rect{});
  rulerView_->setBackgroundColor(KVAppColor::kvAppTintColor());
  auto self = selfAs<KVProfileDetailRulerCell>();
  rulerView_->dataSource = self;
  rulerView_->delegate = self;
  imageViewCursor_ = platform::ui::View::create();
  imageViewCursor_->setBackgroundColor(platform::ui::Color::white());
  // The cursor lies over the ruler, so touches must pass through it.
  imageViewCursor_->setUserInteractionEnabled(false);
  contentView()->addSubview(rulerView_);
  contentView()->addSubview(imageViewCursor_);
  toServerInfo_ = KVFaimilyMemberToServerInfo::sharedInstance();
}

void KVProfileDetailRulerCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect box = contentView()->bounds();
  rulerView_->setFrame(box);
  // Centred on the bottom edge: in a 375 by 60 box the cursor starts at 186.5, 46.
  imageViewCursor_->setFrame(
      Rect::make(box.size.width / 2 - kCursorWidth / 2, box.size.height - kCursorHeight, kCursorWidth, kCursorHeight));
}

// Unlike the search used for styling, a point ends a run here, so "70.25" gives "70" and "25".
// startPosition relies on that to read the decimals.
std::vector<std::string> KVProfileDetailRulerCell::searchNumberWithString(const std::string& text) {
  std::vector<std::string> runs;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    runs.push_back(text.substr(i, end - i));
    i = end;
  }
  return runs;
}

std::vector<platform::graphics::TextRange> KVProfileDetailRulerCell::searchNumberAndPointWithString(
    const std::string& text) {
  return KVProfileDetailCell::searchNumberAndPointWithString(text);
}

platform::graphics::AttributedString KVProfileDetailRulerCell::getAttributeString(const std::string& text) const {
  auto form = controller.lock();
  // No unit colour is passed, so the unit words get only the small font here, while the text row
  // also paints them grey.
  return KVProfileDetailCell::valueText(text, form ? form->yellowColor() : KVAppColor::kvAppTintColor(), std::nullopt);
}

void KVProfileDetailRulerCell::configureWithModel(const KVProfileDetailCellModelPtr& rowModel) {
  model = rowModel;
  if (!model) return;
  std::string shown;
  int64_t gender = KVUserInfo::defaultUserInfo()->getUserGender();
  if (auto form = controller.lock()) {
    // With no label yet the text stays empty and startPosition uses its defaults.
    if (auto label = form->valueLabelForItemType(model->itemType)) shown = labelString(*label);
    // A member's height starts from the member's own sex, never the
    // owner's; one not chosen yet reads as a woman's, as the form's
    // placeholder photo does.
    if (form->editsFamilyMember()) {
      gender = foundation::profileGenderFromFamilyMemberGender(toServerInfo_->toServer_gender());
    }
  }
  auto [major, minor] = startPosition(model->itemType, heightUnit(), weightUnit(), gender, shown, today().year);
  rulerView_->initialMajorScaleIndex = major;
  if (minor) rulerView_->initialMinorScaleIndex = *minor;
  // The reload comes last, once the model and start indices are set, because the data source
  // methods read the model.
  rulerView_->reloadData();
}

std::optional<KVProfileDetailRulerCell::Scale> KVProfileDetailRulerCell::currentScale() const {
  if (!model) return std::nullopt;
  // The units are read from the profile on every call, not kept from configuring.
  return scaleOf(model->itemType, heightUnit(), weightUnit());
}

int64_t KVProfileDetailRulerCell::numberOfMajorScaleInRulerView(DYRulerView&) {
  std::optional<Scale> scale = currentScale();
  // No model or an unknown unit means a ruler without marks.
  return scale ? scale->majors : 0;
}

int64_t KVProfileDetailRulerCell::numberOfMinorScaleInRulerView(DYRulerView&) {
  std::optional<Scale> scale = currentScale();
  return scale ? scale->minors : 0;
}

// In 2024, birthday index 66 reads 1990. Weight index 67 reads 70 in kilograms and 73 in the other
// units.
std::string KVProfileDetailRulerCell::rulerViewTextOfMajorScaleAtIndex(DYRulerView&, int64_t i) {
  if (!model) return {};
  switch (model->itemType) {
    case KVProfileDetailItemTypeBirthday:
      return std::to_string(today().year - kYearsShown + i);
    case KVProfileDetailItemTypeHeight:
      if (heightUnit() == 1) return base::stringWithFormat("%ld%@", i + 1, base::localized("profile_detail_foot"));
      return std::to_string(i + 40);
    case KVProfileDetailItemTypeWeight:
    case KVProfileDetailItemTypeTargetWeight:
      return std::to_string(i + (weightUnit() == 0 ? 3 : 6));
    case KVProfileDetailItemTypeStepTarget:
      return std::to_string(1000 * i + 2000);
    default:
      return {};
  }
}

std::optional<double> KVProfileDetailRulerCell::spacingBetweenMinorScaleInRulerView(DYRulerView&) {
  std::optional<Scale> scale = currentScale();
  return scale ? std::optional<double>(scale->spacing) : std::nullopt;
}

std::optional<bool> KVProfileDetailRulerCell::rulerViewShouldShowMinorScale(DYRulerView&) {
  std::optional<Scale> scale = currentScale();
  return scale ? std::optional<bool>(scale->showMinor) : std::nullopt;
}

std::optional<Size> KVProfileDetailRulerCell::sizeForMajorScaleViewInRulerView(DYRulerView&) { return Size{2, 16}; }

std::optional<Size> KVProfileDetailRulerCell::sizeForMinorScaleViewInRulerView(DYRulerView&) { return Size{1, 8}; }

std::optional<platform::ui::Font> KVProfileDetailRulerCell::fontForMajorScaleInRulerView(DYRulerView&) {
  return KVAppFonts::systemFontOfSize(16);
}

std::optional<Size> KVProfileDetailRulerCell::rulerViewSizeForPointerImageView(DYRulerView&, platform::ui::View&) {
  // The cell draws its own cursor in imageViewCursor_, so the ruler's pointer is given no size.
  return Size{0, 0};
}

void KVProfileDetailRulerCell::show(const std::string& valueText) {
  auto form = controller.lock();
  if (!form || !model) return;
  // A missing label skips only the text; the change handler still stores the value.
  if (auto label = form->valueLabelForItemType(model->itemType)) {
    label->setAttributedText(KVProfileDetailCell::alignedAs(*label, getAttributeString(valueText)));
  }
}

// Acts on each change it is told of, not just the last: the text and the stored value follow while
// the ruler moves, and only the file save waits for `ended`. `i` is the major index and `j` the
// minor one. With the form gone, nothing is shown or stored.
void KVProfileDetailRulerCell::rulerViewDidChangeScaleWithMajorScaleMinorScaleIsScrollEnded(DYRulerView& ruler,
                                                                                            int64_t i, int64_t j,
                                                                                            bool ended) {
  auto form = controller.lock();
  if (!form || !model) return;
  const bool member = form->editsFamilyMember();
  const bool toProfile = !member || form->memberIsAccountOwner();
  auto profile = KVUserInfo::defaultUserInfo();
  switch (model->itemType) {
    case KVProfileDetailItemTypeBirthday: {
      const base::DateComponents now = today();
      const int64_t year = now.year - kYearsShown + i;
      const int64_t month = j + 1;
      show(base::stringWithFormat(base::localized("profileDetailRuler_dateFormat_yearAndMonth"), year, month));
      // The stored form is a zero-padded year and month such as 1990-05, whatever the localised
      // wording shown.
      const std::string birthday = base::stringWithFormat("%04ld-%02ld", year, month);
      if (member) toServerInfo_->setToServer_birthDay(birthday);
      if (toProfile) profile->updateUserBrithday(birthday);
      const int64_t last = kYearsShown + 2;
      // last - 2 is the current year and last - 1 the next. In March 2024, index 100 with June
      // scrolls back to major 100 and minor 2, which is March.
      if ((i == last - 2 && month > now.month) || i == last - 1) {
        ruler.scrollToMajorScaleAtIndexMinorScaleAtIndexAnimated(last - 2, now.month - 1, true);
      }
      break;
    }
    case KVProfileDetailItemTypeHeight: {
      const int64_t unit = heightUnit();
      // Stored in centimetres whatever the unit shown; it stays empty for an unknown unit, and
      // then nothing is stored.
      std::optional<double> centimetres;
      if (unit == 1) {
        show(base::stringWithFormat("%ld%@%ld%@", i + 1, base::localized("profile_detail_foot"), j,
                                    base::localized("profile_detail_inch")));
        // Major 4 with minor 9 is 12 * 5 + 9 = 69 inches before the conversion.
        centimetres =
            KVUserUnitManager::convertHeightWithValueByHeightUnit(double(12 * (i + 1) + j), KVHeightUnit::inch);
      } else if (unit == 0) {
        show(base::stringWithFormat("%ld%@", i + 40, base::localized("units_cm")));
        centimetres = double(i + 40);
      }
      if (!centimetres) break;
      if (member) toServerInfo_->setToServer_height(*centimetres);
      if (toProfile) profile->updateUserHeight(*centimetres);
      break;
    }
    case KVProfileDetailItemTypeWeight:
    case KVProfileDetailItemTypeTargetWeight: {
      const int64_t unit = weightUnit();
      // Stored in kilograms whatever the unit shown, with the same rule for an unknown unit.
      std::optional<double> kilograms;
      if (unit == 0) {
        // Major 67 with minor 1 is 70 + 0.25 = 70.25.
        const double kg = double(i + 3) + 0.25 * double(j);
        show(base::stringWithFormat("%.2f%@", kg, base::localized("profile_detail_kg")));
        kilograms = kg;
      } else if (unit == 1 || unit == 2) {
        const double amount = double(i + 6) + (j == 1 ? 0.5 : 0);
        show(base::stringWithFormat("%.1f%@", amount,
                                    base::localized(unit == 1 ? "profile_detail_pound" : "public_catty")));
        // Two catty make a kilogram, so 150.5 is stored as 75.25.
        kilograms =
            unit == 1 ? KVUserUnitManager::convertWeightWithValueByWeightUnit(amount, KVWeightUnit::pound) : amount / 2;
      }
      if (!kilograms) break;
      if (member) {
        // Either weight row of a member writes the goal, and the profile is left alone even when
        // the member is the account owner.
        toServerInfo_->setToServer_weightGoal(*kilograms);
      } else if (model->itemType == KVProfileDetailItemTypeWeight) {
        // The own form's target weight has no field in the profile: it shows only.
        profile->updateUserWeight(*kilograms);
      }
      break;
    }
    case KVProfileDetailItemTypeStepTarget: {
      // Index 6 is 8000 steps. The goal goes to the band settings, not to the profile or the
      // member buffer.
      const int64_t steps = 1000 * i + 2000;
      show(base::stringWithFormat("%ld%@", steps, base::localized("public_step")));
      KVBandInfo::defaultBandInfo()->updateGoal(steps);
      break;
    }
    default:
      break;
  }
  // The row is recorded before the button is updated, so a form that judges the button by its
  // recorded rows can count this one.
  form->recordItemType(model->itemType);
  form->updateBtnFinishedEnabled();
  // Only an edit form saves, and only once the scroll has ended, so a moving ruler does not write
  // the file at every mark. The save's result is dropped.
  if (ended && form->isViewTypeEdit()) (void)KVBandInfo::defaultBandInfo()->saveToFile();
}
