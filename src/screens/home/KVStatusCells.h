#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

class KVStatusCellModel;
namespace platform::ui {
class ImageView;
class Label;
class TableView;
}  // namespace platform::ui

// A timeline row of its own section: icon, title, detail line and picture by
// row type (single word, walk and runs, goal reached with its streak,
// mission), with the timeline's connecting lines by row place. Subviews from
// the interface file "KVStatusNewCell" (the reuse identifier). Its height is
// what sizeThatFits answers at a width after configuring. Main thread.
class KVStatusNewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVStatusNewCell, TableViewCell)
  static constexpr const char* kIdentifier = "KVStatusNewCell";
  static constexpr double kSleepRowHeight = 128;
  static constexpr double kDetailImageWidth = 100;

  static std::shared_ptr<platform::ui::View> buildLayout();

  void configureWithModel(const KVStatusCellModel& model);
  // Lonely (row 0 of 1) and first rows hide the four lines; middle and last
  // rows show only linetop.
  void applyStyleAtRowDataSourceCount(size_t row, size_t count);
  // 128 for a sleep row without measuring; else the table's cached height
  // of a layout cell configured with the model.
  static double tableviewHeightWithModelForIndexPath(platform::ui::TableView& table, const KVStatusCellModel& model,
                                                     const platform::ui::IndexPath& path);
  // "<action> <left>，<burned> <right>" with the digits styled.
  static platform::graphics::AttributedString getLabelContentAttributeString(const KVStatusCellModel& model);
  static bool isInt(const std::string& character);

  platform::ui::Size sizeThatFits(const platform::ui::Size& size) const override;

  std::shared_ptr<platform::ui::ImageView> icon, detailImage;
  std::shared_ptr<platform::ui::View> lineUp, lineDown, linetop, lineBottom;
  std::shared_ptr<platform::ui::Label> labelTitle, labelContent;
  // The constants of the layout's constraints.
  double iconTop = 16;
  double detailImageWidth = 0;
  double lineBottonLeading = 72;

  using TableViewCell::TableViewCell;

 protected:
  void layoutSubviews() override;

 private:
  double textWidth(double cellWidth) const;
  // Whether a row with a title, its content and a picture (a goal row) has a
  // title wider on one line than the text beside the picture.
  bool titleOverPicture(double cellWidth) const;
  bool centreIcon_ = false;
};

// A row of an unfolded section: a ring on the timeline, the row's time and
// its "<left>，<right>" line. Interface file "KVStatusFoldCell"; the
// little-screen form stacks the two texts (interface file
// "KVStatusFoldCellLittleScreen").
class KVStatusFoldCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVStatusFoldCell, TableViewCell)
  static constexpr const char* kIdentifier = "KVStatusFoldCell";
  static constexpr double kHeight = 50;
  static constexpr double kLittleScreenHeight = 72;

  static std::shared_ptr<platform::ui::View> buildLayout();

  // The ring: corner radius half the width, border black at alpha 0.09, 1 pt.
  void awakeFromNib();
  void configureWithModel(const KVStatusCellModel& model);
  static std::string foldItemContent(const KVStatusCellModel& model);
  // Row 0: only the lower line; later rows the upper line, and the lower one
  // too except on the last row.
  void applyStyleAtRowDataSourceCount(size_t row, size_t count);

  std::shared_ptr<platform::ui::View> circleView, upLineView, downLineView;
  std::shared_ptr<platform::ui::Label> timeLabel, contentLabel;

  using TableViewCell::TableViewCell;

 protected:
  void layoutSubviews() override;
  static void fill(KVStatusFoldCell& cell);
};

class KVStatusFoldCellLittleScreen : public KVStatusFoldCell {
 public:
  UI_VIEW_CLASS(KVStatusFoldCellLittleScreen, KVStatusFoldCell)
  static constexpr const char* kIdentifier = "KVStatusFoldCellLittleScreen";

  static std::shared_ptr<platform::ui::View> buildLayout();

  using KVStatusFoldCell::KVStatusFoldCell;

 protected:
  void layoutSubviews() override;
};
