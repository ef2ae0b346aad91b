#pragma once

#include <map>
#include <string>

// The missions screen's row heights, measured once when the screen opens:
// each mission's description in "HelveticaNeue-Light" 13, multi-line, for
// the screen's width less 150 and at most 300 high; a height h above 23 gives
// a row of h + 57 (80 − 23 + h), else 80. Then a row's height is a lookup by
// event identifier. Main thread.
class KVEnergyMissionCellCache {
 public:
  static constexpr double kRowHeight = 80;
  static constexpr double kOneLine = 23;
  static constexpr double kWidthMargin = 150;
  static constexpr double kMaxTextHeight = 300;

  // Measures the 11 missions of both sections for `screenWidth`.
  explicit KVEnergyMissionCellCache(double screenWidth);

  // The row for a description `textHeight` high.
  static double rowHeightForTextHeight(double textHeight);
  // The cached height of a mission; kRowHeight for one not measured.
  double heightForEventId(const std::string& eventId) const;
  const std::map<std::string, double>& cellHeightDic() const { return cellDic_; }

 private:
  std::map<std::string, double> cellDic_;
};
