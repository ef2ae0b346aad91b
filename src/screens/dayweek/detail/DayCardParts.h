#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "foundation/KVSuggestionLogicModel.h"
#include "platform/ui/TableViewCell.h"
#include "screens/dayweek/detail/DetailViews.h"

class KVDayDetailCurveGraphView;
class KVDayDetailLineView;
class KVDayDetailTipsView;
namespace platform::ui {
class ImageView;
class Label;
class View;
}  // namespace platform::ui

// What the three cards of a day page share: their header (title, total,
// unit, the sentence of users beaten, the goal badge), the curve over its
// grid, the axis under it, the tip card and the empty variant's text.
namespace screens::dayweek::cards {

inline constexpr const char* kCardBackground = "FAFAFA";
inline constexpr double kHeaderHeight = 126;
inline constexpr const char* kGoalBadge = "dailydetail_achieve_goal_icon";

// A text of the cards' table ("Localizable").
std::string text(const char* key);

struct Header {
  std::shared_ptr<platform::ui::View> container;
  std::shared_ptr<platform::ui::Label> title, unit, number, sentence;
  std::shared_ptr<platform::ui::ImageView> badge;
};

// The header's views, with these identifiers, in a container of `parent`.
Header buildHeader(platform::ui::View& parent, const char* title, const char* unit, const char* number,
                   const char* sentence);
// Title over the total with its unit beside it, the sentence below, the
// badge at the right.
void layoutHeader(double width, platform::ui::View& container, platform::ui::Label& title, platform::ui::Label& number,
                  platform::ui::Label& unit, platform::ui::Label& sentence, platform::ui::ImageView& badge);

std::shared_ptr<KVDayDetailLineView> addGrid(platform::ui::View& parent, const char* identifier);
std::shared_ptr<KVDayDetailCurveGraphView> addCurve(platform::ui::View& parent);
void addAxis(platform::ui::View& parent);
// The curve from `top`, its grid behind its drawing area, the axis under it.
void layoutCurve(double width, double top, KVDayDetailCurveGraphView& curve, KVDayDetailLineView& grid);

std::shared_ptr<platform::ui::View> addTipsContainer(platform::ui::View& parent);
void layoutTips(double width, double top, platform::ui::View& container, double height);
std::shared_ptr<platform::ui::Label> addEmptyLabel(platform::ui::View& card, const char* identifier = "emptyLabel");

// A card's interface file: a holder of the data card (reuse identifier
// `identifier`, screen width x `height`, its views added by `build`) and the
// empty variant (no reuse identifier, only its text `emptyLabel`, named
// `emptyIdentifier`), each woken as the file wakes it.
template <class Card, class Build>
std::shared_ptr<platform::ui::View> buildCardFile(const char* identifier, double height,
                                                  std::shared_ptr<platform::ui::Label> Card::*emptyLabel,
                                                  const char* emptyIdentifier, Build build) {
  auto holder = platform::ui::View::create();
  auto card = platform::ui::TableViewCell::make<Card>(platform::ui::TableViewCellStyle::plain, identifier);
  card->setFrame({{0, 0}, {screenWidth(), height}});
  build(*card);
  card->awakeFromNib();
  holder->addSubview(card);
  auto empty = platform::ui::TableViewCell::make<Card>(platform::ui::TableViewCellStyle::plain, "");
  (*empty).*emptyLabel = addEmptyLabel(*empty, emptyIdentifier);
  empty->awakeFromNib();
  holder->addSubview(empty);
  return holder;
}

// A total as the card shows it: 0 for a value that is negative or not finite.
double shownNumber(double value);
// The reached or the plain title, and the badge only when reached.
void showGoal(platform::ui::Label& title, platform::ui::ImageView& badge, bool reached, const std::string& reachedTitle,
              const std::string& plainTitle);

// A new curve in place of `old` (same superview and frame) drawn over the
// hourly entries: the steps, or the calories.
std::shared_ptr<KVDayDetailCurveGraphView> drawCurve(const std::shared_ptr<KVDayDetailCurveGraphView>& old,
                                                     const base::json& entries, bool calories);

// Removes `old` from `container`; then, for a suggestion with a title and a
// text, a new tip card of frame (0, 0, width, height) with the icon, its
// title in the colour (none: the tip card's own) added to the container (the
// card lays itself out at the screen's width). The new card or null.
std::shared_ptr<KVDayDetailTipsView> replaceTip(platform::ui::View& container,
                                                const std::shared_ptr<KVDayDetailTipsView>& old,
                                                const std::optional<KVDayDetailSuggestion>& suggestion,
                                                const char* icon, std::optional<std::string> titleColor, double width,
                                                double height);

}  // namespace screens::dayweek::cards
