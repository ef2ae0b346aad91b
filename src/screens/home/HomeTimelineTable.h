#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "activity/ActivityTimelineItems.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/home/KVFoldHeaderView.h"
#include "screens/home/KVStatusCellModel.h"

namespace screens::home {

// A plain table that shows timeline items as the home screen's timeline
// does, until that screen exists: the factory's sections, a fold header over
// sections of several rows (folded at first), fold cells in unfolded
// sections (the little-screen form on 4-inch and smaller phones, 72 pt,
// else 50 pt), the sleep card, and every other single row in a
// KVStatusNewCell measured through the cell-height cache. Used by the
// gallery and the tests. Main thread.
class HomeTimelineTable : public platform::ui::ViewController,
                          public platform::ui::TableViewDataSource,
                          public platform::ui::TableViewDelegate,
                          public KVFoldHeaderViewDelegate {
 public:
  explicit HomeTimelineTable(std::vector<ActivityTimelineItem> items);

  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  // The rows of the sections, as built.
  const KVStatusCellModelFactory::Sections& sections() const { return sections_; }
  std::vector<bool> folded;
  // Told after a header's section was folded or unfolded.
  std::function<void(size_t section)> onFold;

  void foldHeaderInSection(size_t section) override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& table, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& table,
                                                                                     size_t section) override;

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  bool foldsBySection(size_t section) const { return sections_[section].size() > 1; }

  KVStatusCellModelFactory::Sections sections_;
  std::shared_ptr<platform::ui::TableView> table_;
};

// The table's cells, registered under their class names from their interface files.
void registerTimelineCells(platform::ui::TableView& table);

}  // namespace screens::home
