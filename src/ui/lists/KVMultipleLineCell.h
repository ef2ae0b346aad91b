#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"

// A list cell with a title, a check mark and its own separators: a
// full-width top line and a bottom line whose left and right insets are set
// per mode (0 first, 1 middle: 15 points; 2 last: full width). Its layout is
// built in code to the outlets' shape; make it with
// TableViewCell::make<KVMultipleLineCell>(style, reuseIdentifier). Main thread.
class KVMultipleLineCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVMultipleLineCell, TableViewCell)
  static constexpr double kLineInset = 15;
  static constexpr const char* kMarkImageName = "kv_cell_check_mark";

  using TableViewCell::TableViewCell;

  // Outlets (the cell's own subviews hold them). The right constraint ties
  // the line's right edge to the content's, so its constant is the inset negated.
  std::shared_ptr<platform::ui::View> topLineView() const { return topLineView_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> buttomLineRightLC() const { return buttomLineRightLC_.lock(); }
  std::shared_ptr<platform::ui::LayoutConstraint> buttomLineLeftLC() const { return buttomLineLeftLC_.lock(); }
  std::shared_ptr<platform::ui::Label> titleLbl() const { return titleLbl_.lock(); }
  std::shared_ptr<platform::ui::ImageView> selectedMarkImgView() const { return selectedMarkImgView_.lock(); }

  void setupCellWithModeAndTitle(int mode, const std::string& title);
  // 0 first, 1 middle, 2 last; any other mode changes nothing.
  void setCellLinesWithMode(int mode);
  void setMarkImgHidden(bool hidden);

 protected:
  void build() override;

 private:
  std::weak_ptr<platform::ui::View> topLineView_;
  std::weak_ptr<platform::ui::LayoutConstraint> buttomLineRightLC_;
  std::weak_ptr<platform::ui::LayoutConstraint> buttomLineLeftLC_;
  std::weak_ptr<platform::ui::Label> titleLbl_;
  std::weak_ptr<platform::ui::ImageView> selectedMarkImgView_;
};
