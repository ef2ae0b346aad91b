#include "screens/run/KVRunHistorySectionView.h"

#include "screens/run/KVRunUnitManager.h"
#include "sport/KVSportUnitsTool.h"

using platform::ui::Color;
using platform::ui::Rect;

std::shared_ptr<KVRunHistorySectionView> KVRunHistorySectionView::create(const Rect& frame) {
  auto view = std::make_shared<KVRunHistorySectionView>(frame);
  view->build();
  return view;
}

void KVRunHistorySectionView::build() {
  const double w = bounds().size.width;
  setBackgroundColor(Color::fromWhite(242 / 255.0));
  topLineView = platform::ui::View::create(Rect::make(0, 0, w, 0.5));
  topLineView->setBackgroundColor(Color::fromWhite(0, 0.16));
  addSubview(topLineView);
  dateLabel = platform::ui::Label::create(Rect::make(15, 0, 100, kHeight));
  dateLabel->setFont(platform::ui::Font::systemFontOfSize(12));
  dateLabel->setTextAlignment(platform::ui::TextAlignment::left);
  dateLabel->setTextColor(Color::fromWhite(0, 0.54));
  addSubview(dateLabel);
  distanceLabel = platform::ui::Label::create(Rect::make(w - 115, 0, 100, kHeight));
  distanceLabel->setFont(platform::ui::Font::fontWithNameSize("AvenirNextCondensed-DemiBold", 12));
  distanceLabel->setTextAlignment(platform::ui::TextAlignment::right);
  distanceLabel->setTextColor(Color::fromWhite(0, 0.54));
  addSubview(distanceLabel);
  bottomLineView = platform::ui::View::create(Rect::make(0, 31.5, w, 0.5));
  bottomLineView->setBackgroundColor(Color::fromWhite(220 / 255.0));
  addSubview(bottomLineView);
}

void KVRunHistorySectionView::setDateString(const std::string& dateString) {
  dateString_ = dateString;
  dateLabel->setText(dateString);
}

void KVRunHistorySectionView::setDistance(int64_t metres) {
  distance_ = metres;
  const sport::AttributedText styled =
      KVSportUnitsTool::distanceAttributedStringByMeterUnitStringColorNumberFontSizeTextFontSize(
          static_cast<double>(metres), KVRunUnitManager::getCurrentDistanceUnit(), sport::Color{0, 0, 0, 0.54}, 14, 12);
  platform::graphics::AttributedString text;
  for (const auto& run : styled.runs) {
    const platform::graphics::Font font = run.fontName.empty()
                                              ? platform::graphics::Font::systemFontOfSize(run.fontSize)
                                              : platform::graphics::Font::fontWithNameSize(run.fontName, run.fontSize);
    text.append(platform::graphics::AttributedString(
        run.text,
        {.font = font, .foregroundColor = Color{run.color.red, run.color.green, run.color.blue, run.color.alpha}}));
  }
  distanceLabel->setAttributedText(text);
}
