#pragma once

#include <memory>
#include <string>

#include "base/Date.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Label;
}

// A row of the energy history, from the interface file
// "KVEnergyDetailTableViewCell": "获得 <credit> 能量" (the credit in
// "AvenirNextCondensed-DemiBold" 18 in orange), the record's text, and its
// time ("HH:mm" on a 24-hour clock, else "hh:mm aa") and date ("MM - dd") in
// the phone's locale and time zone. Main thread only.
class KVEnergyDetailTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVEnergyDetailTableViewCell, platform::ui::TableViewCell)
  static constexpr const char* kNibName = "KVEnergyDetailTableViewCell";
  static constexpr const char* kCountId = "energy.detail.cell.count";
  static constexpr const char* kContentId = "energy.detail.cell.content";
  static constexpr const char* kTimeId = "energy.detail.cell.time";
  static constexpr const char* kDateId = "energy.detail.cell.date";
  static constexpr double kHeight = 84;

  using TableViewCell::TableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();
  // A row from the interface file, its outlets connected.
  static std::shared_ptr<KVEnergyDetailTableViewCell> fromNib();

  const std::string& energyCountString() const { return energyCountString_; }
  void setEnergyCountString(const std::string& count);
  const std::string& contentString() const { return contentString_; }
  void setContentString(const std::string& content);
  base::Date date() const { return date_; }
  void setDate(base::Date date);

  std::weak_ptr<platform::ui::Label> energyCountLbl, contentLbl, timeLbl, dateLbl;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::string energyCountString_;
  std::string contentString_;
  base::Date date_;
};
