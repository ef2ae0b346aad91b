/*
 * Shows the weekday rows in a multiple-selection table and hands the chosen weekday numbers to the
 * delegate on the way out. The rows are fetched once, when the view loads, so the alarm model has
 * to be set by then. Each row's flag is carried into the table's selection as its cell is made,
 * and the back button reads that selection, not the flags. The alarm model itself is not written
 * here.
 */
#include "screens/devices/KVAlarmClockSelectViewController.h"

#include "base/Localization.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/KVAlarmClockSelectCell.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"

using platform::ui::outlet;
namespace looks = screens::devices::detail;

namespace {

constexpr double kTopInset = 15;
constexpr double kIndicatorTopInset = -10;

}  // namespace

std::shared_ptr<platform::ui::View> KVAlarmClockSelectViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::grouped);
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  // The layout's save button is not wired to anything.
  auto save = platform::ui::Button::create();
  save->setAccessibilityIdentifier(kSaveId);
  save->setHidden(true);
  root->addSubview(save);
  return root;
}

void KVAlarmClockSelectViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  // The outlets are found by the identifiers set in buildLayout, so the two must stay in step.
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  buttonSave = outlet<platform::ui::Button>(root, kSaveId);
  auto self = selfAs<KVAlarmClockSelectViewController>();
  tableView->registerCellForReuseIdentifier(KVAlarmClockSelectCell::kNibName, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVAlarmClockSelectCell>(platform::ui::TableViewCellStyle::plain,
                                                                     identifier);
  });
  tableView->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView->setContentInset(platform::ui::EdgeInsets{kTopInset, 0, 0, 0});
  tableView->scrollIndicatorInsets = platform::ui::EdgeInsets{kIndicatorTopInset, 0, 0, 0};
  // Without this, picking a second day would clear the first.
  tableView->allowsMultipleSelection = true;
  tableView->dataSource = self;
  tableView->delegate = self;
  // With no model the sections stay empty and the table shows no rows. The assignment copies the
  // lists but not the row objects, which stay shared with the factory.
  if (model) {
    dataSource_ =
        KVAlarmClockSelectCellModelFactory::sharedInstance()->alarmClockSelectCellModelsWithAlarmClockCellModel(*model);
  }
  // The handler holds the screen weakly, so the back button cannot keep it alive.
  auto weak = weakSelfAs<KVAlarmClockSelectViewController>();
  navigationTitle = looks::setUpNavigationBar(*this, base::localized("clock_clockCircle"), kBackId, [weak] {
    if (auto screen = weak.lock()) screen->buttonBackTapped();
  });
}

void KVAlarmClockSelectViewController::viewDidLayoutSubviews() {
  looks::fillBelowNavigationBar(*this, tableView.get());
}

size_t KVAlarmClockSelectViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::optional<size_t> KVAlarmClockSelectViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVAlarmClockSelectViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const auto& rows = dataSource_.at(path.section);
  const auto& row = rows.at(path.row);
  auto cell = std::static_pointer_cast<KVAlarmClockSelectCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVAlarmClockSelectCell::kNibName, path));
  cell->configureWithModel(row);
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  // buttonBackTapped asks the table which rows are selected, so the row's flag has to reach the
  // table's own record and not just the cell. The other branch clears a selection the table may
  // still hold for this path.
  if (row->selected) {
    table.selectRowAtIndexPath(path, false, platform::ui::TableViewScrollPosition::none);
  } else {
    table.deselectRowAtIndexPath(path, false);
  }
  return cell;
}

std::optional<double> KVAlarmClockSelectViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&, const platform::ui::IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVAlarmClockSelectViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                          size_t) {
  return 1;
}

void KVAlarmClockSelectViewController::buttonBackTapped() {
  // Rows are turned into weekday numbers through itemType, because a row's position depends on the
  // locale: in a week from Monday, row 0 gives 2 and row 6 gives 1. With nothing selected the
  // delegate still gets a call, with an empty list.
  std::vector<int64_t> weekdays;
  if (tableView) {
    for (const platform::ui::IndexPath& path : tableView->indexPathsForSelectedRows()) {
      if (path.section < dataSource_.size() && path.row < dataSource_[path.section].size()) {
        weekdays.push_back(dataSource_[path.section][path.row]->itemType);
      }
    }
  }
  // Reported before the pop, while the screen is still on the navigation stack, as the delegate
  // receives a reference to it. If the delegate is gone, the screen is popped all the same.
  if (auto delegate = delegate_.lock()) delegate->alarmClockSelectViewControllerDidSelectWeekdays(*this, weekdays);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
