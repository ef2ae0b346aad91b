/*
 * Builds, fills, measures and lays out the home timeline's table cells: the full row, the compact
 * row for folded sections and its two-line variant for narrow screens. Subviews are created once
 * per cell and placed by hand in layoutSubviews. Filling a full row picks texts, picture and
 * selection style from the model and records the picture's width, which both the height
 * calculation and the layout then use. Those two repeat the same arithmetic and must be changed
 * together, or rows come out too tall or cut off. Which connecting and separating lines show is
 * set in a separate step from the row's position.
 */
#include "screens/home/KVStatusCells.h"

#include <algorithm>
#include <limits>

#include "activity/KVReachGoalObserver.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "screens/home/KVStatusCellModel.h"
#include "ui/lists/CellHeightCache.h"
#include "ui/style/KVAppFonts.h"
#include "screens/home/detail/HomeImages.h"

namespace {

using platform::ui::Color;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

// The cells share this geometry: the icon column starts at x 20 and is 32 wide, so its centre is
// at 36, and the text starts at 72.
constexpr double kIconSize = 32;
constexpr double kTextLeft = 72;
constexpr double kMargin = 16;
constexpr double kMinimumHeight = 64;
constexpr double kDetailImageHeight = 64;

std::shared_ptr<const platform::graphics::Image> image(const std::string& name) {
  return screens::home::detail::namedImage(name);
}

std::string localized(const char* key) { return base::localized(key, "Localizable"); }

std::shared_ptr<View> line(const char* id) {
  auto made = View::create();
  made->setAccessibilityIdentifier(id);
  made->setBackgroundColor(Color::fromWhite(0, 0.12));
  return made;
}

std::shared_ptr<Label> label(const char* id, double size) {
  auto made = std::make_shared<Label>();
  made->setAccessibilityIdentifier(id);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  // Zero lets the text wrap onto as many lines as it needs; the fold cells set 1 afterwards
  // because their height is fixed.
  made->setNumberOfLines(0);
  return made;
}

// Takes the cell's bounds at the time of the call, and configureWithModel makes a fresh one each
// time it fills a cell.
std::shared_ptr<View> selectedBackground(const View& cell) {
  auto made = View::create(cell.bounds());
  made->setBackgroundColor(Color::fromWhite(0, 0.12));
  return made;
}

}  // namespace

// --- KVStatusNewCell

std::shared_ptr<View> KVStatusNewCell::buildLayout() {
  auto cell = TableViewCell::make<KVStatusNewCell>(platform::ui::TableViewCellStyle::plain, kIdentifier);
  // A starting size only; the layout works from the bounds the cell has when it runs.
  cell->setFrame({{0, 0}, {375, kMinimumHeight}});
  cell->icon = ImageView::create();
  cell->icon->setAccessibilityIdentifier("icon");
  cell->detailImage = ImageView::create();
  cell->detailImage->setAccessibilityIdentifier("detailImage");
  cell->lineUp = line("lineUp");
  cell->lineDown = line("lineDown");
  cell->linetop = line("linetop");
  cell->lineBottom = line("lineBottom");
  cell->labelTitle = label("labelTitle", 14);
  cell->labelContent = label("labelContent", 14);
  // Later views lie above earlier ones, so the lines go in first and the icon and texts are drawn
  // over them.
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           cell->lineUp, cell->lineDown, cell->linetop, cell->lineBottom, cell->icon, cell->labelTitle,
           cell->labelContent, cell->detailImage}) {
    cell->contentView()->addSubview(view);
  }
  return cell;
}

// The width left for text between the text column and the right margin: 375 - 72 - 16 = 287
// without a picture. A picture also takes its own width and a gap of 8. detailImageWidth is 0 when
// no picture is shown, so configureWithModel has to run before this is used.
double KVStatusNewCell::textWidth(double cellWidth) const {
  return cellWidth - kTextLeft - kMargin - (detailImageWidth > 0 ? detailImageWidth + 8 : 0);
}

