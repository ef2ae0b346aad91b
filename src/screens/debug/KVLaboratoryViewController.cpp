/*
 * Shows the module entries as a table and opens the selected one on the navigation stack. The
 * entries can be set before the view exists: create stores them, and viewDidLoad later connects
 * the table to this controller, which answers its row and cell requests from the same list. A
 * selection either pushes another instance of this class, filled from the data source by title, or
 * a controller made from the entry's class name. The platform's bar is hidden while the list is on
 * screen and shown again when it leaves.
 */
#include "screens/debug/KVLaboratoryViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OpenScreen.h"
#include "ui/navigation/OwnTitleBar.h"

using platform::ui::Rect;

namespace {
constexpr double kBarHeight = 44;
}

std::shared_ptr<KVLaboratoryViewController> KVLaboratoryViewController::create(KVLaboratoryModules datas) {
  auto controller = std::make_shared<KVLaboratoryViewController>();
  controller->setDatasDic(datas);
  return controller;
}

std::shared_ptr<platform::ui::View> KVLaboratoryViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(platform::ui::Color::white());
  // A bare list: the title bar holds only a text back button.
  KVNavigationBarView::addBackAndTitle(
      *root, screen.size.width, {}, {.back = kBackId},
      {.back = {.title = "Back", .color = platform::ui::Color{0, 0.478, 1, 1}, .edge = 8, .width = 64}});
  // The table starts at 20 + 44 = 64 and takes the rest of the height: 603 on a screen 667 high.
  const double top = 20 + kBarHeight;
  auto table = platform::ui::TableView::create(Rect::make(0, top, screen.size.width, screen.size.height - top));
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  return root;
}

void KVLaboratoryViewController::setDatasDic(const KVLaboratoryModules& datas) {
  // The new entries are stored before the reload, because the reload asks this object for its row
  // count and titles. Without a table yet, storing them is enough.
  datasDic_ = datas;
  if (tableView_) tableView_->reloadData();
}

void KVLaboratoryViewController::viewDidLoad() {
  tableView_ = platform::ui::outlet<platform::ui::TableView>(view(), kTableId);
  backButton_ = platform::ui::outlet<platform::ui::Button>(view(), kBackId);
  auto self = selfAs<KVLaboratoryViewController>();
  if (tableView_) {
    tableView_->dataSource = self;
    tableView_->delegate = self;
  }
  if (backButton_) {
    // The button is held by this controller, so a strong capture in its action would form a cycle
    // and keep the list alive after it is popped.
    std::weak_ptr<KVLaboratoryViewController> weak = self;
    backButton_->addAction([weak] {
      if (auto list = weak.lock()) list->onBackBtn();
    });
  }
}

void KVLaboratoryViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
}

void KVLaboratoryViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // This runs both when the list is popped and when a module is pushed over it, so either
  // neighbour gets the bar back.
  ui::showPlatformBar(*this, animated);
}

void KVLaboratoryViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

size_t KVLaboratoryViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return datasDic_.size();
}

std::shared_ptr<platform::ui::TableViewCell> KVLaboratoryViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  // A new cell carries the same identifier it was asked for under, otherwise it could not be
  // reused later.
  if (!cell) cell = platform::ui::TableViewCell::make(platform::ui::TableViewCellStyle::plain, kCellIdentifier);
  // The text is set on new and reused cells alike, so a reused cell never keeps its former title.
  cell->textLabel()->setText(indexPath.row < datasDic_.size() ? datasDic_[indexPath.row].first : "");
  return cell;
}

void KVLaboratoryViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                                                  const platform::ui::IndexPath& indexPath) {
  // Deselecting comes before the range check, so the highlight is cleared even when the row no
  // longer has an entry.
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row >= datasDic_.size()) return;
  // Copied: pushing may reload the list.
  const std::string title = datasDic_[indexPath.row].first;
  const std::string moduleClass = datasDic_[indexPath.row].second;
  auto navigation = navigationController();
  if (moduleClass == kNibName) {
    // The title picks the nested list: "积分模块" gives 1, so that list holds the single row
    // "转换能量算法测试".
    auto nested = create(KVLaboratoryDataSource::datasAryWithModule(KVLaboratoryDataSource::moduleForKey(title)));
    if (navigation) navigation->pushViewController(nested, true);
    return;
  }
  auto made = ui::makeScreen(moduleClass, "KVLaboratoryViewController");
  if (made && navigation) navigation->pushViewController(made, true);
}
