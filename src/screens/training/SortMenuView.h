#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

// The drop-down of one filter of the all-trainings bar: its values in rows
// of KVChooseListCell, the row last chosen for that filter (the standard
// preference "selected", one decimal text per filter; empty is row 0)
// selected. Choosing a value posts "selectedTitle" and then
// "updateTableView" with it (synchronously, in that order), remembers its
// row and calls `menuSelectedBlock`. Main thread.
class SortMenuView : public platform::ui::View,
                     public platform::ui::TableViewDataSource,
                     public platform::ui::TableViewDelegate {
 public:
  UI_VIEW_CLASS(SortMenuView, View)
  static constexpr const char* kSelectedKey = "selected";
  static constexpr const char* kSelectedTitleNotification = "selectedTitle";
  static constexpr const char* kUpdateTableViewNotification = "updateTableView";
  static constexpr double kRowHeight = 36;
  static constexpr double kShortScreenRowHeight = 20;
  static constexpr double kExtraHeight = 114;

  using View::View;
  static std::shared_ptr<SortMenuView> initWithFrameWithCount(const platform::ui::Rect& frame, uint64_t count);
  ~SortMenuView() override;

  // The drop-down's height for `values` rows on the main screen.
  static double heightForValues(size_t values);
  // The remembered row of a filter (0 when none is).
  static size_t rememberedRow(uint64_t filter);

  void reloadTableViewWithMenuIdx(uint64_t index);
  void resetArrayPosition();

  std::vector<std::string> menuList;
  std::function<void(size_t row)> menuSelectedBlock;
  uint64_t menuCount() const { return menuCount_; }
  uint64_t selectedIndex() const { return selectedIndex_; }
  const std::shared_ptr<platform::ui::TableView>& menuTV();
  const std::shared_ptr<platform::ui::View>& lineView() const { return lineView_; }

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& indexPath) override;

 protected:
  void layoutSubviews() override;

 private:
  uint64_t menuCount_ = 0;
  uint64_t selectedIndex_ = 0;
  std::shared_ptr<platform::ui::TableView> menuTV_;
  std::shared_ptr<platform::ui::View> lineView_;
};