// True when the title, measured on one line, is wider than the space beside the picture. It
// requires a visible content label, which then takes the place next to the picture, so a single
// word row with a picture keeps its title beside it and wraps. sizeThatFits and layoutSubviews
// both ask this, so they choose the same arrangement.
bool KVStatusNewCell::titleOverPicture(double cellWidth) const {
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  return detailImageWidth > 0 && !labelContent->isHidden() &&
         labelTitle->sizeThatFits({kUnbounded, kUnbounded}).width > textWidth(cellWidth);
}

// Only the width of the given size matters; the height follows from the texts and the picture. The
// constants mirror those in layoutSubviews.
platform::ui::Size KVStatusNewCell::sizeThatFits(const platform::ui::Size& size) const {
  const double width = textWidth(size.width);
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  if (titleOverPicture(size.width)) {
    // The title on a line of its own across the row, the content and the
    // picture side by side under it.
    double height = kMargin + labelTitle->sizeThatFits({size.width - kTextLeft - kMargin, kUnbounded}).height + 6;
    const double content = labelContent->isHidden() ? 0 : labelContent->sizeThatFits({width, kUnbounded}).height;
    // The taller of content and picture sets the lower block. A title 17 high over a content of 34
    // gives 16 + 17 + 6 + 64 + 16 = 119.
    height += std::max(content, kDetailImageHeight) + kMargin;
    return {size.width, std::max(height, kMinimumHeight)};
  }
  double height = kMargin + labelTitle->sizeThatFits({width, kUnbounded}).height;
  if (!labelContent->isHidden()) height += 6 + labelContent->sizeThatFits({width, kUnbounded}).height;
  height += kMargin;
  height = std::max(height, kMinimumHeight);
  // A picture needs its 64 points and both margins, so such a row is at least 96 high even with a
  // single line of text.
  if (detailImageWidth > 0) height = std::max(height, kDetailImageHeight + 2 * kMargin);
  return {size.width, height};
}

// Places everything from the current bounds. The icon comes first, because the connecting lines
// end at its top and bottom edges. The texts then follow one of two arrangements, with the title
// above the picture or beside it.
void KVStatusNewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  // Recomputed here because the height seen by configureWithModel may not be the final one: a row
  // 64 high puts the icon at 16, one 96 high at 32.
  if (centreIcon_) iconTop = (h - kIconSize) / 2;
  icon->setFrame({{20, iconTop}, {kIconSize, kIconSize}});
  // Half the line's width is taken off so that the line, 1 wide from 35.5 to 36.5, is centred
  // under the icon.
  const double lineX = 20 + kIconSize / 2 - 0.5;
  lineUp->setFrame({{lineX, 0}, {1, iconTop}});
  // The clamp keeps the height from going negative when the row is shorter than the bottom edge of
  // the icon.
  lineDown->setFrame({{lineX, iconTop + kIconSize}, {1, std::max(0.0, h - iconTop - kIconSize)}});
  linetop->setFrame({{kTextLeft, 0}, {w - kTextLeft, 0.5}});
  lineBottom->setFrame({{lineBottonLeading, h - 0.5}, {w - lineBottonLeading, 0.5}});
  const double width = textWidth(w);
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  if (titleOverPicture(w)) {
    // A narrow phone: a title that does not fit beside the picture (a goal
    // row's) would break inside a word; it takes the row's width instead.
    const double titleHeight = labelTitle->sizeThatFits({w - kTextLeft - kMargin, kUnbounded}).height;
    labelTitle->setFrame({{kTextLeft, kMargin}, {w - kTextLeft - kMargin, titleHeight}});
    // The lower block starts under the title and a gap of 6. The content and the picture are each
    // centred in it, so the shorter one sits in the middle of the taller.
    const double below = kMargin + titleHeight + 6;
    const double contentHeight = labelContent->isHidden() ? 0 : labelContent->sizeThatFits({width, kUnbounded}).height;
    const double block = std::max(contentHeight, kDetailImageHeight);
    labelContent->setFrame({{kTextLeft, below + (block - contentHeight) / 2}, {width, contentHeight}});
    detailImage->setFrame({{w - kMargin - detailImageWidth, below + (block - kDetailImageHeight) / 2},
                           {detailImageWidth, kDetailImageHeight}});
    return;
  }
  const double titleHeight = labelTitle->sizeThatFits({width, kUnbounded}).height;
  const double contentHeight = labelContent->isHidden() ? 0 : labelContent->sizeThatFits({width, kUnbounded}).height;
  // The gap of 6 counts only when there is content, otherwise a lone title would sit 3 points too
  // high.
  const double block = titleHeight + (labelContent->isHidden() ? 0 : 6 + contentHeight);
  // Centres the texts but never above the margin. In a row 64 high a title of 17 starts at 23.5;
  // when the texts alone set the height, this works out at exactly 16.
  const double top = std::max(kMargin, (h - block) / 2);
  labelTitle->setFrame({{kTextLeft, top}, {width, titleHeight}});
  labelContent->setFrame({{kTextLeft, top + titleHeight + 6}, {width, contentHeight}});
  detailImage->setFrame(
      {{w - kMargin - detailImageWidth, (h - kDetailImageHeight) / 2}, {detailImageWidth, kDetailImageHeight}});
}

