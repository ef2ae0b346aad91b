/*
 * Builds, lays out and fills the weight card's cell in one of two layouts, chosen when the cell is
 * constructed. With records, configWithModel drives the work: it settles whether body composition
 * is present, forces a layout, then fills texts, state words, curve, advice card, colours and
 * button states from one model. The card index 0 to 5 ties these steps together, as it is the
 * position in the label arrays, the row in the index table and the button tag handed to the
 * delegate. A cell may be filled again for another member, so the steps also undo what an earlier
 * model left behind.
 */
#include "screens/weight/KVWeightTableViewCell.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailTipsView.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "scale/KVScaleIndexStandard.h"
#include "scale/KVWeightUnitHelper.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/common/KVBodyFatScaleWeightChartView.h"
#include "screens/weight/detail/NibCells.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::graphics::AttributedString;
using platform::ui::Button;
using platform::ui::Label;
using platform::ui::Rect;

namespace {

// What the card shows of each index, by card index.
struct CardIndex {
  // Passed to KVScaleIndexStandard for both the state word and its colour, so the two judge the
  // same index.
  int64_t bodyIndexType;
  const char* caption;
};
// The row order is the card index. indexValue, contentLabels, stateLabels, indexButtons and the
// identifier arrays in buildRecordsLayout follow the same order, so a row moved here must move
// there too. The rows also fill captions_, which has kIndexCount places, so the two counts must
// stay equal.
constexpr CardIndex kCardIndices[] = {
    {BodyIndexItemTypeBMI, "scale_rate_pop_body_BMI_title"},
    {BodyIndexItemTypeBodyfat, "scale_rate_pop_body_fat_title"},
    {BodyIndexItemTypeMuscle, "scale_rate_pop_body_muscle_mass_title"},
    {BodyIndexItemTypeBone, "scale_rate_pop_body_bone_title"},
    {BodyIndexItemTypeWater, "scale_rate_pop_body_water_title"},
    {BodyIndexItemTypeVisceral, "scale_rate_pop_body_visceral_fat_title"},
};

constexpr double kSide = 16;
constexpr double kMarkSide = 12;

double screenScale() { return platform::ui::Screen::main().scale(); }

std::shared_ptr<const platform::graphics::Image> image(const char* name) {
  return platform::graphics::ImageCatalog::shared().named(name, screenScale());
}

// Joins two runs with their own fonts and colours. The blank belongs to the unit's run, so an
// empty unit, as for BMI, still leaves a trailing blank: "22.5" becomes "22.5 ".
AttributedString valueText(const std::string& content, const std::string& unit, double size) {
  AttributedString text(content, {.font = KVAppFonts::avenirNextCondensedDemiBoldOfSize(size),
                                  .foregroundColor = KVAppColor::kvDarkTextColor()});
  text.append(AttributedString(
      base::stringWithFormat(" %@", unit),
      {.font = KVAppFonts::systemFontOfSize(12), .foregroundColor = KVAppColor::kvLightGrayTextColor()}));
  return text;
}

std::shared_ptr<Label> label(double fontSize, const platform::ui::Color& color,
                             platform::ui::TextAlignment alignment = platform::ui::TextAlignment::left) {
  auto made = Label::create();
  made->setFont(KVAppFonts::systemFontOfSize(fontSize));
  made->setTextColor(color);
  made->setTextAlignment(alignment);
  return made;
}

// Refuses NaN and infinity as well as zero and negative values, so a BMI from a failed division is
// treated as absent instead of being printed.
bool hasBMI(const KVWeightModel& model) { return std::isfinite(model.BMIValue) && model.BMIValue > 0; }

// Takes the first entry of the record list as the latest weighing. The empty check has to come
// first, since front() on an empty vector is undefined; the standards then receive a weight of 0.
double latestKg(const KVWeightModel& model) {
  return model.allWeightRecords.empty() ? 0 : model.allWeightRecords.front();
}

}  // namespace

