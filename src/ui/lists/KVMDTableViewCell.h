#pragma once

#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

// The base cell of the grouped lists: it draws its own separators, hairlines
// of one device pixel in the light separator colour, placed by constraints
// in the content view: a full-width top line, a middle line 16 points in
// from both sides at the top, and a full-width bottom line. The apply*Style
// calls show the lines a row's place in its group needs. Selection shows the
// cell selection colour and keeps the lines visible. Make it (or a subclass)
// with TableViewCell::make<T>(style, reuseIdentifier). Main thread.
class KVMDTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVMDTableViewCell, TableViewCell)
  static constexpr double kMiddleLineInset = 16;

  using TableViewCell::TableViewCell;

  const std::shared_ptr<platform::ui::View>& topLineView() const { return topLineView_; }
  const std::shared_ptr<platform::ui::View>& bottomLineView() const { return bottomLineView_; }
  const std::shared_ptr<platform::ui::View>& middleLineView() const { return middleLineView_; }

  void applyFirstStyle();
  void applyMiddleStyle();
  void applyLastStyle();
  void applyLonelyStyle();
  // By the row's place among the section's `items`.
  template <class List>
  void applyStyleAtIndexPathInDataSource(const platform::ui::IndexPath& indexPath, const List& items) {
    applyStyleAtRowOfCount(indexPath.row, items.size());
  }
  void applyStyleAtRowOfCount(size_t row, size_t count);

  void setSelected(bool selected, bool animated) override;
  void setHighlighted(bool highlighted, bool animated) override;
  using TableViewCell::setHighlighted;
  using TableViewCell::setSelected;
  // The platform clears subview backgrounds while selected or highlighted.
  void forceUpdateLineViewColors();

 protected:
  void build() override;

 private:
  void showLines(bool top, bool middle, bool bottom);

  std::shared_ptr<platform::ui::View> topLineView_;
  std::shared_ptr<platform::ui::View> bottomLineView_;
  std::shared_ptr<platform::ui::View> middleLineView_;
};