// Cells are reused, so the settings that differ between kinds are first put back to their defaults
// and the switch then changes what its kind needs. A new setting made in one case needs a reset up
// here too, or it will linger when the cell shows another row.
void KVStatusNewCell::configureWithModel(const KVStatusCellModel& model) {
  setSelectedBackgroundView(selectedBackground(*this));
  icon->setImage(image(model.iconName()));
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::standard);
  labelContent->setHidden(true);
  centreIcon_ = false;
  iconTop = 16;
  labelTitle->setTextColor(Color::fromWhite(0, 0.54));
  labelTitle->setFont(KVAppFonts::systemFontOfSize(14));
  // Hiding the picture is not enough: this width is what narrows the text, so it goes back to 0 as
  // well.
  detailImageWidth = 0;
  detailImage->setHidden(true);

  // Sets image, visibility and width together, since the measuring code looks at the width and not
  // at whether the view is hidden.
  auto showPicture = [this](const std::string& name) {
    detailImage->setImage(image(name));
    detailImage->setHidden(false);
    detailImageWidth = kDetailImageWidth;
  };
  // Shared by both goal kinds. The arguments are localization keys, apart from the picture's name.
  // A streak of 0 or 1 days shows the keepGoing text; from 2 days on the count is put into the
  // format text.
  auto goalRow = [&](const char* title, const char* picture, uint64_t days, const char* keepGoing, const char* format) {
    labelTitle->setText(localized(title));
    labelTitle->setTextColor(Color::fromWhite(0, 0.87));
    showPicture(picture);
    labelContent->setHidden(false);
    labelContent->setTextColor(Color::fromWhite(0, 0.54));
    labelContent->setText(days < 2 ? localized(keepGoing)
                                   : base::stringWithFormat(localized(format), static_cast<int>(days)));
    // The goal share screen opens from these rows only in simplified Chinese.
    if (!KVAPPLanguage::isSimplifiedChinese()) setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  };
  switch (model.itemType) {
    case KVStatusCellModel::kSingleWord:
      // The flag makes layoutSubviews centre the icon again at the final height; the value set
      // below holds until then.
      centreIcon_ = true;
      iconTop = (bounds().size.height - kIconSize) / 2;
      labelTitle->setText(model.word);
      labelTitle->setTextColor(Color::fromWhite(0, 0.87));
      // Without a link there is nothing to open, so the row gives no selection feedback.
      if (model.wordLinkURL.empty()) setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
      if (!model.detailImageName.empty()) showPicture(model.detailImageName);
      break;
    case KVStatusCellModel::kWalk:
    case KVStatusCellModel::kBandRun:
    case KVStatusCellModel::kPhoneRun:
      labelTitle->setText(model.time());
      labelContent->setHidden(false);
      // The attributed text brings its own colour and fonts, which is why the content colour is
      // not set here as it is for goals and missions.
      labelContent->setAttributedText(getLabelContentAttributeString(model));
      break;
    case KVStatusCellModel::kStepGoal:
      goalRow("reachStepGoalToday", "state_timeline_pic_step",
              KVReachGoalObserver::shareInstance()->continuousDaysStepReachGoal(), "keep_going_step",
              "reach_goal_step_days");
      break;
    case KVStatusCellModel::kBurnGoal:
      goalRow("reachBurnGoalToday", "state_timeline_pic_calorie",
              KVReachGoalObserver::shareInstance()->continuousDaysBurnReachGoal(), "keep_going_consume",
              "reach_goal_burn_days");
      break;
    case KVStatusCellModel::kMission:
      // A mission has a start but no end time, so model.time() would not fit here.
      labelTitle->setText(model.startTime());
      labelTitle->setTextColor(Color::fromWhite(0, 0.87));
      labelContent->setHidden(false);
      labelContent->setTextColor(Color::fromWhite(0, 0.54));
      labelContent->setText(model.event ? model.event->discriptionForStatus() : std::string());
      break;
    default:
      break;
  }
  // Frames depend on the texts, the hidden flags and the picture width changed above, so the
  // layout has to run again even if the cell's size stays the same.
  setNeedsLayout();
}

