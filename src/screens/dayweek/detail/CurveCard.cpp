/*
 * Assembles, fills and lays out a table cell with a header, an hourly curve and a tip card,
 * handing its own views to the free functions of DayCardParts. The add functions fill the outlets
 * that showHeader, showTip and layoutCard later dereference untested, so those three are only for
 * a cell built that way. Drawing entries or showing a tip swaps the held view for a new object, so
 * a pointer taken earlier no longer names the one on the card.
 */
#include "screens/dayweek/detail/CurveCard.h"

#include "activity/KVDayDetailCurveGraphView.h"
#include "activity/KVDayDetailHelper.h"
#include "activity/KVDayDetailPanels.h"
#include "activity/KVDayDetailTipsView.h"
#include "base/Format.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/UIColorExtension.h"

namespace screens::dayweek::cards {

namespace {

constexpr double kTipFrameWidth = 200;

}  // namespace

Header CurveCard::addHeader(const char* title, const char* unit, const char* number, const char* sentence) {
  Header header = buildHeader(*contentView(), title, unit, number, sentence);
  headerViewContainer = header.container;
  achieveGoalImageView = header.badge;
  return header;
}

// The grid is not made here: the card sets lineView itself, and layoutCard needs it.
void CurveCard::addCurveAndTips() {
  curveGraphView = addCurve(*contentView());
  addAxis(*contentView());
  tipsViewContainer = addTipsContainer(*contentView());
}

void CurveCard::setupCardColors() {
  setBackgroundColor(UIColorExtension::colorWithHEXStr(kCardBackground));
  contentView()->setBackgroundColor(UIColorExtension::colorWithHEXStr(kCardBackground));
  if (emptyLabel) emptyLabel->setTextColor(KVAppColor::kvLightGrayTextColor());
  if (lineView) lineView->setLineColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.03));
}

void CurveCard::localizeCard(platform::ui::Label* title, platform::ui::Label* unit, platform::ui::Label* sentence,
                             const CardTexts& texts) {
  if (unit) unit->setText(base::stringWithFormat("(%@)", text(texts.unit)));
  if (title) title->setText(text(texts.title));
  // The table text is itself the format, so it must have room for one integer.
  if (sentence) sentence->setText(base::stringWithFormat(text(texts.sentence), 65));
  if (emptyLabel) emptyLabel->setText(text(texts.empty));
}

void CurveCard::showHeader(platform::ui::Label& title, platform::ui::Label& number, platform::ui::Label& sentence,
                           double total, const std::string& percent, bool reached, const CardTexts& texts) {
  // The format drops the decimals by rounding: 1234.6 shows as 1235, while -5 shows as 0.
  number.setText(base::stringWithFormat("%.f", shownNumber(total)));
  sentence.setHidden(false);
  sentence.setAttributedText(KVDayDetailHelper::betterThanAttributedStringWithLeftTextWithMiddleTextWithRightText(
      text(texts.sentenceLeft), percent, text(texts.sentenceRight)));
  showGoal(title, *achieveGoalImageView, reached, text(texts.reachedTitle), text(texts.title));
}

void CurveCard::drawEntries(const base::json& entries, bool calories) {
  // Entries that are no list leave the earlier curve standing; an empty list still replaces it.
  if (!entries.is_array() || !curveGraphView) return;
  curveGraphView = drawCurve(curveGraphView, entries, calories);
}

void CurveCard::showTip(const std::optional<KVDayDetailSuggestion>& suggestion, const char* icon,
                        const char* titleColor) {
  // tipsViewHeight is read now for the tip's frame, so it has to be set before this call. A null
  // result is kept too, leaving nothing to remove next time.
  tipsView = replaceTip(*tipsViewContainer, tipsView, suggestion, icon, titleColor, kTipFrameWidth, tipsViewHeight);
}

bool CurveCard::layoutEmptyText() {
  if (emptyLabel) emptyLabel->setFrame(contentView()->bounds());
  // addHeader fills the container, so null marks the empty variant, for which layoutCard must not
  // be called.
  return headerViewContainer != nullptr;
}

void CurveCard::layoutCard(platform::ui::Label& title, platform::ui::Label& number, platform::ui::Label& unit,
                           platform::ui::Label& sentence, double curveTop, double cardHeight) {
  const double width = bounds().size.width;
  layoutHeader(width, *headerViewContainer, title, number, unit, sentence, *achieveGoalImageView);
  layoutCurve(width, curveTop, *curveGraphView, *lineView);
  layoutTips(width, cardHeight, *tipsViewContainer, tipsViewHeight);
}

}  // namespace screens::dayweek::cards
