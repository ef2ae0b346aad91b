#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// What a mission row tells its screen.
class KVEnergyMissionTableViewCellDelegate {
 public:
  virtual ~KVEnergyMissionTableViewCellDelegate() = default;
  virtual void onShowAllBtnClickedWithIndexPath(const platform::ui::IndexPath& indexPath) = 0;
  virtual void onGetBtn(const platform::ui::IndexPath& indexPath) = 0;
};

// A mission row, from the interface file "KVEnergyMissionTableViewCell": the
// credit (a gold shadow), the title, the description, a show-all button
// (hidden at first) and, by state, the claim button "领取" (state 1: orange
// outline, filled orange while highlighted) or the state label ("已完成"
// for 2, "未完成" in orange for 0). The description ends 105 points from the
// right with the show-all button shown, else 90. Main thread only.
class KVEnergyMissionTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVEnergyMissionTableViewCell, platform::ui::TableViewCell)
  static constexpr const char* kNibName = "KVEnergyMissionTableViewCell";
  static constexpr const char* kScoreId = "energy.mission.cell.score";
  static constexpr const char* kTitleId = "energy.mission.cell.title";
  static constexpr const char* kContentId = "energy.mission.cell.content";
  static constexpr const char* kShowAllId = "energy.mission.cell.showAll";
  static constexpr const char* kGetId = "energy.mission.cell.get";
  static constexpr const char* kStateId = "energy.mission.cell.state";
  static constexpr const char* kClaimTitle = "领取";
  static constexpr double kContentRightWithButton = 105;
  static constexpr double kContentRight = 90;

  using TableViewCell::TableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<KVEnergyMissionTableViewCell> fromNib();

  int64_t missionState() const { return missionState_; }
  void setMissionState(int64_t state);
  void setContentString(const std::string& content);
  void setTitleString(const std::string& title);
  void setScoreString(const std::string& score);
  const std::string& contentString() const { return contentString_; }
  const std::string& titleString() const { return titleString_; }
  const std::string& scoreString() const { return scoreString_; }
  // Shows or hides the show-all button and moves the description's end.
  void setShowAllButton(bool shown);

  std::weak_ptr<KVEnergyMissionTableViewCellDelegate> delegate;
  platform::ui::IndexPath indexPath;
  std::weak_ptr<platform::ui::Label> scoreLbl, titleLbl, contentLbl;
  std::weak_ptr<platform::ui::Button> showAllBtn, getBtn;
  std::weak_ptr<platform::ui::Label> stateLbl;
  std::weak_ptr<platform::ui::LayoutConstraint> contentLblRightTrailingLC;

  void onShowAllBtn();
  void onGetBtn();

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  int64_t missionState_ = 0;
  std::shared_ptr<platform::ui::LayoutConstraint> rightTrailing_;
  std::string contentString_, titleString_, scoreString_;
};