// The separator is drawn at the top of a row and left out for row 0, so it appears between rows
// and not above the first. configureWithModel leaves these lines alone, so a reused cell needs
// this call for its new position.
void KVStatusNewCell::applyStyleAtRowDataSourceCount(size_t row, size_t /*count*/) {
  // Row 0 is the lonely or the first style, any other the middle or the last:
  // the count tells them apart, but each pair shows the same lines.
  for (const auto& view : {lineUp, lineDown, lineBottom}) view->setHidden(true);
  linetop->setHidden(row == 0);
}

// Sleep rows have a fixed height and return before any measuring. For the others the configuration
// callback fills the cell it is given through configureWithModel, so the height is based on the
// same texts and picture as the row on screen. The callback holds the model by reference, so it
// must not be kept beyond this call.
double KVStatusNewCell::tableviewHeightWithModelForIndexPath(platform::ui::TableView& table,
                                                             const KVStatusCellModel& model,
                                                             const platform::ui::IndexPath& path) {
  if (model.itemType == KVStatusCellModel::kSleep) return kSleepRowHeight;
  return ui::CellHeightCache::of(table).heightForCellWithIdentifierCacheByIndexPathConfiguration(
      table, kIdentifier, path, [&model](platform::ui::TableViewCell& cell) {
        if (auto* status = dynamic_cast<KVStatusNewCell*>(&cell)) status->configureWithModel(model);
      });
}

// Joins action, left value, separator, "burned" and right value; the middle value is left out. The
// left value depends on the kind: steps for a walk, minutes for a band run, distance for a phone
// run. Only the characters of the values are taken, as digitStyledText sets the styling for the
// whole line.
platform::graphics::AttributedString KVStatusNewCell::getLabelContentAttributeString(const KVStatusCellModel& model) {
  const std::string text = base::stringWithFormat(
      "%@ %@%@%@ %@", model.actionDescription().value_or(""),
      model.leftContent() ? model.leftContent()->string() : std::string(), localized("statusListSeparator"),
      localized("burned"), model.rightContent() ? model.rightContent()->string() : std::string());
  return KVStatusCellModelFactory::digitStyledText(text);
}

bool KVStatusNewCell::isInt(const std::string& character) { return KVStatusCellModelFactory::isInt(character); }

// --- KVStatusFoldCell

void KVStatusFoldCell::fill(KVStatusFoldCell& cell) {
  cell.setFrame({{0, 0}, {375, kHeight}});
  cell.circleView = View::create();
  cell.circleView->setAccessibilityIdentifier("circleView");
  cell.upLineView = line("upLineView");
  cell.downLineView = line("downLineView");
  cell.timeLabel = label("timeLabel", 13);
  cell.timeLabel->setNumberOfLines(1);
  cell.timeLabel->setTextColor(Color::fromWhite(0, 0.54));
  cell.contentLabel = label("contentLabel", 14);
  cell.contentLabel->setNumberOfLines(1);
  cell.contentLabel->setTextColor(Color::fromWhite(0, 0.87));
  for (const std::shared_ptr<View>& view : std::initializer_list<std::shared_ptr<View>>{
           cell.upLineView, cell.downLineView, cell.circleView, cell.timeLabel, cell.contentLabel}) {
    cell.contentView()->addSubview(view);
  }
  // Called by hand because the cell is built in code. It uses circleView, so it has to come after
  // that view is created.
  cell.awakeFromNib();
}

