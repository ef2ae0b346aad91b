#pragma once

#include <memory>
#include <optional>

#include "platform/ui/TableView.h"
#include "screens/training/detail/TrainingViews.h"
#include "ui/navigation/KVBaseViewController.h"

namespace screens::training::detail {

// A training page whose table is one list of Cell rows, Page::kRowHeight
// high, where a row opens what it shows. `Page` tells the list's length
// (rowCount), fills a row's cell (fillCell, for any row the table asks)
// and opens a row of the list (openRow). Main thread.
template <class Page, class Cell>
class CellListPage : public KVBaseViewController,
                     public platform::ui::TableViewDataSource,
                     public platform::ui::TableViewDelegate {
 public:
  using KVBaseViewController::KVBaseViewController;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) override { return page().rowCount(); }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& indexPath) override {
    return dequeueCell<Cell>(table, indexPath, [&](Cell& cell) { page().fillCell(cell, indexPath); });
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return Page::kRowHeight;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& indexPath) override {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < page().rowCount()) page().openRow(indexPath.row);
  }

 private:
  Page& page() { return static_cast<Page&>(*this); }
};

}  // namespace screens::training::detail