// The flag is fixed for the life of the cell, because build() uses it to decide which views exist
// at all.
KVWeightTableViewCell::KVWeightTableViewCell(bool withRecords)
    : TableViewCell(platform::ui::TableViewCellStyle::plain, kIdentifier), withRecords_(withRecords) {}

// The order of the two cells is a contract with fromNib, which takes position 0 for the cell with
// records and position 1 for the one without.
std::shared_ptr<platform::ui::View> KVWeightTableViewCell::buildLayout() {
  auto holder = platform::ui::View::create();
  holder->addSubview(make<KVWeightTableViewCell>(true));
  holder->addSubview(make<KVWeightTableViewCell>(false));
  return holder;
}

// Returns null after logging when the interface file can't be loaded, so the caller has to check
// the result before using it.
std::shared_ptr<KVWeightTableViewCell> KVWeightTableViewCell::fromNib(bool withRecords) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return screens::weight::detail::takeCell<KVWeightTableViewCell>(*loaded.value(), withRecords ? 0 : 1);
}

// The default branch serves index 5 and also anything above it, so an index out of range yields
// the visceral fat value instead of an error. Values are returned unconverted, whatever unit the
// card displays.
double KVWeightTableViewCell::indexValue(const KVWeightModel& model, size_t index) {
  switch (index) {
    case 0:
      return model.BMIValue;
    case 1:
      return model.BFRValue;
    case 2:
      return model.muscleRateValue;
    case 3:
      return model.boneMassValue;  // kilograms for the standards
    case 4:
      return model.waterContentValue;
    default:
      return static_cast<double>(model.visceralFatValue);
  }
}

// The name label is common to both layouts, and just one of the two builders runs after it. The
// views of the other layout stay null, which is why configWithModel and layoutSubviews return
// early for a cell without records.
void KVWeightTableViewCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  setBackgroundColor(platform::ui::Color::white());
  nameLabel = label(17, KVAppColor::kvDarkTextColor());
  // Replaces the regular font that label() has just set.
  nameLabel->setFont(KVAppFonts::boldSystemFontOfSize(17));
  nameLabel->setAccessibilityIdentifier("nameLabel");
  contentView()->addSubview(nameLabel);
  if (withRecords_) {
    buildRecordsLayout();
  } else {
    buildEmptyLayout();
  }
}

void KVWeightTableViewCell::buildEmptyLayout() {
  emptyLabel_ = label(15, KVAppColor::kvLightGrayTextColor(), platform::ui::TextAlignment::center);
  emptyLabel_->setNumberOfLines(0);
  emptyLabel_->setText(base::localized("weight_card_no_record"));
  emptyLabel_->setAccessibilityIdentifier("emptyLabel");
  contentView()->addSubview(emptyLabel_);
}

