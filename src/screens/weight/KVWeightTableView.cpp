/*
 * Shows one member's body figures as a card: a table with a single row, plus a pop-up explaining
 * the figure that was tapped. configWeightDataWithMemberId stores the member and a model, then
 * reloads the table. Row height and cell layout come from that stored model, while filling the
 * cell and answering a tap each build a new model from memberId.
 */
#include "screens/weight/KVWeightTableView.h"

#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "scale/KVScaleIndexStandard.h"
#include "scale/KVWeightUnitHelper.h"
#include "screens/common/KVScaleTipPopView.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

using platform::graphics::AttributedString;

namespace {

// What a tap on each card index opens.
struct TappedIndex {
  // The name under which the tap is counted.
  const char* event;
  // Selects both the standard ranges and the kind of pop-up.
  int64_t bodyIndexType;
};
// The order must match the indices that KVWeightTableViewCell::indexValue takes, and popValue
// relies on bone being entry 3. Moving an entry would pair one figure's value with another's
// ranges.
constexpr TappedIndex kTappedIndices[KVWeightTableViewCell::kIndexCount] = {
    {"WeightClickBMI", BodyIndexItemTypeBMI},       {"WeightClickFat", BodyIndexItemTypeBodyfat},
    {"WeightClickMuscle", BodyIndexItemTypeMuscle}, {"WeightClickBone", BodyIndexItemTypeBone},
    {"WeightClickWater", BodyIndexItemTypeWater},   {"WeightClickVisceralFat", BodyIndexItemTypeVisceral},
};

// The tile's value with the bone mass in the unit the pop-up shows.
double popValue(const KVWeightModel& model, long index) {
  // The cast needs an index that is not negative; selectedItemAtIndex checks the range before
  // calling.
  const double value = KVWeightTableViewCell::indexValue(model, static_cast<size_t>(index));
  return index == 3 ? KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(value) : value;
}

}  // namespace

std::shared_ptr<KVWeightTableView> KVWeightTableView::initWithFrame(const platform::ui::Rect& frame) {
  auto card = std::make_shared<KVWeightTableView>(frame);
  // selfAs needs an owning shared_ptr, so the table is wired up after construction and not in the
  // constructor.
  card->initialize(frame);
  return card;
}

void KVWeightTableView::initialize(const platform::ui::Rect& frame) {
  weightTableView = platform::ui::TableView::create(frame);
  weightTableView->setAccessibilityIdentifier("weightTableView");
  weightTableView->setBackgroundColor(UIColorExtension::colorWithHEXStr(kBackgroundHex));
  weightTableView->dataSource = selfAs<KVWeightTableView>();
  weightTableView->delegate = selfAs<KVWeightTableView>();
  addSubview(weightTableView);
}

void KVWeightTableView::configWeightDataWithMemberId(const std::string& id) {
  memberId = id;
  // The model has to be replaced before the reload, because the height and cell callbacks read it.
  weightModel = KVWeightModel::initWithMemberId(id);
  weightTableView->reloadData();
}

// Returns the extra row height for the suggestion, or 0 if there is none or its title is empty,
// even when it has content. Row height and the cell's tipsViewHeight both use this result, so the
// two agree.
double KVWeightTableView::configSuggestionViewHeight(const KVWeightModel& model) {
  if (!model.suggestionModel || model.suggestionModel->title.empty()) return 0;
  const double W = platform::ui::Screen::main().bounds().size.width;
  const auto measurer = platform::graphics::TextMeasurer::installed();
  const double title =
      measurer
          ->sizeFor(AttributedString(model.suggestionModel->title,
                                     {.font = platform::graphics::Font::fontWithNameSize("STHeitiSC-Medium", 16),
                                      .foregroundColor = KVAppColor::kvDarkTextColor()}),
                    W - 32 - 50 - 16)
          .height;
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = 5;
  const double content =
      measurer
          ->sizeFor(AttributedString(model.suggestionModel->content, {.font = KVAppFonts::systemFontOfSize(13),
                                                                      .foregroundColor = KVAppColor::kvDarkTextColor(),
                                                                      .paragraphStyle = paragraph}),
                    W - 32 - 16 - 16)
          .height;
  // The fixed parts add 68 points: a title 20 high and content 40 high give 128.
  return title + 30 + 14 + content + 24;
}

size_t KVWeightTableView::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return 1; }

std::optional<double> KVWeightTableView::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                          const platform::ui::IndexPath&) {
  // Before a member is set there is no model, and the row has the body height alone.
  return KVWeightTableViewCell::kBodyHeight + (weightModel ? configSuggestionViewHeight(*weightModel) : 0);
}

std::shared_ptr<platform::ui::TableViewCell> KVWeightTableView::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath&) {
  // A missing model counts as having no weighings and selects the empty layout.
  const bool withRecords = weightModel && !weightModel->allWeightRecords.empty();
  auto cell = std::dynamic_pointer_cast<KVWeightTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(KVWeightTableViewCell::kIdentifier));
  // A reused cell of the other kind would show a member with weighings on the
  // empty layout (or the reverse) when the card changes member.
  if (!cell || cell->withRecords() != withRecords) cell = KVWeightTableViewCell::fromNib(withRecords);
  // The table must get a cell even if the layout fails to load. The plain one is skipped by the
  // cast in the will-display callback.
  if (!cell) return std::make_shared<platform::ui::TableViewCell>();
  cell->tipsViewHeight = weightModel ? configSuggestionViewHeight(*weightModel) : 0;
  cell->delegate = selfAs<KVWeightTableView>();
  return cell;
}

void KVWeightTableView::tableViewWillDisplayCellForRowAtIndexPath(platform::ui::TableView&,
                                                                  platform::ui::TableViewCell& cell,
                                                                  const platform::ui::IndexPath&) {
  if (auto* card = dynamic_cast<KVWeightTableViewCell*>(&cell))
    card->configWithModel(KVWeightModel::initWithMemberId(memberId));
}

void KVWeightTableView::selectedItemAtIndex(long index) {
  const KVWeightModel model = KVWeightModel::initWithMemberId(memberId);
  auto window = platform::ui::Window::keyWindow();
  auto pop = KVScaleTipPopView::initWithFrame(window ? window->bounds() : platform::ui::Screen::main().bounds());
  // The check protects both the table lookup and the cast in popValue.
  if (index >= 0 && index < KVWeightTableViewCell::kIndexCount) {
    const TappedIndex& tapped = kTappedIndices[index];
    ZRStat::logCountEventID(tapped.event);
    // front() on an empty list is undefined, so a member without weighings is looked up with a
    // weight of 0.
    const double latestKg = model.allWeightRecords.empty() ? 0 : model.allWeightRecords.front();
    pop->scaleArray = KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(
        model.memberGender, model.memberAge, latestKg, tapped.bodyIndexType);
    // The value comes from the same model as the ranges. Only bone mass is converted to the user's
    // unit; the weight passed for the ranges stays in kilograms.
    pop->scaleSegmentPopTypeWithResultGenderAge(tapped.bodyIndexType, popValue(model, index), model.memberGender,
                                                model.memberAge);
  }
  pop->showScaleSegmentPopView();
  lastPopView = pop;
}
