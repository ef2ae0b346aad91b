#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The run history's 32-point month bar: the month at the left, the month's
// distance with its unit at the right, a thin line above and below. Builds
// itself in code; made with create(). Main thread only.
class KVRunHistorySectionView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVRunHistorySectionView, View)
  static constexpr double kHeight = 32;

  using View::View;
  static std::shared_ptr<KVRunHistorySectionView> create(const platform::ui::Rect& frame);

  void setDateString(const std::string& dateString);
  const std::string& dateString() const { return dateString_; }
  void setDistance(int64_t metres);
  int64_t distance() const { return distance_; }

  std::shared_ptr<platform::ui::View> topLineView;
  std::shared_ptr<platform::ui::Label> dateLabel, distanceLabel;
  std::shared_ptr<platform::ui::View> bottomLineView;

 private:
  void build();
  std::string dateString_;
  int64_t distance_ = 0;
};