// Creates the views without frames; layoutSubviews places them later. The named members are
// assigned from local arrays, so the loop can treat the six tiles alike while other code still
// reaches a label by its name.
void KVWeightTableViewCell::buildRecordsLayout() {
  auto& root = contentView();
  weightLabel = Label::create();
  weightLabel->setAccessibilityIdentifier("weightLabel");
  root->addSubview(weightLabel);

  lastCaption_ = label(12, KVAppColor::kvLightGrayTextColor());
  lastCaption_->setText(base::localized("weight_card_compare_last"));
  goalCaption_ = label(12, KVAppColor::kvLightGrayTextColor());
  goalCaption_->setText(base::localized("weight_card_compare_goal"));
  lastWeightImageView = platform::ui::ImageView::create();
  lastWeightImageView->setAccessibilityIdentifier("lastWeightImageView");
  weightGoalImageView = platform::ui::ImageView::create();
  weightGoalImageView->setAccessibilityIdentifier("weightGoalImageView");
  compareLastWeightContentLabel = Label::create();
  compareLastWeightContentLabel->setAccessibilityIdentifier("compareLastWeightContentLabel");
  compareWeightGoalContentLabel = Label::create();
  compareWeightGoalContentLabel->setAccessibilityIdentifier("compareWeightGoalContentLabel");
  for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{
           lastCaption_, goalCaption_, lastWeightImageView, weightGoalImageView, compareLastWeightContentLabel,
           compareWeightGoalContentLabel}) {
    root->addSubview(view);
  }

  curveView = platform::ui::View::create();
  curveView->setAccessibilityIdentifier("curveView");
  root->addSubview(curveView);

  // These three identifier lists run in card index order, like kCardIndices, and are matched to
  // the tiles by position alone.
  const char* contentIds[kIndexCount] = {"BMIContentLabel",      "BFRContentLabel",   "muscleRateContentLabel",
                                         "boneMassContentLabel", "waterContentLabel", "visceralFatContentLabel"};
  const char* stateIds[kIndexCount] = {"BMIStateLabel",      "BFRStateLabel",   "muscleRateStateLabel",
                                       "boneMassStateLabel", "waterStateLabel", "visceralFatStateLabel"};
  const char* buttonIds[kIndexCount] = {"BMIButton",      "fatRateButton",   "muscleRateButton",
                                        "boneRateButton", "waterRateButton", "visceralRateButton"};
  std::array<std::shared_ptr<Label>, kIndexCount> contents, states;
  std::array<std::shared_ptr<Button>, kIndexCount> buttons;
  // The cell owns the buttons and the buttons own their actions, so a strong pointer to the cell
  // inside an action would form a cycle and keep the cell alive.
  auto weak = weakSelfAs<KVWeightTableViewCell>();
  size_t captioned = 0;
  // Has to run before the tile loop below, which adds captions_[i] to the content view and needs
  // the labels to exist.
  for (const CardIndex& index : kCardIndices) {
    captions_[captioned] = label(13, KVAppColor::kvLightGrayTextColor(), platform::ui::TextAlignment::center);
    captions_[captioned++]->setText(base::localized(index.caption));
  }
  for (int i = 0; i < kIndexCount; ++i) {
    contents[i] = Label::create();
    contents[i]->setTextAlignment(platform::ui::TextAlignment::center);
    contents[i]->setText(kEmptyValueText);
    contents[i]->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));
    contents[i]->setTextColor(KVAppColor::kvDisabledLightGrayTextColor());
    contents[i]->setAccessibilityIdentifier(contentIds[i]);
    // The starting colour is the same as the fallback in getStatusLabelTextColorWithTypeNumber, so
    // an unjudged tile looks like one within the normal bands.
    states[i] = label(13, platform::ui::Color::fromWhite(0, 0.64), platform::ui::TextAlignment::center);
    states[i]->setAccessibilityIdentifier(stateIds[i]);
    buttons[i] = Button::create();
    // The tag carries the card index to selectedItem, which passes it on to the delegate
    // unchanged.
    buttons[i]->setTag(i);
    buttons[i]->setAccessibilityIdentifier(buttonIds[i]);
    // A raw pointer is enough, because the action is held by the very button it points to. A
    // shared pointer here would make the button own itself.
    Button* sender = buttons[i].get();
    buttons[i]->addAction([weak, sender] {
      if (auto self = weak.lock()) self->selectedItem(*sender);
    });
    root->addSubview(captions_[i]);
    root->addSubview(contents[i]);
    root->addSubview(states[i]);
    // Added after the tile's three labels so that it lies above them; its frame covers the whole
    // tile, which makes a tap anywhere on the tile reach it.
    root->addSubview(buttons[i]);
  }
  // From here on the named members are the record of which label belongs to which tile:
  // contentLabels, stateLabels and indexButtons rebuild their arrays from them in this same order.
  BMIContentLabel = contents[0], BFRContentLabel = contents[1], muscleRateContentLabel = contents[2];
  boneMassContentLabel = contents[3], waterContentLabel = contents[4], visceralFatContentLabel = contents[5];
  BMIStateLabel = states[0], BFRStateLabel = states[1], muscleRateStateLabel = states[2];
  boneMassStateLabel = states[3], waterStateLabel = states[4], visceralFatStateLabel = states[5];
  BMIButton = buttons[0], fatRateButton = buttons[1], muscleRateButton = buttons[2];
  boneRateButton = buttons[3], waterRateButton = buttons[4], visceralRateButton = buttons[5];

  for (auto& line : separators_) {
    line = platform::ui::View::create();
    line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
    root->addSubview(line);
  }
  tipView = platform::ui::View::create();
  tipView->setAccessibilityIdentifier("tipView");
  root->addSubview(tipView);
}

