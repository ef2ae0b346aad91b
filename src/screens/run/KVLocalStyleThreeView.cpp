/*
 * Shows a run's track, distance and place in a view that fits its width to the place. An update
 * breaks the place into two lines, measures it in the label's own font, sizes the label and the
 * view from the result, and then sets the track and the two parts of the distance. Both track
 * pictures are kept, so that reverseColor() can swap them later.
 */
#include "screens/run/KVLocalStyleThreeView.h"

#include <algorithm>
#include <vector>

#include "foundation/KVUserInfo.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextMeasurer.h"
#include "screens/run/detail/RunLook.h"

using platform::graphics::AttributedString;
using platform::ui::Font;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

constexpr const char* kDistanceFont = "Captureit";
constexpr const char* kTextFont = "HelveticaNeue-Medium";
constexpr double kPlaceTrailing = 10;
constexpr double kWidthWithoutPlace = 168;

// The box the measurer gives the text in `box`, the lines that do not fit
// whole left out (the label truncates the last one it shows).
platform::ui::Size measured(const AttributedString& text, const platform::ui::Size& box) {
  const std::vector<platform::graphics::TextLine> lines =
      platform::graphics::TextMeasurer::installed()->lines(text, box.width);
  platform::ui::Size size;
  for (const platform::graphics::TextLine& line : lines) {
    if (line.top + line.height > box.height && size.height > 0) break;
    size.width = std::max(size.width, std::min(line.width, box.width));
    size.height = std::min(line.top + line.height, box.height);
  }
  return size;
}

}  // namespace

std::shared_ptr<KVLocalStyleThreeView> KVLocalStyleThreeView::create() {
  auto made = std::make_shared<KVLocalStyleThreeView>();
  made->build();
  return made;
}

KVLocalStyleThreeView::KVLocalStyleThreeView() : WatermarkStyle(Rect{{0, 0}, kSize}) {}

void KVLocalStyleThreeView::build() {
  trackImgView = addImage(Rect::make(11, 11, 45, 38), {});
  bigDistanceLbl = addLabel(Rect::make(49, 6, 71, 46.5), Font::fontWithNameSize(kDistanceFont, 55));
  smallDistanceLbl = addLabel(Rect::make(119, 8, 35, 26), Font::fontWithNameSize(kDistanceFont, 32));
  // Any unit other than the kilometre gets the mile caption. It is read once here, and updates
  // leave it alone.
  const bool miles = KVUserInfo::defaultUserInfo()->getUserDistanceUnit() != KVDistanceUnit::kilometre;
  unitLbl = addLabel(Rect::make(119, 35, 34, 17), Font::fontWithNameSize(kTextFont, 12),
                     runText(miles ? "run_watermark_lbl_mile_other" : "run_watermark_lbl_km_other"));
  lineView = addLine(Rect::make(162, 10, 1, 40));
  placeLbl =
      addLabel(Rect::make(kPlaceX, kPlaceY, kPlaceBox.width, kPlaceBox.height), Font::fontWithNameSize(kTextFont, 14));
  placeLbl->setTextAlignment(platform::ui::TextAlignment::left);
  placeLbl->setNumberOfLines(2);
}

std::string KVLocalStyleThreeView::placeInTwoLines(const std::string& place) {
  AttributedString text(place);
  // Rounds up, so an odd text has the longer half first: 5 units break after 3, and 8 after 4.
  // Three two-unit characters give (6 + 1) / 2 = 3, inside the second one, and the loop moves on
  // to 4.
  size_t at = (text.length() + 1) / 2;
  // The half of a text ending in a two-unit character may fall inside it.
  while (at < text.length() && !text.insert(AttributedString("\n"), at).ok()) ++at;
  // A successful insert has made the text longer, so `at` reaches the length only when nothing was
  // inserted. A text of one unit ends up here and gets its break at the end.
  if (at >= text.length()) return text.string() + "\n";
  return text.string();
}

std::pair<std::string, std::string> KVLocalStyleThreeView::splitDistance(const std::string& distance) {
  const AttributedString text(distance);
  if (text.length() < 2) return {text.string(), {}};
  // Length counts UTF-16 units but substr() counts bytes, hence the conversion. "12.34" gives
  // "12." and "34"; a text of just two characters leaves the large part empty.
  const size_t cut = text.byteOffset(text.length() - 2);
  return {text.string().substr(0, cut), text.string().substr(cut)};
}

void KVLocalStyleThreeView::updateInfoWithPlaceDistanceTrackImageBlackImage(
    const std::optional<std::string>& place, const std::string& distance,
    std::shared_ptr<const platform::graphics::Image> trackImage,
    std::shared_ptr<const platform::graphics::Image> blackImage) {
  if (place && !place->empty()) {
    placeLbl->setText(placeInTwoLines(*place));
    const platform::ui::Size size = measured(AttributedString(placeLbl->text(), {.font = placeLbl->font()}), kPlaceBox);
    placeLbl->setFrame(Rect::make(kPlaceX, kPlaceY, size.width, size.height));
    placeLbl->setHidden(false);
    // A place 90 wide gives 167 + 90 + 10 = 267. KVLocalWatermarkView copies this frame, so the
    // width has to be settled before the style is shown there.
    setFrame(Rect::make(0, 0, kPlaceX + size.width + kPlaceTrailing, kSize.height));
  } else {
    placeLbl->setHidden(true);
    // The divider ends at 162 + 1 = 163, which leaves 5 points after it.
    setFrame(Rect::make(0, 0, kWidthWithoutPlace, kSize.height));
  }
  whiteTrack_ = std::move(trackImage);
  blackTrack_ = std::move(blackImage);
  trackImgView->setImage(whiteTrack_);
  auto [large, small] = splitDistance(distance);
  bigDistanceLbl->setText(std::move(large));
  smallDistanceLbl->setText(std::move(small));
}

void KVLocalStyleThreeView::reverseColor() {
  // A divider without a background colour is treated as clear.
  const platform::ui::Color color = invertedFrom(lineView->backgroundColor().value_or(platform::ui::Color::clear()));
  for (const auto& label : {placeLbl, bigDistanceLbl, smallDistanceLbl, unitLbl}) label->setTextColor(color);
  lineView->setBackgroundColor(color);
  trackImgView->setImage(isWhiteStyle() ? whiteTrack_ : blackTrack_);
}
