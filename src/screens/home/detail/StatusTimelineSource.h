#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/ActivityTimelineItems.h"
#include "platform/ui/TableView.h"
#include "screens/home/KVFoldHeaderView.h"
#include "screens/home/KVStatusCellModel.h"

namespace screens::home::detail {

// The home timeline's rows: today's items as the factory's sections, a
// section of several walks or band runs under a fold header whose flag is
// kept in the standard preferences under the section's decimal index, the
// sleep card filled from today's day model, fold cells in unfolded sections
// (the little-screen form on 4-inch and smaller phones) and every other row
// in a KVStatusNewCell. The table's data source and its headers' delegate;
// the screen asks it for the heights and the header views its table
// delegate answers. Main thread only.
class StatusTimelineSource : public platform::ui::TableViewDataSource,
                             public KVFoldHeaderViewDelegate,
                             public std::enable_shared_from_this<StatusTimelineSource> {
 public:
  using Sections = KVStatusCellModelFactory::Sections;
  static constexpr double kFoldRowHeight = 50;
  static constexpr double kFoldRowHeightLittleScreen = 72;
  static constexpr double kFoldHeaderHeight = 105;
  static constexpr double kFoldHeaderHeightCompact = 80;

  // Told on the next turn after a header folded or unfolded its section and
  // the table reloaded it.
  std::function<void()> onFolded;
  // The table the rows reload in, once there is one.
  void setTable(std::weak_ptr<platform::ui::TableView> table) { table_ = std::move(table); }

  const Sections& sections() const { return sections_; }
  // The items' sections; every section's flag is written back as it reads,
  // so a missing one is stored as folded. Then the table reloads.
  void setItems(const std::vector<ActivityTimelineItem>& items);
  // Whether the section's rows show: one model always, several while its
  // flag is set.
  bool isSectionOpen(size_t section) const;
  static std::string foldKey(size_t section);

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  void foldHeaderInSection(size_t section) override;

  double heightForRow(platform::ui::TableView& table, const platform::ui::IndexPath& path) const;
  double heightForHeader(size_t section) const;
  // Null for a section without rows.
  std::shared_ptr<platform::ui::View> headerView(size_t section);

 private:
  std::shared_ptr<platform::ui::TableViewCell> sleepCell(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path);

  std::weak_ptr<platform::ui::TableView> table_;
  Sections sections_;
};

}  // namespace screens::home::detail
