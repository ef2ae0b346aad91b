#pragma once

#include <memory>
#include <optional>
#include <string>

#include "screens/dayweek/detail/DayCardParts.h"

namespace screens::dayweek::cards {

// The table keys ("Localizable") of the header's texts and the empty variant's.
struct CardTexts {
  const char* title;
  const char* reachedTitle;
  const char* unit;
  // The sentence of users beaten: its placeholder (with 65) before a model, and its two sides.
  const char* sentence;
  const char* sentenceLeft;
  const char* sentenceRight;
  const char* empty;
};

// What the step and the calorie card of a day page hold and do alike: the
// header's container, goal badge and texts, the hourly curve over its grid
// with the axis under it, the tip card in its container (tipsViewHeight high,
// 200 wide, under the card's height) and the empty variant's text. Main thread.
class CurveCard : public platform::ui::TableViewCell {
 public:
  using TableViewCell::TableViewCell;

  std::shared_ptr<platform::ui::View> headerViewContainer, tipsViewContainer;
  std::shared_ptr<platform::ui::Label> emptyLabel;
  std::shared_ptr<platform::ui::ImageView> achieveGoalImageView;
  std::shared_ptr<KVDayDetailCurveGraphView> curveGraphView;
  std::shared_ptr<KVDayDetailLineView> lineView;
  std::shared_ptr<KVDayDetailTipsView> tipsView;
  double tipsViewHeight = 0;

 protected:
  // The header in the card's content; the container and the badge kept, the
  // labels handed back for the card's own outlets.
  Header addHeader(const char* title, const char* unit, const char* number, const char* sentence);
  // The curve, its axis and the tip container, above what the card added before.
  void addCurveAndTips();
  // The card's background and the grid's colour; the empty text grey.
  void setupCardColors();
  // The texts before a model: the unit in brackets, the title, the placeholder
  // sentence; the empty text. Labels the card lacks (null) are left out.
  void localizeCard(platform::ui::Label* title, platform::ui::Label* unit, platform::ui::Label* sentence,
                    const CardTexts& texts);
  // A model's header: the total ("%.f", 0 when not positive), the sentence
  // shown with its share, and the title and badge as the goal was reached.
  void showHeader(platform::ui::Label& title, platform::ui::Label& number, platform::ui::Label& sentence, double total,
                  const std::string& percent, bool reached, const CardTexts& texts);
  // The curve drawn again over the hourly entries; nothing for entries that are no list.
  void drawEntries(const base::json& entries, bool calories);
  // The earlier tip card gone; this suggestion's, when it has a title and a text.
  void showTip(const std::optional<KVDayDetailSuggestion>& suggestion, const char* icon, const char* titleColor);
  // The empty text over the content; whether this is the data card.
  bool layoutEmptyText();
  // The data card's header, its curve from `curveTop` and the tips under `cardHeight`.
  void layoutCard(platform::ui::Label& title, platform::ui::Label& number, platform::ui::Label& unit,
                  platform::ui::Label& sentence, double curveTop, double cardHeight);
};

}  // namespace screens::dayweek::cards
