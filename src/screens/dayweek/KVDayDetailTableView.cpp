/*
 * Shows one day as three cards in a table and remembers which card the user stopped at.
 * setupDayDetailData copies the card models out of dayModel, derives the empty flags, and only
 * then reloads, because row heights and cells are both worked out from those flags. When scrolling
 * ends, configCurrentDisplayType turns the offset into a card number and writes it to the
 * preferences, from which the day pager sets preDisplayType on the pages it fills next.
 */
#include "screens/dayweek/KVDayDetailTableView.h"

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailCardModels.h"
#include "activity/KVDayDetailSleepModel.h"
#include "activity/KVDayModel.h"
#include "platform/Preferences.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Screen.h"
#include "screens/dayweek/KVDayDetailSleepCell.h"
#include "screens/dayweek/KVDayDetailStepCell.h"
#include "screens/dayweek/detail/DetailViews.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;

// These row numbers double as the display type kept in preDisplayType and the preferences, so
// reordering the cards also changes what a remembered value points at.
constexpr size_t kRows = 3;
constexpr size_t kConsumeRow = 0, kStepRow = 1, kSleepRow = 2;

// Heights by row: no data, data, data with a tip (before the tip's own height).
constexpr double kHeights[kRows][3] = {{330, 408, 408}, {330, 338, 338}, {292, 410, 420}};

// The same string is the reuse identifier and the name topLevelView loads the card by, so the two
// must stay equal.
const char* identifierOf(size_t row) {
  return row == kConsumeRow ? KVDayDetailCousumeCell::kIdentifier
         : row == kStepRow  ? KVDayDetailStepCell::kIdentifier
                            : KVDayDetailSleepCell::kIdentifier;
}

// The array check is needed because empty() is false for a JSON number or string, which would then
// pass for data.
bool hasEntries(const base::json& list) { return list.is_array() && !list.empty(); }

}  // namespace

std::shared_ptr<KVDayDetailTableView> KVDayDetailTableView::initWithFrame(const platform::ui::Rect& frame) {
  auto view = std::make_shared<KVDayDetailTableView>();
  view->setFrame(frame);
  view->initialize(frame);
  return view;
}

void KVDayDetailTableView::initialize(const platform::ui::Rect& frame) {
  // The table lies in this view's own coordinates, so it takes only the size; using the frame's
  // origin too would shift it twice.
  detailTableView = TableView::create({{0, 0}, frame.size});
  detailTableView->setBackgroundColor(UIColorExtension::colorWithHEXStr("FAFAFA"));
  auto self = selfAs<KVDayDetailTableView>();
  detailTableView->dataSource = self;
  detailTableView->delegate = self;
  addSubview(detailTableView);
}

void KVDayDetailTableView::setupDayDetailData() {
  // Without a dayModel all three become null, and every row falls back to its empty card.
  sleepModel = dayModel ? dayModel->dayDetailSleepModel : nullptr;
  stepModel = dayModel ? dayModel->dayDetailStepModel : nullptr;
  consumeModel = dayModel ? dayModel->dayDetailConsumeModel : nullptr;
  // This must come before reloadData: a stale flag could claim data for a model that is now null,
  // and heightOfRow would dereference it.
  configDayDetailModels();
  detailTableView->reloadData();
  showContentWithDisplayType(preDisplayType);
}

void KVDayDetailTableView::configDayDetailModels() {
  // A false flag guarantees that the model is not null; heightOfRow relies on this.
  noSleepData = !sleepModel || !hasEntries(sleepModel->sleepArray());
  noStepData = !stepModel || !hasEntries(stepModel->stepsArray);
  noConsumeData = !consumeModel || !hasEntries(consumeModel->consumeArray);
}

void KVDayDetailTableView::showContentWithDisplayType(int64_t type) {
  const size_t row = type >= 0 && type < static_cast<int64_t>(kRows) ? static_cast<size_t>(type) : 0;
  // The rows are known only once the table has laid its data out.
  detailTableView->layoutIfNeeded();
  detailTableView->scrollToRowAtIndexPath({0, row}, platform::ui::TableViewScrollPosition::top, false);
}

double KVDayDetailTableView::configSuggestionViewHeight(const std::optional<KVDayDetailSuggestion>& suggestion) {
  // A suggestion with a title but no content still gets a height, with an empty string measured as
  // its text.
  if (!suggestion || !suggestion->title) return 0;
  const double width = screens::dayweek::screenWidth();
  const auto measurer = platform::graphics::TextMeasurer::installed();
  const platform::graphics::AttributedString title(
      *suggestion->title, {.font = platform::graphics::Font::fontWithNameSize("STHeitiSC-Medium", 16),
                           .foregroundColor = KVAppColor::kvDarkTextColor()});
  platform::graphics::ParagraphStyle paragraph;
  paragraph.lineSpacing = 5;
  const platform::graphics::AttributedString content(suggestion->content.value_or(""),
                                                     {.font = KVAppFonts::systemFontOfSize(13),
                                                      .foregroundColor = KVAppColor::kvDarkTextColor(),
                                                      .paragraphStyle = paragraph});
  // On a screen 375 points wide the title wraps within 277 points and the text within 311. A title
  // 20 high and a text 40 high then give 20 + 30 + 14 + 40 + 24 = 128.
  const double titleHeight = measurer->sizeFor(title, width - 32 - 50 - 16).height;
  const double contentHeight = measurer->sizeFor(content, width - 32 - 16 - 16).height;
  return titleHeight + 30 + 14 + contentHeight + 24;
}

