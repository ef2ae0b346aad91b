/*
 * Shows the trainings handed over in cellArray as a table and deletes a swiped one once the server
 * has agreed. viewDidLoad wires the outlets and the cells, then loadData converts the input into
 * cells, the list that row counts, cell filling, deleting and opening all read. A deletion goes to
 * the network first; its reply changes cells and then reloads the table.
 */
#include "screens/training/KVMyTrainingController.h"

#include <algorithm>

#include "base/Localization.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVMyTrainingCell.h"
#include "screens/training/detail/TrainingNavigation.h"
#include "screens/training/detail/TrainingViews.h"
#include "training/KVTrainingCenterNetwork.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::View;

KVMyTrainingController::~KVMyTrainingController() { screens::training::detail::releaseTable(tableView); }

std::shared_ptr<View> KVMyTrainingController::buildLayout() {
  const auto page = screens::training::detail::makePage(Color::white(), kBackId);
  page.title->setText("我的训练");
  // The table's top inset of -20 takes its first row up to here: nothing hides
  // under the bar.
  screens::training::detail::addTable(*page.root, page.below(64 - kTopInset), kTableId, Color::white());
  // The notice is no scroll view and has no inset, so it starts at 64 itself, while the table
  // starts at 64 - (-20) = 84.
  screens::training::detail::addEmptyNotice(*page.root, page.below(64), kNoCellId, "没有任何训练");
  return page.root;
}

void KVMyTrainingController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  auto table = outlet<TableView>(root, kTableId);
  tableView = table;
  noCellView = outlet<View>(root, kNoCellId);
  auto weak = weakSelfAs<KVMyTrainingController>();
  screens::training::detail::connectButtons<KVMyTrainingController>(
      root, weak, {{kBackId, &KVMyTrainingController::backButtonClicked}});
  if (table) {
    table->setContentInset(platform::ui::EdgeInsets{kTopInset, 0, 0, 0});
    table->setTableHeaderView(nullptr);
  }
  screens::training::detail::serveCells<KVMyTrainingCell>(table, *this);
  // Hidden until a deletion's reply finds the list empty.
  if (auto none = noCellView.lock()) none->setHidden(true);
  loadData();
}

void KVMyTrainingController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

void KVMyTrainingController::loadData() {
  // The conversion runs once, so cellArray has to be set before the view loads; a later change to
  // it does not reach the table.
  if (cells) return;
  cells.emplace();
  for (const KVTrainingCenterModel& entry : cellArray) cells->push_back(KVMyTrainingModel::modelWithDict(entry));
  if (auto table = tableView.lock()) table->reloadData();
}

void KVMyTrainingController::backButtonClicked() { screens::training::detail::popBack(*this); }

void KVMyTrainingController::fillCell(KVMyTrainingCell& cell, const IndexPath& indexPath) const {
  // rowCount() is 0 while cells is unset, so this test also guards the dereference.
  if (indexPath.row < rowCount()) cell.setModel((*cells)[indexPath.row]);
}

void KVMyTrainingController::tableViewCommitEditingStyleForRowAtIndexPath(TableView&,
                                                                          platform::ui::TableViewCellEditingStyle style,
                                                                          const IndexPath& indexPath) {
  // Other editing styles, a list not yet converted and a row past the end are ignored.
  if (style != platform::ui::TableViewCellEditingStyle::remove || !cells || indexPath.row >= cells->size()) return;
  // Without a network no request is sent and the row stays.
  if (!platform::Reachability::sharedManager().isReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  ZRProgressHUD::showHUDWithStatus("删除中...");
  // The id is copied because the index may point to another row by the time the reply comes, for
  // instance after a second deletion.
  const std::string trainingId = (*cells)[indexPath.row].trainingId;
  auto weak = weakSelfAs<KVMyTrainingController>();
  KVTrainingCenterNetwork::defaultNetWorkTask()->showUserHistoriesTrainingIdIsShowCompeletion(
      trainingId, false, [weak, trainingId](const base::json&, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        // A failed request leaves cells untouched, so the row stays and can be swiped again.
        if (error) {
          ZRProgressHUD::showErrorWithStatus("删除失败，请重试");
          return;
        }
        // The swiped item, wherever it is now.
        auto& rows = *self->cells;
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&trainingId](const KVMyTrainingModel& m) { return m.trainingId == trainingId; });
        // An id that is no longer in the list is not an error: nothing is erased, and the table is
        // still reloaded.
        if (it != rows.end()) rows.erase(it);
        if (rows.empty()) {
          if (auto none = self->noCellView.lock()) none->setHidden(false);
        }
        // The whole table is reloaded after cells has changed, since the row's position at the
        // swipe may be out of date.
        if (auto table = self->tableView.lock()) table->reloadData();
        ZRProgressHUD::dismiss();
      });
}

// The row is not checked here: cells must be set and row must be below rowCount().
void KVMyTrainingController::openRow(size_t row) {
  screens::training::detail::openTrainingDetail(*this, (*cells)[row].trainingId, true);
}
