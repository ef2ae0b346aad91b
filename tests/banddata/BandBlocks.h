#pragma once

#include <cstdint>
#include <string>

#include "base/Bytes.h"
#include "ble/profile/BandRawData.h"

namespace tarlin::test {

// A block of the band's activity stream starting at day ("yyyy-MM-dd")
// hour:minute, carrying `minutes` (3 bytes a minute).
inline BandRawData bandBlock(const std::string& day, int hour, int minute, const base::Bytes& minutes) {
  BandRawData block;
  block.setYear(std::stoi(day.substr(0, 4)));
  block.setMonth(std::stoi(day.substr(5, 2)));
  block.setDay(std::stoi(day.substr(8, 2)));
  block.setHour(hour);
  block.setMinite(minute);
  block.setCurrentLen(static_cast<int64_t>(minutes.size() / 3));
  block.setTotalLen(static_cast<int64_t>(minutes.size() / 3));
  block.setBandType(BandRawData::kActivityHeaderType);
  block.appendActivityData(minutes);
  return block;
}

// Minutes `first` to `last` of a whole day's bytes.
inline base::Bytes minutesOf(const base::Bytes& day, int first, int last) {
  return base::Bytes(day.begin() + first * 3, day.begin() + (last + 1) * 3);
}

}  // namespace tarlin::test
