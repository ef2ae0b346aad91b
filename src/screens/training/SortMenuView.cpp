/*
 * Shows the values of one filter as a table and remembers which row was picked for it. The owner
 * fills menuList and calls reloadTableViewWithMenuIdx, which creates the table and the line on
 * first use, reloads and selects the remembered row. A tap posts the value in two notifications,
 * stores the row under the current filter's index and finally calls menuSelectedBlock.
 * rememberedRow reads that same array, so the index passed for a filter must stay the same between
 * uses.
 */
#include "screens/training/SortMenuView.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/ui/Screen.h"
#include "screens/training/KVChooseListCell.h"
#include "screens/training/detail/TrainingViews.h"

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;
using screens::training::detail::namedImage;

namespace {

// Compares the whole text, so "10" or "1 " is shown as a title and not as stars.
bool isDifficulty(const std::string& value) { return value == "1" || value == "2" || value == "3"; }

}  // namespace

std::shared_ptr<SortMenuView> SortMenuView::initWithFrameWithCount(const Rect& frame, uint64_t count) {
  auto menu = std::make_shared<SortMenuView>(frame);
  menu->menuCount_ = count;
  return menu;
}

SortMenuView::~SortMenuView() {
  // Tests the member and not menuTV(), which would create a table during destruction. A table held
  // elsewhere for longer is left with no source or delegate to call.
  if (menuTV_) {
    menuTV_->dataSource.reset();
    menuTV_->delegate.reset();
  }
}

// Uses the same 568 limit as tableViewHeightForRowAtIndexPath; the two must change together or the
// height no longer fits the rows. Three values give three row heights plus kExtraHeight.
double SortMenuView::heightForValues(size_t values) {
  const bool shortScreen = platform::ui::Screen::main().bounds().size.height < 568;
  return static_cast<double>(values) * (shortScreen ? kShortScreenRowHeight : kRowHeight) + kExtraHeight;
}

size_t SortMenuView::rememberedRow(uint64_t filter) {
  const std::optional<base::json> rows = platform::Preferences::standard().objectForKey(kSelectedKey);
  if (!rows || !rows->is_array() || filter >= rows->size() || !(*rows)[filter].is_string()) return 0;
  // Rows are stored as decimal text: "2" gives 2, while "", "abc" and "-1" all give 0. The result
  // is not checked against menuList, so the caller has to do that.
  const long row = std::strtol((*rows)[filter].get<std::string>().c_str(), nullptr, 10);
  return row > 0 ? static_cast<size_t>(row) : 0;
}

const std::shared_ptr<platform::ui::TableView>& SortMenuView::menuTV() {
  if (!menuTV_) {
    menuTV_ = platform::ui::TableView::create(bounds());
    menuTV_->setAccessibilityIdentifier("sortMenu.table");
    menuTV_->setBackgroundColor(Color::clear());
    screens::training::detail::registerCellNib<KVChooseListCell>(*menuTV_);
    auto self = selfAs<SortMenuView>();
    menuTV_->dataSource = self;
    menuTV_->delegate = self;
    addSubview(menuTV_);
  }
  return menuTV_;
}

void SortMenuView::resetArrayPosition() {
  if (lineView_) return;
  // Lies above the top edge, from -1.5 to -1, so it would vanish if this view clipped to its
  // bounds.
  lineView_ = View::create(Rect::make(0, -1.5, bounds().size.width, 0.5));
  lineView_->setBackgroundColor(Color{188 / 255.0, 186 / 255.0, 193 / 255.0, 1});
  lineView_->setClipsToBounds(true);
  addSubview(lineView_);
}

void SortMenuView::reloadTableViewWithMenuIdx(uint64_t index) {
  // Set before anything else because a tap stores its row under this index.
  selectedIndex_ = index;
  resetArrayPosition();
  const auto& table = menuTV();
  table->setBounces(false);
  table->alwaysBounceVertical = false;
  table->setScrollEnabled(true);
  table->reloadData();
  const size_t row = rememberedRow(index);
  // The remembered row may come from a longer list; then, or with an empty list, nothing is
  // selected.
  if (row < menuList.size()) {
    table->selectRowAtIndexPath({0, row}, true, platform::ui::TableViewScrollPosition::none);
  }
}

void SortMenuView::layoutSubviews() {
  View::layoutSubviews();
  if (menuTV_) menuTV_->setFrame(bounds());
  if (lineView_) lineView_->setFrame(Rect::make(0, -1.5, bounds().size.width, 0.5));
}

size_t SortMenuView::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) { return menuList.size(); }

std::optional<double> SortMenuView::tableViewHeightForRowAtIndexPath(platform::ui::TableView&, const IndexPath&) {
  return platform::ui::Screen::main().bounds().size.height < 568 ? kShortScreenRowHeight : kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> SortMenuView::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KVChooseListCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVChooseListCell::kIdentifier, indexPath));
  if (!cell || indexPath.row >= menuList.size()) return std::make_shared<platform::ui::TableViewCell>();
  const std::string& value = menuList[indexPath.row];
  auto title = cell->listTitle.lock();
  auto stars = cell->starView.lock();
  if (title && stars) {
    // Cells are reused, so the visibility of both title and stars is set again for each row.
    stars->setHidden(true);
    title->setText(value);
    if (isDifficulty(value)) {
      title->setHidden(true);
      stars->setHidden(false);
      // The image follows the row, not the value: the list needs another entry at row 0 and "1" to
      // "3" at rows 1 to 3, so that "2" at row 2 gets the second grade.
      stars->setImage(namedImage(indexPath.row == 1   ? "black_star_grade1"
                                 : indexPath.row == 2 ? "black_star_grade2"
                                                      : "black_star_grade3"));
    } else {
      title->setHidden(false);
    }
  }
  auto clear = View::create();
  clear->setBackgroundColor(Color::clear());
  cell->setSelectedBackgroundView(clear);
  cell->setNeedsLayout();
  return cell;
}

void SortMenuView::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const IndexPath& indexPath) {
  if (indexPath.row >= menuList.size()) return;
  // Copied, since an observer of the notifications below may change menuList and leave a reference
  // dangling.
  const std::string value = menuList[indexPath.row];
  // Keeps the menu alive through the bar's removal of it.
  auto self = selfAs<SortMenuView>();
  auto& center = base::NotificationCenter::defaultCenter();
  center.postNotificationNameObject(kSelectedTitleNotification, value);
  center.postNotificationNameObject(kUpdateTableViewNotification, value);
  platform::Preferences& standard = platform::Preferences::standard();
  base::json rows = standard.objectForKey(kSelectedKey).value_or(base::json::array());
  if (!rows.is_array()) rows = base::json::array();
  while (rows.size() <= selectedIndex_) rows.push_back("");
  // The array was padded with empty strings up to this filter: picking row 3 for filter 2 in an
  // empty array stores ["", "", "3"], and filters 0 and 1 still read as row 0.
  rows[selectedIndex_] = std::to_string(indexPath.row);
  (void)standard.setObjectForKey(rows, kSelectedKey);
  if (auto cell = std::dynamic_pointer_cast<KVChooseListCell>(table.cellForRowAtIndexPath(indexPath))) {
    cell->setSelected(true, false);
  }
  // Comes after the preference write, so the block can already ask rememberedRow for the new row.
  if (menuSelectedBlock) menuSelectedBlock(indexPath.row);
}