// Collected anew from the named members at each call, so a replaced member is picked up. In a cell
// without records the six pointers are null. The same holds for stateLabels and indexButtons.
std::array<std::shared_ptr<Label>, KVWeightTableViewCell::kIndexCount> KVWeightTableViewCell::contentLabels() const {
  return {BMIContentLabel,      BFRContentLabel,   muscleRateContentLabel,
          boneMassContentLabel, waterContentLabel, visceralFatContentLabel};
}

std::array<std::shared_ptr<Label>, KVWeightTableViewCell::kIndexCount> KVWeightTableViewCell::stateLabels() const {
  return {BMIStateLabel,      BFRStateLabel,   muscleRateStateLabel,
          boneMassStateLabel, waterStateLabel, visceralFatStateLabel};
}

std::array<std::shared_ptr<Button>, KVWeightTableViewCell::kIndexCount> KVWeightTableViewCell::indexButtons() const {
  return {BMIButton, fatRateButton, muscleRateButton, boneRateButton, waterRateButton, visceralRateButton};
}

// Places everything from the content width. At 375 points the split is round(195) = 195, so the
// weight label is 179 wide, and the compared values start at 195 + 64 + 12 + 4 = 275 and end at
// 359.
void KVWeightTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  nameLabel->setFrame(Rect::make(kSide, 12, w - 2 * kSide, 24));
  // The views placed further down were not created for this layout, so going on would dereference
  // null pointers.
  if (!withRecords_) {
    emptyLabel_->setFrame(Rect::make(kSide, 140, w - 2 * kSide, 80));
    return;
  }
  const double split = std::round(w * 0.52);
  weightLabel->setFrame(Rect::make(kSide, 40, split - kSide, 64));
  const double captionWidth = 64;
  const double right = w - kSide;
  lastCaption_->setFrame(Rect::make(split, 48, captionWidth, 20));
  goalCaption_->setFrame(Rect::make(split, 76, captionWidth, 20));
  lastWeightImageView->setFrame(Rect::make(split + captionWidth, 52, kMarkSide, kMarkSide));
  weightGoalImageView->setFrame(Rect::make(split + captionWidth, 80, kMarkSide, kMarkSide));
  const double valueLeft = split + captionWidth + kMarkSide + 4;
  compareLastWeightContentLabel->setFrame(Rect::make(valueLeft, 44, right - valueLeft, 28));
  compareWeightGoalContentLabel->setFrame(Rect::make(valueLeft, 72, right - valueLeft, 28));
  curveView->setFrame(Rect::make(0, kCurveTop, w, kCurveHeight));

  const double tileWidth = w / 3;
  const double pixel = platform::ui::constraints::hairline();
  // Three tiles to a row, with the column from i % 3 and the row from i / 3. At a width of 375,
  // tile 4 is in column 1 and row 1, so it starts at x = 125 and y = 190 + 124 = 314.
  for (int i = 0; i < kIndexCount; ++i) {
    const double x = (i % 3) * tileWidth;
    const double y = kTilesTop + (i / 3) * kTileHeight;
    captions_[i]->setFrame(Rect::make(x, y + 16, tileWidth, 18));
    contentLabels()[i]->setFrame(Rect::make(x, y + 40, tileWidth, 36));
    stateLabels()[i]->setFrame(Rect::make(x, y + 82, tileWidth, 18));
    indexButtons()[i]->setFrame(Rect::make(x, y, tileWidth, kTileHeight));
  }
  separators_[0]->setFrame(Rect::make(kSide, kTilesTop, w - 2 * kSide, pixel));
  separators_[1]->setFrame(Rect::make(kSide, kTilesTop + kTileHeight, w - 2 * kSide, pixel));
  // Closes the second row of tiles at 190 + 2 * 124 = 438, which leaves 12 points before the
  // advice area begins at kBodyHeight.
  separators_[2]->setFrame(Rect::make(kSide, kTilesTop + 2 * kTileHeight, w - 2 * kSide, pixel));
  // The height comes from a plain field that triggers no layout by itself. With the height at 0
  // the area collapses and the card ends with its body.
  tipView->setFrame(Rect::make(0, kBodyHeight, w, tipsViewHeight));
}

