/*
 * Lists the unit choices in a sectioned table and sends the ticked rows off when the user saves.
 * Row titles, counts and the stored choice come from KVUnitChooseSource, while KVCellMarkSource
 * decides which rows are ticked after a tap. markedAry_ holds the current ticks, from which the
 * cells, the save button and the saved rows are worked out; initialMarkedAry_ keeps the opening
 * choice for comparison. viewDidLoad must fill both before it hands the table its data source,
 * since cells read the marks as they are built.
 */
#include "screens/profile/KVUnitChooseViewController.h"

#include <algorithm>

#include "base/Localization.h"
#include "cloud/user/KVUnitChooseSource.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/KVUSForm.h"
#include "screens/profile/detail/TitleBar.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/lists/KVMultipleLineCell.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OwnTitleBar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {

constexpr double kHeaderLabelX = 16;
constexpr double kHeaderLabelY = 8;
constexpr double kHeaderLabelWidth = 100;
constexpr double kHeaderLabelHeight = 16;

bool contains(const std::vector<IndexPath>& paths, const IndexPath& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The paths of `paths` not among `others`: "NOT (SELF IN %@)".
std::vector<IndexPath> notIn(const std::vector<IndexPath>& paths, const std::vector<IndexPath>& others) {
  std::vector<IndexPath> left;
  for (const IndexPath& path : paths) {
    if (!contains(others, path)) left.push_back(path);
  }
  return left;
}

}  // namespace

KVUnitChooseViewController::KVUnitChooseViewController() = default;
KVUnitChooseViewController::~KVUnitChooseViewController() = default;

void KVUnitChooseViewController::loadView() {
  const Rect screen = platform::ui::Screen::main().bounds();
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  auto bar = screens::profile::detail::titleBar(screen.size.width, base::localized("btn_save"));
  backBtn_ = bar.back;
  doneBtn_ = bar.right;
  titleLbl_ = bar.title;
  doneBtn_->setAccessibilityIdentifier(kSaveId);
  // The controller owns the buttons and the buttons own their actions, so a strong capture would
  // form a cycle and neither would be freed.
  auto weak = weakSelfAs<KVUnitChooseViewController>();
  backBtn_->addAction([weak] {
    if (auto self = weak.lock()) self->onBackBtn();
  });
  doneBtn_->addAction([weak] {
    if (auto self = weak.lock()) self->onFinishedBtn();
  });
  const double top = screens::profile::detail::kTitleBarHeight;
  tableView_ = platform::ui::TableView::create(Rect::make(0, top, screen.size.width, screen.size.height - top));
  tableView_->setAccessibilityIdentifier(kTableId);
  tableView_->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  root->addSubview(tableView_);
  root->addSubview(bar.bar);
  setView(root);
}

void KVUnitChooseViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  doneBtn_->setTitle(base::localized("btn_save"), platform::ui::ControlState::normal);
  doneBtn_->setTitle(base::localized("btn_save"), platform::ui::ControlState::highlighted);
  doneBtn_->setHidden(true);
  titleLbl_->setText(base::localized("units"));
  markedAry_.clear();
  for (const KVUnitIndexPath& row : KVUnitChooseSource::getUnitSettingsFormUserInfo()) {
    markedAry_.push_back(IndexPath{static_cast<size_t>(row.section), static_cast<size_t>(row.row)});
  }
  initialMarkedAry_ = markedAry_;
  // Seeded with the same marks as markedAry_, since later taps take their result from this source
  // and not from the controller's own list.
  if (!cellMarkSource_) {
    cellMarkSource_ = KVCellMarkSource::initWithDefaultMarkedAry(markedAry_);
    cellMarkSource_->setIsEmptyAble(false);
  }
  // Has to be registered before the table asks for a cell: the dequeue by identifier and path
  // relies on it, and the static cast there relies on this being the cell's class.
  tableView_->registerCellForReuseIdentifier(kCellIdentifier, [](const std::string& id) {
    return platform::ui::TableViewCell::make<KVMultipleLineCell>(platform::ui::TableViewCellStyle::plain, id);
  });
  // No separators below the last row.
  tableView_->setTableFooterView(platform::ui::View::create());
  auto self = selfAs<KVUnitChooseViewController>();
  tableView_->dataSource = self;
  tableView_->delegate = self;
}

void KVUnitChooseViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this, animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, animated);
}

std::optional<size_t> KVUnitChooseViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<size_t>(KVUnitChooseSource::getNumbersOfSection());
}

size_t KVUnitChooseViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return static_cast<size_t>(KVUnitChooseSource::getCellCountInSection(static_cast<int64_t>(section)));
}

