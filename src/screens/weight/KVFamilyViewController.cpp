/*
 * Shows the family as a table and opens the member editor from it. The rows are a snapshot in
 * dataSource_, taken from the shared model factory on load and again on each of two notifications;
 * the count, heights, cells and taps are all answered from that snapshot. The add row is part of
 * it and is taken to be the last one. buildLayout tags the table and back button with identifiers,
 * and viewDidLoad finds them again by those to connect them.
 */
#include "screens/weight/KVFamilyViewController.h"

#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/weight/KVFamilyProfileInputs.h"
#include "screens/weight/KVFamilyTableCell.h"
#include "screens/weight/detail/TitleBar.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {

// These must match the posted names letter for letter; the second equals kNewMemberNotification in
// KVFamilyProfileViewController. A change on one side alone would leave the list stale after an
// add.
constexpr const char* kRefreshNotification = "RefreshFamilyMemberList";
constexpr const char* kNewMemberNotification = "NewMemberAddSuccessed";

void setFamilyStatusBar(platform::ui::StatusBarStyle style) {
  platform::ui::Application::sharedApplication().setStatusBarStyle(style, false);
}

}  // namespace

KVFamilyViewController::~KVFamilyViewController() {
  // Observers are registered under this pointer, so they are removed before it becomes invalid.
  // The table is held weakly and may already be gone; if it is still there, its links back to this
  // controller are cleared.
  base::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto table = tableView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

std::shared_ptr<platform::ui::View> KVFamilyViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  root->addSubview(KVNavigationBarView::titleBar(root->bounds().size.width, base::localized("family_member_title"),
                                                 {.back = kBackId, .title = kTitleId},
                                                 screens::weight::detail::kTitleBarLook)
                       .bar);
  // The table takes what the 64-point bar leaves: on a screen 667 high it starts at 64 and is 603
  // high.
  auto table = platform::ui::TableView::create(Rect::make(0, kBarHeight, w, screen.size.height - kBarHeight),
                                               platform::ui::TableViewStyle::grouped);
  table->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  return root;
}

void KVFamilyViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  auto table = platform::ui::outlet<platform::ui::TableView>(view(), kTableId);
  tableView = table;
  // The button's action and the observers hold the controller weakly. A strong capture in the
  // button would form a cycle through the view, and the destructor, which removes the observers,
  // would not run.
  auto weak = weakSelfAs<KVFamilyViewController>();
  if (auto back = platform::ui::outlet<platform::ui::Button>(view(), kBackId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->back();
    });
  }
  auto& center = base::NotificationCenter::defaultCenter();
  for (const char* name : {kRefreshNotification, kNewMemberNotification}) {
    center.addObserver(this, name, [weak](const base::Notification&) {
      if (auto self = weak.lock()) self->refreshMemberList();
    });
  }
  // The rows are fetched before the table is connected, so its first questions already find them.
  dataSource_ = KVFamilyCellModelFactory::sharedInstance()->familyCellModels();
  if (table) {
    auto self = selfAs<KVFamilyViewController>();
    table->dataSource = self;
    table->delegate = self;
  }
}

void KVFamilyViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  setFamilyStatusBar(platform::ui::StatusBarStyle::darkContent);
}

void KVFamilyViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // The status bar style belongs to the whole application, so the dark content set on appearing is
  // turned back to light for the next screen.
  setFamilyStatusBar(platform::ui::StatusBarStyle::lightContent);
}

void KVFamilyViewController::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVFamilyViewController::refreshMemberList() {
  // The snapshot is replaced before the reload, because reloading asks for counts and cells from
  // dataSource_.
  dataSource_ = KVFamilyCellModelFactory::sharedInstance()->familyCellModels();
  if (auto table = tableView.lock()) table->reloadData();
}

size_t KVFamilyViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  return dataSource_.size();
}

std::optional<double> KVFamilyViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                               const platform::ui::IndexPath& path) {
  // The add row is told by its position, not its item type: with three members there are four
  // rows, so rows 0 to 2 are 72 high and row 3 is 50. The factory has to keep it last.
  return path.row + 1 == dataSource_.size() ? kAddRowHeight : kMemberRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> KVFamilyViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // A row beyond the snapshot gets a blank cell instead of an out-of-range read; a failed layout
  // load below ends the same way.
  if (path.row >= dataSource_.size()) return std::make_shared<platform::ui::TableViewCell>();
  const auto& model = dataSource_[path.row];
  auto cell = std::dynamic_pointer_cast<KVFamilyTableCell>(
      table.dequeueReusableCellWithIdentifier(KVFamilyTableCell::kIdentifier));
  // A reused cell serves rows of its own kind only.
  if (!cell || cell->itemType() != model->itemType) cell = KVFamilyTableCell::fromNib(model->itemType);
  if (!cell) return std::make_shared<platform::ui::TableViewCell>();
  cell->configCellWithModel(*model);
  cell->applyStyleAtIndexPathInDataSource(path, dataSource_);
  return cell;
}

void KVFamilyViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                              const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (path.row >= dataSource_.size()) return;
  const auto& model = dataSource_[path.row];
  if (model->itemType == KVFamilyCellModel::kItemTypeMember) {
    push(KVFamilyProfileInputs::initWithMemberInfo(model->memberInfo, KVFamilyProfileInputs::kViewTypeEdit,
                                                   KVFamilyProfileInputs::kFromFamilyList));
    return;
  }
  // The count includes the add row, so the limit is 15 members: 14 members make 15 rows and the
  // editor opens, 15 members make 16 and the message shows instead.
  if (dataSource_.size() >= kFullRows) {
    ZRProgressHUD::showWithStatus(kFullText);
    return;
  }
  push(KVFamilyProfileInputs::initWithMemberInfo(std::nullopt, KVFamilyProfileInputs::kViewTypeAdd,
                                                 KVFamilyProfileInputs::kFromFamilyList));
}

void KVFamilyViewController::push(const std::shared_ptr<platform::ui::ViewController>& screen) {
  // Without a screen or a navigation controller the tap does nothing.
  if (!screen) return;
  if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}