AttributedString KVWeightTableViewCell::weightLabelAttributedWithContentUnit(const std::string& content,
                                                                             const std::string& unit) {
  return valueText(content, unit, 45);
}

AttributedString KVWeightTableViewCell::targetLabelAttributedWithContentUnit(const std::string& content,
                                                                             const std::string& unit) {
  return valueText(content, unit, 17);
}

AttributedString KVWeightTableViewCell::kpiLabelAttributedWithContentUnit(const std::string& content,
                                                                          const std::string& unit) {
  AttributedString text = valueText(content, unit, 24);
  // The index values stand centred in their tiles.
  platform::graphics::ParagraphStyle centred;
  centred.alignment = platform::graphics::TextAlignment::center;
  (void)text.addAttributes({.paragraphStyle = centred}, {0, text.length()});
  return text;
}

// Calls the standards with the same kind of arguments as configLabelState does for the word, so
// colour and word agree. The number has to be the unconverted one from indexValue, with bone mass
// in kilograms.
platform::ui::Color KVWeightTableViewCell::getStatusLabelTextColorWithTypeNumber(int64_t gender, int64_t age,
                                                                                 double weightKg, int64_t bodyIndexType,
                                                                                 double number) {
  const int64_t code = KVScaleIndexStandard::getMatchValueWithGenderAgeWeightItemTypeNumber(gender, age, weightKg,
                                                                                            bodyIndexType, number);
  if (code == BodyIndexBandThin || code == BodyIndexBandLow) return KVAppColor::kvWeightStandardLowColor();
  if (code == BodyIndexBandHighSide || code == BodyIndexBandHigh) return KVAppColor::kvWeightStandardHightColor();
  return platform::ui::Color::fromWhite(0, 0.64);
}

// The caller sets tipsViewHeight before this call, since both the layout and the advice card read
// it here. The model isn't kept, so a changed model needs another call.
void KVWeightTableViewCell::configWithModel(const KVWeightModel& model) {
  // Set ahead of the other steps because the contents, states, colours and buttons depend on it.
  // It is overwritten for each model, so a body fat of 0 gives true and a later 21.5 gives false
  // again.
  onlyWeightData = model.BFRValue <= 0;
  if (!withRecords_) {
    nameLabel->setText(model.memberName);
    return;
  }
  // The curve is sized from the laid-out chart area.
  setNeedsLayout();
  layoutIfNeeded();
  configLabelContent(model);
  configLabelState(model);
  showWeightGraph(model);
  drawTipsViewWithModel(model);
  configStatusLabelTextColor(model);
  configButtonStatus();
  setNeedsLayout();
}

