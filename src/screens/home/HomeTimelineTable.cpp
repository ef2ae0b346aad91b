/*
 * Feeds a table view from the timeline sections that the shared factory makes out of activity
 * items. A section's row count decides its form: several rows get a fold header and fold cells,
 * while a single row gets a sleep or ordinary cell and no header. The folded flags run parallel to
 * the sections; a tap on a header comes back through foldHeaderInSection, which flips the flag and
 * reloads, so that row counts and arrows are asked for again.
 */
#include "screens/home/HomeTimelineTable.h"

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "screens/home/KVStatusCells.h"
#include "screens/home/KVStatusSleepCell.h"
#include "ui/style/KVDeviceHelper.h"

namespace screens::home {

namespace {

// Used for both the cell's form and the row's height, so the two always agree.
bool littleScreen() { return KVDeviceHelper::deviceHas4InchScreen() || KVDeviceHelper::deviceHas3Point5InchScreen(); }

}  // namespace

void registerTimelineCells(platform::ui::TableView& table) {
  for (const char* identifier : {KVStatusNewCell::kIdentifier, KVStatusFoldCell::kIdentifier,
                                 KVStatusFoldCellLittleScreen::kIdentifier, KVStatusSleepCell::kIdentifier}) {
    // The reuse identifier is also the interface file's name, so these files must be registered
    // before a cell is dequeued. The result is null when loading fails or the loaded view is not a
    // table cell.
    table.registerCellForReuseIdentifier(
        identifier, [](const std::string& id) -> std::shared_ptr<platform::ui::TableViewCell> {
          auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(id);
          if (!loaded.ok()) {
            KVERR(loaded.error().message);
            return nullptr;
          }
          return std::dynamic_pointer_cast<platform::ui::TableViewCell>(loaded.value());
        });
  }
}

HomeTimelineTable::HomeTimelineTable(std::vector<ActivityTimelineItem> items) {
  sections_ = KVStatusCellModelFactory::sharedInstance().statusCellModelsWithData(items);
  // One flag for each section, folded where there is something to fold: sections of 1 and 3 rows
  // give {false, true}.
  for (const auto& section : sections_) folded.push_back(section.size() > 1);
}

void HomeTimelineTable::viewDidLoad() {
  table_ = platform::ui::TableView::create(view()->bounds());
  table_->setBackgroundColor(platform::ui::Color::white());
  // Done before the data source is set, so the identifiers are known by the time the table asks
  // for cells.
  registerTimelineCells(*table_);
  table_->dataSource = selfAs<HomeTimelineTable>();
  table_->delegate = selfAs<HomeTimelineTable>();
  view()->addSubview(table_);
}

void HomeTimelineTable::viewDidLayoutSubviews() {
  if (table_ && table_->frame() != view()->bounds()) table_->setFrame(view()->bounds());
}

// Needs the view to be loaded, since it reloads the table. An index past the end is ignored, and
// onFold hears of the change only after the reload.
void HomeTimelineTable::foldHeaderInSection(size_t section) {
  if (section >= folded.size()) return;
  folded[section] = !folded[section];
  table_->reloadData();
  if (onFold) onFold(section);
}

std::optional<size_t> HomeTimelineTable::numberOfSectionsInTableView(platform::ui::TableView&) {
  return sections_.size();
}

size_t HomeTimelineTable::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  // The flag counts only for sections of several rows; a single row stays visible even if its
  // public flag is set.
  return foldsBySection(section) && folded[section] ? 0 : sections_[section].size();
}

std::shared_ptr<platform::ui::TableViewCell> HomeTimelineTable::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const KVStatusCellModel& model = *sections_[path.section][path.row];
  // Tested before the item type, so a section of several rows gets fold cells whatever its items
  // are.
  if (foldsBySection(path.section)) {
    const char* id = littleScreen() ? KVStatusFoldCellLittleScreen::kIdentifier : KVStatusFoldCell::kIdentifier;
    // The cast serves both identifiers, so the little-screen cell must be a KVStatusFoldCell too.
    auto cell =
        std::dynamic_pointer_cast<KVStatusFoldCell>(table.dequeueReusableCellWithIdentifierForIndexPath(id, path));
    if (!cell) return nullptr;
    cell->configureWithModel(model);
    cell->applyStyleAtRowDataSourceCount(path.row, sections_[path.section].size());
    return cell;
  }
  if (model.itemType == KVStatusCellModel::kSleep) {
    auto cell = std::dynamic_pointer_cast<KVStatusSleepCell>(
        table.dequeueReusableCellWithIdentifierForIndexPath(KVStatusSleepCell::kIdentifier, path));
    if (cell) cell->configureWithModel(model);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<KVStatusNewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVStatusNewCell::kIdentifier, path));
  if (!cell) return nullptr;
  cell->configureWithModel(model);
  // A single-row section always has row 0, so the section's place among all sections stands in for
  // the row's place; fold cells above use their row within the section.
  cell->applyStyleAtRowDataSourceCount(path.section, sections_.size());
  return cell;
}

std::optional<double> HomeTimelineTable::tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                                          const platform::ui::IndexPath& path) {
  if (foldsBySection(path.section))
    return littleScreen() ? KVStatusFoldCell::kLittleScreenHeight : KVStatusFoldCell::kHeight;
  // Sleep rows take their height from here as well, not just the ordinary cells.
  return KVStatusNewCell::tableviewHeightWithModelForIndexPath(table, *sections_[path.section][path.row], path);
}

std::optional<double> HomeTimelineTable::tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t section) {
  return foldsBySection(section) ? KVFoldHeaderView::kHeight : 0;
}

std::optional<std::shared_ptr<platform::ui::View>> HomeTimelineTable::tableViewViewForHeaderInSection(
    platform::ui::TableView&, size_t section) {
  // The optional is filled but holds a null view: an explicit answer of no header, matching the
  // height of 0.
  if (!foldsBySection(section)) return std::shared_ptr<platform::ui::View>();
  auto header = KVFoldHeaderView::headerView();
  if (!header) return std::shared_ptr<platform::ui::View>();
  header->setItemImageWithCellModel(*sections_[section].front());
  // The texts are looked up in the shared factory by index, so they fit only while its latest
  // sections are the ones this table was built from.
  header->setFoldSectionHeaderViewWithTypeSectionCanFold(sections_[section].front()->itemType, section, true);
  header->setFold(folded[section]);
  // Held weakly by the header, so the table and its headers do not keep each other alive.
  header->delegate = std::dynamic_pointer_cast<HomeTimelineTable>(shared_from_this());
  return std::shared_ptr<platform::ui::View>(header);
}

}  // namespace screens::home