std::shared_ptr<platform::ui::TableViewCell> KVUnitChooseViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  auto cell = std::static_pointer_cast<KVMultipleLineCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(kCellIdentifier, path));
  const std::vector<std::string> titles = KVUnitChooseSource::getCellTitleInSection(static_cast<int64_t>(path.section));
  const size_t count = titles.size();
  // Tells the cell its place in the section: 0 first, 1 middle, 2 last. With three titles, rows 0,
  // 1 and 2 give 0, 1 and 2; a lone row is both first and last and gets 0, because the first test
  // wins.
  const int mode = path.row == 0 ? 0 : (path.row + 1 == count ? 2 : 1);
  cell->setupCellWithModeAndTitle(mode, path.row < count ? titles[path.row] : std::string());
  // A reused cell brings along the tick of the row it showed before, so the tick is set both ways
  // here on each use.
  cell->setMarkImgHidden(!contains(markedAry_, path));
  return cell;
}

std::optional<double> KVUnitChooseViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVUnitChooseViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) {
  return kHeaderHeight;
}

std::optional<std::shared_ptr<platform::ui::View>> KVUnitChooseViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView&, size_t section) {
  auto header =
      platform::ui::View::create(Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, kHeaderHeight));
  header->setBackgroundColor(platform::ui::Color::clear());
  auto label =
      platform::ui::Label::create(Rect::make(kHeaderLabelX, kHeaderLabelY, kHeaderLabelWidth, kHeaderLabelHeight));
  label->setTextAlignment(platform::ui::TextAlignment::left);
  label->setFont(KVAppFonts::systemFontOfSize(12));
  label->setTextColor(platform::ui::Color{0, 0, 0, 0.54});
  const std::vector<std::string> titles = KVUnitChooseSource::getUnitSectionTitle();
  if (section < titles.size()) label->setText(titles[section]);
  header->addSubview(label);
  return header;
}

void KVUnitChooseViewController::setMark(const IndexPath& path, bool marked) {
  // A row scrolled out of view has no cell, and the cast of null stays null; its tick is set from
  // markedAry_ when the cell is next built.
  auto cell = std::dynamic_pointer_cast<KVMultipleLineCell>(tableView_->cellForRowAtIndexPath(path));
  if (cell) cell->setMarkImgHidden(!marked);
}

void KVUnitChooseViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                  const IndexPath& path) {
  table.deselectRowAtIndexPath(path, false);
  const std::vector<IndexPath> marks = cellMarkSource_->updateCellMarkWithIndexPath(path);
  // Compares with the old marks, so markedAry_ may be replaced only after this. If the marks go
  // from (0,0), (1,1) to (0,1), (1,1), just (0,0) loses its tick; the next loop then ticks both
  // new marks, which changes nothing for the one already shown.
  for (const IndexPath& gone : notIn(markedAry_, marks)) setMark(gone, false);
  for (const IndexPath& mark : marks) setMark(mark, true);
  markedAry_ = marks;
  // Shown as soon as one opening mark is gone, and hidden again when the user taps back: with
  // (0,0) at opening, a move to (0,1) leaves (0,0) missing, a return leaves nothing missing.
  doneBtn_->setHidden(notIn(initialMarkedAry_, markedAry_).empty());
}

void KVUnitChooseViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVUnitChooseViewController::onFinishedBtn() {
  if (!screens::profile::detail::networkReachable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("public_netError"));
    return;
  }
  ZRProgressHUD::showHUDWithStatus(base::localized("clock_saving"));
  // A copy taken at the tap, so rows ticked while the save is under way are not part of it.
  std::vector<KVUnitIndexPath> rows;
  for (const IndexPath& mark : markedAry_) {
    rows.push_back(KVUnitIndexPath{static_cast<int64_t>(mark.section), static_cast<int64_t>(mark.row)});
  }
  // The answer may come after the screen was closed: the messages need no controller and still
  // appear, and only the closing step is skipped.
  auto weak = weakSelfAs<KVUnitChooseViewController>();
  (void)KVUnitChooseSource::updateUnitSettingsCompleted(rows, [weak](bool saved) {
    if (!saved) {
      ZRProgressHUD::showErrorWithStatus(base::localized("alert_saveField"));
      return;
    }
    ZRProgressHUD::showSucessWithStatus(base::localized("profileDetail_saveSuccess"));
    platform::mainQueue().after(kCloseDelay, [weak] {
      if (auto self = weak.lock()) self->onBackBtn();
    });
  });
}