// model.weight is printed as it stands, so it must already be in the display unit, whereas the two
// differences, given in kilograms, go through inUnit.
void KVWeightTableViewCell::configLabelContent(const KVWeightModel& model) {
  const std::string unit = KVWeightUnitHelper::getWeightUnitString();
  auto inUnit = [](double kg) { return KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(kg); };
  nameLabel->setText(model.memberName);
  weightLabel->setAttributedText(
      weightLabelAttributedWithContentUnit(base::stringWithFormat("%.1f", model.weight), unit));
  // The text loses the sign and the mark beside it carries the direction: a difference of -1.2 has
  // the size 1.2 in the text and the down icon next to it.
  compareLastWeightContentLabel->setAttributedText(targetLabelAttributedWithContentUnit(
      base::stringWithFormat("%.1f", std::fabs(inUnit(model.weightCompareLastTime))), unit));
  compareWeightGoalContentLabel->setAttributedText(targetLabelAttributedWithContentUnit(
      base::stringWithFormat("%.1f", std::fabs(inUnit(model.weightCompareGoal))), unit));
  // A difference of exactly 0 counts as up, both here and for the goal.
  lastWeightImageView->setImage(image(model.weightCompareLastTime >= 0 ? "weight_icon_up" : "weight_icon_down"));
  weightGoalImageView->setImage(image(model.weightCompareGoal >= 0 ? "weight_icon_up" : "weight_icon_down"));

  const auto contents = contentLabels();
  // Back to the layout's texts: a weight-only record has no composition.
  auto showEmpty = [](Label& label) {
    label.setText(kEmptyValueText);
    label.setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(24));
    label.setTextColor(KVAppColor::kvDisabledLightGrayTextColor());
  };
  // A record without a height or an age has no BMI: 0 is none, not thin.
  if (hasBMI(model)) {
    BMIContentLabel->setAttributedText(
        kpiLabelAttributedWithContentUnit(base::stringWithFormat("%.1f", model.BMIValue), ""));
  } else {
    showEmpty(*BMIContentLabel);
  }
  // BMI has been settled above and doesn't depend on body composition, so the loop starts at 1.
  // Returning here keeps the missing values from being printed as zeros.
  if (onlyWeightData) {
    for (int i = 1; i < kIndexCount; ++i) showEmpty(*contents[i]);
    return;
  }
  BFRContentLabel->setAttributedText(
      kpiLabelAttributedWithContentUnit(base::stringWithFormat("%.1f", model.BFRValue), "%"));
  muscleRateContentLabel->setAttributedText(
      kpiLabelAttributedWithContentUnit(base::stringWithFormat("%.1f", model.muscleRateValue), "%"));
  waterContentLabel->setAttributedText(
      kpiLabelAttributedWithContentUnit(base::stringWithFormat("%.1f", model.waterContentValue), "%"));
  // The one index value that is converted for display; indexValue still hands the kilograms to the
  // standards.
  boneMassContentLabel->setAttributedText(
      kpiLabelAttributedWithContentUnit(base::stringWithFormat("%.1f", inUnit(model.boneMassValue)), unit));
  visceralFatContentLabel->setAttributedText(
      kpiLabelAttributedWithContentUnit(base::stringWithFormat("%ld", static_cast<long>(model.visceralFatValue)), ""));
}

// Blanks the word wherever configLabelContent shows the empty text, using the same two conditions,
// so a tile has no judgement without a value. A blank is written outright, as the label may hold
// the word of an earlier model. A value without a standard title ends up blank too.
void KVWeightTableViewCell::configLabelState(const KVWeightModel& model) {
  const auto states = stateLabels();
  for (int i = 0; i < kIndexCount; ++i) {
    if ((i > 0 && onlyWeightData) || (i == 0 && !hasBMI(model))) {
      states[i]->setText("");
      continue;
    }
    states[i]->setText(KVScaleIndexStandard::getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(
                           model.memberGender, model.memberAge, latestKg(model), kCardIndices[i].bodyIndexType,
                           indexValue(model, static_cast<size_t>(i)))
                           .value_or(""));
  }
}

