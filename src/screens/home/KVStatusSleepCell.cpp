/*
 * Shows one night's sleep in a timeline cell, either as times, a sentence and a chart or as an
 * empty state. buildLayout makes the views once and layoutSubviews places them from the cell's
 * width. configureWithModel then fills them for a model; it lays the cell out first, because the
 * chart is created at its container's size. The score arrives as text, is parsed to an integer and
 * chooses the sentence.
 */
#include "screens/home/KVStatusSleepCell.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "activity/KVDayDetailChartSleepView.h"
#include "activity/KVDayDetailSleepModel.h"
#include "base/Localization.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "screens/home/KVStatusCellModel.h"
#include "ui/style/KVAppFonts.h"

namespace {

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::View;

constexpr double kEmptyAlpha = 0.2;

std::shared_ptr<Label> label(const char* id, double size, double alpha) {
  auto made = std::make_shared<Label>();
  made->setAccessibilityIdentifier(id);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(Color::fromWhite(0, alpha));
  return made;
}

// A text's integer value: leading blanks, an optional sign, digits; 0 without them.
int64_t integerValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // Notes the sign and steps past it in one go: " -12a" gives -12, since parsing stops at the
  // first character that is no digit.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Checked before multiplying, so the value stays at or below 10000009 and cannot overflow
    // however long the text is.
    if (value > 1000000) break;  // any score this large is out of range already
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::shared_ptr<View> KVStatusSleepCell::buildLayout() {
  auto cell = TableViewCell::make<KVStatusSleepCell>(platform::ui::TableViewCellStyle::plain, kIdentifier);
  cell->setFrame({{0, 0}, {375, 128}});
  auto icon = platform::ui::ImageView::withImage(
      platform::graphics::ImageCatalog::shared().named("state_index_sleep_icon", platform::ui::Screen::main().scale()));
  icon->setAccessibilityIdentifier("sleepIcon");
  cell->sleepTitle = label("sleepTitle", 15, 0.87);
  cell->startTImeLabel = label("startTImeLabel", 12, 0.54);
  cell->endTimeLabel = label("endTimeLabel", 12, 0.54);
  cell->endTimeLabel->setTextAlignment(platform::ui::TextAlignment::right);
  cell->sleepViewContainer = View::create();
  cell->sleepViewContainer->setAccessibilityIdentifier("sleepViewContainer");
  // The empty state: the text that no sleep was recorded, over the rule
  // along the chart's floor.
  cell->emptyView = View::create();
  cell->emptyView->setAccessibilityIdentifier("emptyView");
  cell->emptyRule_ = View::create();
  cell->emptyRule_->setBackgroundColor(Color::fromWhite(0, 0.12));
  cell->emptyLabel = label("emptyLabel", 13, 0.38);
  cell->emptyView->addSubview(cell->emptyRule_);
  cell->emptyView->addSubview(cell->emptyLabel);
  // The empty view comes after the chart's container, whose frame it shares, and so lies over it.
  for (const std::shared_ptr<View>& view :
       std::initializer_list<std::shared_ptr<View>>{icon, cell->sleepTitle, cell->sleepViewContainer, cell->emptyView,
                                                    cell->startTImeLabel, cell->endTimeLabel}) {
    cell->contentView()->addSubview(view);
  }
  // The icon must stay first: it has no member of its own, and layoutSubviews finds it at the
  // front of this list.
  cell->ViewsShouldHiddenWhenEmpty = {icon, cell->startTImeLabel, cell->endTimeLabel};
  return cell;
}

void KVStatusSleepCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = bounds().size.width;
  if (auto icon = ViewsShouldHiddenWhenEmpty.empty() ? nullptr : ViewsShouldHiddenWhenEmpty.front()) {
    icon->setFrame({{20, 16}, {32, 32}});
  }
  // 72 points to the left and 16 to the right make the 88: at a width of 375 the column is 287
  // wide. The chart and the two times use the same column.
  sleepTitle->setFrame({{72, 16}, {w - 88, 20}});
  sleepViewContainer->setFrame({{72, 44}, {w - 88, 52}});
  emptyView->setFrame(sleepViewContainer->frame());
  // The last point of the 52 high container.
  emptyRule_->setFrame({{0, 51}, {w - 88, 1}});
  emptyLabel->setFrame({{0, 14}, {w - 88, 20}});
  startTImeLabel->setFrame({{72, 100}, {(w - 88) / 2, 16}});
  endTimeLabel->setFrame({{72 + (w - 88) / 2, 100}, {(w - 88) / 2, 16}});
}

// Cells are reused, so each path sets all that the other may have changed: visibility, alpha,
// texts and chart.
void KVStatusSleepCell::configureWithModel(const KVStatusCellModel& model) {
  // Brings the frames up to date now, as the bounds of the cell and of the chart's container are
  // read below.
  layoutIfNeeded();
  auto background = View::create(bounds());
  background->setBackgroundColor(Color::fromWhite(0, 0.12));
  setSelectedBackgroundView(background);

  // Without a sleep model this is a null value, which is no array and so counts as empty. The code
  // after the empty branch can therefore use model.sleepModel unchecked.
  const base::json stages = model.sleepModel ? model.sleepModel->sleepArray() : base::json();
  const bool empty = model.sleepTime == 0 || !stages.is_array() || stages.empty();
  // Done before the empty branch returns, or a reused cell would keep the previous night's chart
  // under the empty text.
  if (sleepView) {
    sleepView->removeFromSuperview();
    sleepView.reset();
  }
  emptyView->setHidden(!empty);
  for (const auto& view : ViewsShouldHiddenWhenEmpty) view->setAlpha(empty ? kEmptyAlpha : 1);
  if (empty) {
    sleepTitle->setText(base::localized("public_lastSleep", "Localizable"));
    emptyLabel->setText(base::localized("status_sleep_empty", "Localizable"));
    // The labels are only dimmed, not hidden, so old times would still be readable if they were
    // not cleared.
    startTImeLabel->setText("");
    endTimeLabel->setText("");
    return;
  }
  startTImeLabel->setText(model.startTime());
  endTimeLabel->setText(model.endTime());
  sleepTitle->setText(sleepDescriptionWithSleepScore(integerValue(model.sleepModel->sleepQualityScore())));
  sleepView = KVDayDetailChartSleepView::initWithFrameWithSleepDataPopSleepDetailEnable(sleepViewContainer->bounds(),
                                                                                        model.sleepModel, false);
  sleepViewContainer->addSubview(sleepView);
}

// The scores are whole numbers, so the ranges meet without gaps: 89 is still "sleepWell", 90
// "sleepVeryWell". A text without digits was parsed as 0 and ends at kScoreError.
std::string KVStatusSleepCell::sleepDescriptionWithSleepScore(int64_t score) {
  if (score >= 90 && score <= 100) return base::localized("sleepVeryWell", "Localizable");
  if (score >= 80 && score < 90) return base::localized("sleepWell", "Localizable");
  if (score >= 60 && score < 80) return base::localized("sleepGenerally", "Localizable");
  if (score >= 1 && score < 60) return base::localized("sleepNotWell", "Localizable");
  return kScoreError;
}
