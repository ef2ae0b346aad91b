/*
 * Builds and fills one row of the credit history: credit line and description on the left, time
 * and date in a right-aligned column. build() creates the labels and keeps weak outlets to them,
 * layoutSubviews() places them from the content view's current width, and the setters write values
 * into them. Each setter stores its value first and then updates the label if it still exists, so
 * the getters answer even without the label.
 */
#include "screens/energy/KVEnergyDetailTableViewCell.h"

#include "base/Calendar.h"
#include "foundation/NSDateKVLib.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "screens/energy/detail/EnergyLook.h"

using platform::ui::Color;
using platform::ui::Font;
using platform::ui::Rect;
namespace look = screens::energy::detail;

namespace {

constexpr const char* kCreditFont = "AvenirNextCondensed-DemiBold";
constexpr double kCreditFontSize = 18;
constexpr Color kCreditColor{1, 117.0 / 255, 33.0 / 255, 1};
constexpr double kSide = 16;
constexpr double kDateWidth = 80;

}  // namespace

std::shared_ptr<platform::ui::View> KVEnergyDetailTableViewCell::buildLayout() {
  return platform::ui::TableViewCell::make<KVEnergyDetailTableViewCell>(platform::ui::TableViewCellStyle::plain,
                                                                        kNibName);
}

std::shared_ptr<KVEnergyDetailTableViewCell> KVEnergyDetailTableViewCell::fromNib() {
  return look::cellFromNib<KVEnergyDetailTableViewCell>(kNibName);
}

// Labels are created without frames here; layoutSubviews() gives them their positions.
void KVEnergyDetailTableViewCell::build() {
  TableViewCell::build();
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  const auto& content = contentView();
  content->addSubview(look::label(kCountId, Font::systemFontOfSize(15), Color::fromWhite(0, 0.87)));
  content->addSubview(look::label(kContentId, Font::systemFontOfSize(13), Color::fromWhite(0, 0.54)));
  auto time = look::label(kTimeId, Font::systemFontOfSize(13), Color::fromWhite(0, 0.54));
  time->setTextAlignment(platform::ui::TextAlignment::right);
  content->addSubview(time);
  auto date = look::label(kDateId, Font::systemFontOfSize(12), Color::fromWhite(0, 0.38));
  date->setTextAlignment(platform::ui::TextAlignment::right);
  content->addSubview(date);
  using platform::ui::outlet;
  // The outlets are looked up by identifier inside the content view, so this has to follow the
  // addSubview calls above. They are weak: the content view keeps the labels alive.
  energyCountLbl = outlet<platform::ui::Label>(content, kCountId);
  contentLbl = outlet<platform::ui::Label>(content, kContentId);
  timeLbl = outlet<platform::ui::Label>(content, kTimeId);
  dateLbl = outlet<platform::ui::Label>(content, kDateId);
}

void KVEnergyDetailTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = contentView()->bounds().size.width;
  // The text column ends exactly where the date column starts. With a width of 375 it is 375 - 32
  // - 80 = 263 wide, running from 16 to 279, and the date column starts at 375 - 16 - 80 = 279.
  const double text = width - 2 * kSide - kDateWidth;
  if (auto view = energyCountLbl.lock()) view->setFrame(Rect::make(kSide, 16, text, 26));
  if (auto view = contentLbl.lock()) view->setFrame(Rect::make(kSide, 48, text, 20));
  if (auto view = timeLbl.lock()) view->setFrame(Rect::make(width - kSide - kDateWidth, 18, kDateWidth, 20));
  if (auto view = dateLbl.lock()) view->setFrame(Rect::make(width - kSide - kDateWidth, 46, kDateWidth, 18));
}

void KVEnergyDetailTableViewCell::setEnergyCountString(const std::string& count) {
  energyCountString_ = count;
  auto shown = energyCountLbl.lock();
  if (!shown) return;
  // The words around the number take the label's own font, so they follow the size set in build();
  // only the credit uses the condensed font.
  const Font font = shown->font();
  platform::graphics::AttributedString line("获得 ", {.font = font, .foregroundColor = Color::fromWhite(0, 0.87)});
  line.append(platform::graphics::AttributedString(
      count, {.font = Font::fontWithNameSize(kCreditFont, kCreditFontSize), .foregroundColor = kCreditColor}));
  line.append(
      platform::graphics::AttributedString(" 能量", {.font = font, .foregroundColor = Color::fromWhite(0, 0.36)}));
  shown->setAttributedText(line);
}

void KVEnergyDetailTableViewCell::setContentString(const std::string& content) {
  contentString_ = content;
  if (auto shown = contentLbl.lock()) shown->setText(content);
}

void KVEnergyDetailTableViewCell::setDate(base::Date date) {
  date_ = date;
  // The clock setting is read on each call, so a row shows a changed setting once its date is set
  // again.
  const char* clock = NSDateKVLib::is24hour() ? "HH:mm" : "hh:mm aa";
  if (auto shown = timeLbl.lock()) shown->setText(base::Calendar::format(date, clock, base::DateLocale::Default));
  if (auto shown = dateLbl.lock()) shown->setText(base::Calendar::format(date, "MM - dd", base::DateLocale::Default));
}