// Replaces the chart instead of updating it; without the removal, charts would pile up in
// curveView at each configuration. It needs curveView to have its final bounds already.
void KVWeightTableViewCell::showWeightGraph(const KVWeightModel& model) {
  if (weightChart) weightChart->removeFromSuperview();
  auto chart = KVBodyFatScaleWeightChartView::create(curveView->bounds());
  chart->marginWidth = 0;
  // Shares the width among one more gap than there are points: 4 records at 375 points give 375 /
  // 5 = 75. The added one also keeps the divisor above zero when there are no records. marginWidth
  // is read here, so it has to be set first.
  chart->pointDistanceWidth =
      (bounds().size.width - chart->marginWidth) / static_cast<double>(model.allWeightRecords.size() + 1);
  chart->lineSpaceTopHeight = 29;
  chart->lineSpaceHeight = 29;
  // Just the caption is converted to the display unit. The line's level and the data points below
  // are both passed as the model holds them, and they must stay in one common unit for the line to
  // sit correctly among the points.
  chart->setDashLineText(base::stringWithFormat("%.1f%@",
                                                KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(model.weightGoal),
                                                KVWeightUnitHelper::getWeightUnitString()));
  chart->weightMeasure = true;
  chart->setDashLineColor(UIColorExtension::colorWithHEXStrAlpha("006A8B", 0.64));
  chart->dashLineNumber = model.weightGoal;
  chart->setDataArray(model.allWeightRecords);
  chart->setShowDashline(true);
  curveView->addSubview(chart);
  weightChart = chart;
}

void KVWeightTableViewCell::drawTipsViewWithModel(const KVWeightModel& model) {
  if (tipsCard) tipsCard->removeFromSuperview();
  // Drops the old card before the early return, so a model without advice leaves tipsCard null and
  // no earlier advice on screen.
  tipsCard.reset();
  // An advice without a title shows nothing (its height is 0 too).
  if (!model.suggestionModel || model.suggestionModel->title.empty()) return;
  // The card takes the screen's width, not the cell's, together with the height the caller worked
  // out beforehand; the two must belong together for the text to fit.
  const double W = platform::ui::Screen::main().bounds().size.width;
  tipsCard = KVDayDetailTipsView::initWithFrameWithTipsInfo(
      Rect::make(0, 0, W, tipsViewHeight), {{KVDayDetailTipsView::kImageKey, "weight_hint_icon_weight"},
                                            {KVDayDetailTipsView::kTitleKey, model.suggestionModel->title},
                                            {KVDayDetailTipsView::kContentKey, model.suggestionModel->content}});
  tipView->addSubview(tipsCard);
}

// Skips the five composition tiles of a weight-only record, whose words are blank. A missing BMI
// is still given a colour, which has no visible effect because configLabelState has emptied that
// label.
void KVWeightTableViewCell::configStatusLabelTextColor(const KVWeightModel& model) {
  const auto states = stateLabels();
  for (int i = 0; i < kIndexCount; ++i) {
    if (i > 0 && onlyWeightData) continue;
    states[i]->setTextColor(getStatusLabelTextColorWithTypeNumber(model.memberGender, model.memberAge, latestKg(model),
                                                                  kCardIndices[i].bodyIndexType,
                                                                  indexValue(model, static_cast<size_t>(i))));
  }
}

// Sets both states, so a button disabled for a weight-only record is enabled again by the next
// full one. BMI can be tapped even while it shows the empty text.
void KVWeightTableViewCell::configButtonStatus() {
  const auto buttons = indexButtons();
  for (int i = 1; i < kIndexCount; ++i) buttons[i]->setEnabled(!onlyWeightData);
  BMIButton->setEnabled(true);
}

// The delegate is held weakly, so a tap after it has gone does nothing.
void KVWeightTableViewCell::selectedItem(const Button& sender) {
  if (auto listener = delegate.lock()) listener->selectedItemAtIndex(sender.tag());
}
