/*
 * Shows the shared reminder rows in a fixed table and opens a screen for the tapped one.
 * viewDidLoad copies the rows, registers the cell class and makes this object the table's data
 * source and delegate; from then on the table asks it for counts, cells and heights. Selection is
 * matched by row number, so the table code here and the order of the rows in
 * KVBandRemindCellContent must change together.
 */
#include "screens/devices/KVBandRemindViewController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Outlets.h"
#include "screens/devices/KVAlarmClockViewController.h"
#include "screens/devices/KVBandRemindTableViewCell.h"
#include "screens/devices/KVFunctionCallReminderViewController.h"
#include "screens/devices/detail/Looks.h"

using platform::ui::outlet;
namespace looks = screens::devices::detail;

std::shared_ptr<platform::ui::View> KVBandRemindViewController::buildLayout() { return looks::buildListPage(kTableId); }

void KVBandRemindViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Copies the vector, but its shared pointers still lead to the shared instance's items, so
  // changing an item here would change it for other holders too.
  dataArray_ = KVBandRemindCellContent::shareInstance()->contentArray();
  myTableView = outlet<platform::ui::TableView>(view(), kTableId);
  // The cell must be registered before the table asks for rows, because cellForRow dequeues by
  // this same name.
  myTableView->registerCellForReuseIdentifier(KVBandRemindTableViewCell::kNibName, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVBandRemindTableViewCell>(platform::ui::TableViewCellStyle::plain,
                                                                        identifier);
  });
  myTableView->setScrollEnabled(false);
  auto self = selfAs<KVBandRemindViewController>();
  myTableView->dataSource = self;
  myTableView->delegate = self;
  // The bar button's action holds the screen weakly; a strong pointer would let the screen's own
  // button keep it alive.
  auto weak = weakSelfAs<KVBandRemindViewController>();
  looks::setUpNavigationBar(*this, "手环提醒", kBackId, [weak] {
    if (auto screen = weak.lock()) screen->backClick();
  });
}

void KVBandRemindViewController::viewDidLayoutSubviews() { looks::fillBelowNavigationBar(*this, myTableView.get()); }

size_t KVBandRemindViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return dataArray_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVBandRemindViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // The unchecked cast relies on viewDidLoad registering this class, and no other, under the name.
  auto cell = std::static_pointer_cast<KVBandRemindTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVBandRemindTableViewCell::kNibName, path));
  // at() throws on a row outside the array instead of reading past its end.
  cell->setItem(dataArray_.at(path.row));
  cell->applyStyleAtIndexPathInDataSource(path, dataArray_);
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  return cell;
}

std::optional<double> KVBandRemindViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const platform::ui::IndexPath&) {
  return kRowHeight;
}

void KVBandRemindViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                  const platform::ui::IndexPath& path) {
  // Deselects first, so the row isn't left selected when the user comes back or when nothing
  // opens.
  table.deselectRowAtIndexPath(path, true);
  std::shared_ptr<platform::ui::ViewController> next;
  if (path.row == 0) {
    next = std::make_shared<KVFunctionCallReminderViewController>();
  } else if (path.row == 1) {
    next = std::make_shared<KVAlarmClockViewController>();
  }
  // A row added to the content without a branch above ends here: it's deselected and opens
  // nothing.
  if (!next) return;
  if (auto navigation = navigationController()) navigation->pushViewController(next, true);
}

void KVBandRemindViewController::backClick() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
