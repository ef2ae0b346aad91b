/*
 * Measures the mission descriptions up front, so that asking for a row's height needs no text
 * layout. The constructor fills one map from both sections, and lookups only read it; missions or
 * widths that change later need a new object.
 */
#include "screens/energy/KVEnergyMissionCellCache.h"

#include <algorithm>

#include "energy/TLEnergyEventManager.h"
#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextMeasurer.h"

namespace {

// Font and size have to match the description label in KVEnergyMissionTableViewCell, or the rows
// won't fit their text.
constexpr const char* kDescriptionFont = "HelveticaNeue-Light";
constexpr double kDescriptionSize = 13;

}  // namespace

KVEnergyMissionCellCache::KVEnergyMissionCellCache(double screenWidth) {
  const auto measurer = platform::graphics::TextMeasurer::installed();
  const platform::graphics::TextAttributes attributes{
      .font = platform::graphics::Font::fontWithNameSize(kDescriptionFont, kDescriptionSize)};
  for (long section : {0L, 1L}) {
    for (const TLEnergyEvent& event : TLEnergyEventManager::tempEventArrayInSection(section)) {
      const platform::graphics::AttributedString text(event.eventDescription(), attributes);
      const double height = std::min(measurer->sizeFor(text, screenWidth - kWidthMargin).height, kMaxTextHeight);
      cellDic_[event.eventId] = rowHeightForTextHeight(height);
    }
  }
}

double KVEnergyMissionCellCache::rowHeightForTextHeight(double textHeight) {
  // A text 40 high gives 80 - 23 + 40 = 97; at the cap of 300 the row is 357.
  return textHeight > kOneLine ? kRowHeight - kOneLine + textHeight : kRowHeight;
}

double KVEnergyMissionCellCache::heightForEventId(const std::string& eventId) const {
  auto it = cellDic_.find(eventId);
  return it == cellDic_.end() ? kRowHeight : it->second;
}