std::shared_ptr<View> KVStatusFoldCell::buildLayout() {
  auto cell = TableViewCell::make<KVStatusFoldCell>(platform::ui::TableViewCellStyle::plain, kIdentifier);
  fill(*cell);
  return cell;
}

void KVStatusFoldCell::awakeFromNib() {
  // The size is set first because the corner radius is derived from it: 9 / 2 = 4.5 makes the
  // square a circle. layoutSubviews keeps the size at 9 by 9, so the radius stays right.
  circleView->setFrame({{0, 0}, {9, 9}});
  circleView->layer()->setCornerRadius(circleView->frame().size.width / 2);
  circleView->layer()->setBorderColor(Color::fromWhite(0, 0.09));
  circleView->layer()->setBorderWidth(1);
}

void KVStatusFoldCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  const double lineX = 20 + kIconSize / 2 - 0.5;
  // Centres the dot on the same axis as the icons of the full rows: 35.5 + 0.5 - 4.5 = 31.5, so it
  // spans 31.5 to 40.5 around 36. The two lines stop at its upper and lower edges.
  circleView->setFrame({{lineX + 0.5 - 4.5, (h - 9) / 2}, {9, 9}});
  upLineView->setFrame({{lineX, 0}, {1, (h - 9) / 2}});
  downLineView->setFrame({{lineX, (h + 9) / 2}, {1, (h - 9) / 2}});
  timeLabel->setFrame({{kTextLeft, 0}, {112, h}});
  // The time column ends at 72 + 112 = 184 and the content starts 4 points later at 188, which
  // leaves it 171 points in a cell 375 wide.
  contentLabel->setFrame({{kTextLeft + 116, 0}, {w - kTextLeft - 116 - kMargin, h}});
}

void KVStatusFoldCell::configureWithModel(const KVStatusCellModel& model) {
  timeLabel->setText(model.time());
  contentLabel->setText(foldItemContent(model));
}

// Shorter than the full row's text, without the action and "burned": steps and calories for a
// walk, minutes and calories for a band run. The result is plain text, so the label's own font and
// colour apply.
std::string KVStatusFoldCell::foldItemContent(const KVStatusCellModel& model) {
  return base::stringWithFormat("%@%@%@", model.leftContent() ? model.leftContent()->string() : std::string(),
                                localized("statusListSeparator"),
                                model.rightContent() ? model.rightContent()->string() : std::string());
}

// Draws the chain of dots: the first row has no line above its dot and the last of several has
// none below. Both flags are set on every path, so nothing is left over from the row a reused cell
// showed before.
void KVStatusFoldCell::applyStyleAtRowDataSourceCount(size_t row, size_t count) {
  if (row == 0) {
    upLineView->setHidden(true);
    downLineView->setHidden(false);
    return;
  }
  upLineView->setHidden(false);
  downLineView->setHidden(row + 1 == count);
}

std::shared_ptr<View> KVStatusFoldCellLittleScreen::buildLayout() {
  auto cell = TableViewCell::make<KVStatusFoldCellLittleScreen>(platform::ui::TableViewCellStyle::plain, kIdentifier);
  fill(*cell);
  // Has to follow fill, which sets the frame of the wider one-line cell.
  cell->setFrame({{0, 0}, {320, kLittleScreenHeight}});
  return cell;
}

// The base class places the dot and the lines, and also the labels side by side; the labels are
// then placed again, one above the other. In a cell 320 wide this gives the content 320 - 72 - 16
// = 232 points, where the side-by-side layout would leave 116.
void KVStatusFoldCellLittleScreen::layoutSubviews() {
  KVStatusFoldCell::layoutSubviews();
  const double w = bounds().size.width;
  const double h = bounds().size.height;
  // Two labels 20 high with a gap of 4 form a block of 44 around the middle, level with the dot.
  timeLabel->setFrame({{kTextLeft, h / 2 - 22}, {w - kTextLeft - kMargin, 20}});
  contentLabel->setFrame({{kTextLeft, h / 2 + 2}, {w - kTextLeft - kMargin, 20}});
}