std::optional<KVDayDetailSuggestion> KVDayDetailTableView::suggestionOfRow(size_t row) const {
  if (row == kConsumeRow) return consumeModel ? consumeModel->suggestion() : std::nullopt;
  if (row == kStepRow) return stepModel ? stepModel->suggestion() : std::nullopt;
  return sleepModel ? sleepModel->getSleepSuggestions() : std::nullopt;
}

double KVDayDetailTableView::heightOfRow(size_t row) const {
  if (row >= kRows) return 0;
  const bool empty = row == kConsumeRow ? noConsumeData : row == kStepRow ? noStepData : noSleepData;
  if (empty) return kHeights[row][0];
  // The calorie and step models decide for themselves whether to show a tip; for sleep, having a
  // suggestion is enough. With a tip of 128 points the calorie row is 408 + 128 = 536 high. A
  // sleep suggestion without a title adds 0 and gives 420, not 410.
  const bool tip = row == kConsumeRow ? consumeModel->showSuggestion()
                   : row == kStepRow  ? stepModel->showSuggestion()
                                      : suggestionOfRow(row).has_value();
  if (!tip) return kHeights[row][1];
  return kHeights[row][2] + configSuggestionViewHeight(suggestionOfRow(row));
}

size_t KVDayDetailTableView::tableViewNumberOfRowsInSection(TableView&, size_t) { return kRows; }

std::optional<double> KVDayDetailTableView::tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& path) {
  return heightOfRow(path.row);
}

std::shared_ptr<TableViewCell> KVDayDetailTableView::tableViewCellForRowAtIndexPath(TableView& tableView,
                                                                                    const IndexPath& path) {
  // A row past the end is treated as the sleep row, so the lookups below stay in range.
  const size_t row = std::min(path.row, kRows - 1);
  const bool empty = row == kConsumeRow ? noConsumeData : row == kStepRow ? noStepData : noSleepData;
  if (empty) {
    // The empty variant is the second top-level view (index 1) and is loaded anew each time
    // instead of being taken from the reuse queue.
    auto card = std::dynamic_pointer_cast<TableViewCell>(screens::dayweek::topLevelView(identifierOf(row), 1));
    if (card) card->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
    return card ? card : TableViewCell::make<TableViewCell>();
  }
  std::shared_ptr<TableViewCell> card = tableView.dequeueReusableCellWithIdentifier(identifierOf(row));
  if (!card) card = std::dynamic_pointer_cast<TableViewCell>(screens::dayweek::topLevelView(identifierOf(row), 0));
  // A card that fails to load is replaced by a plain cell, so the table gets a cell in any case.
  if (!card) return TableViewCell::make<TableViewCell>();
  card->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  // The height first: the card sizes its tip card when it gets the model.
  const double tip = configSuggestionViewHeight(suggestionOfRow(row));
  // The card's real type picks the setter, and each type receives the model of its own row.
  if (auto consume = std::dynamic_pointer_cast<KVDayDetailCousumeCell>(card)) {
    consume->tipsViewHeight = tip;
    consume->setConsumeModel(consumeModel);
  } else if (auto step = std::dynamic_pointer_cast<KVDayDetailStepCell>(card)) {
    step->tipsViewHeight = tip;
    step->setStepModel(stepModel);
  } else if (auto sleep = std::dynamic_pointer_cast<KVDayDetailSleepCell>(card)) {
    sleep->tipsViewHeight = tip;
    sleep->configeWithModel(sleepModel);
  }
  return card;
}

void KVDayDetailTableView::configCurrentDisplayType(TableView& tableView) {
  // A row for which the table returns no card keeps height 0.
  double heights[kRows] = {0, 0, 0};
  for (size_t row = 0; row < kRows; ++row) {
    if (auto card = tableView.cellForRowAtIndexPath({0, row})) heights[row] = card->contentView()->bounds().size.height;
  }
  const double y = tableView.contentOffset().y;
  const double content = tableView.contentSize().height;
  // The calorie card is tested first and decides alone when present: at 408 points high, an offset
  // of 150 gives 0 and 250 gives 1, the limit being 204.
  if (tableView.cellForRowAtIndexPath({0, kConsumeRow})) {
    preDisplayType = y < heights[0] / 2 ? 0 : 1;
  } else if (tableView.cellForRowAtIndexPath({0, kSleepRow})) {
    // content - y is the distance from the visible top to the end of the list. With cards of 408,
    // 338 and 410 the content is 1156 and the limit 169 + 410 = 579: offset 600 leaves 556 and
    // gives 2, offset 560 leaves 596 and gives 1. So the sleep card counts once more than half of
    // the step card has scrolled away.
    preDisplayType = content - y < heights[1] / 2 + heights[2] ? 2 : 1;
  }
  auto& preferences = platform::Preferences::standard();
  preferences.setObjectForKey(preDisplayType, kDisplayTypeKey);
  preferences.synchronize();
}

void KVDayDetailTableView::scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) {
  if (auto table = dynamic_cast<TableView*>(&scrollView)) configCurrentDisplayType(*table);
}

// Runs whether or not a glide follows; if one does, scrollViewDidEndDecelerating records again at
// the final offset.
void KVDayDetailTableView::scrollViewDidEndDraggingWillDecelerate(platform::ui::ScrollView& scrollView, bool) {
  if (auto table = dynamic_cast<TableView*>(&scrollView)) configCurrentDisplayType(*table);
}
