/*
 * Feeds the home table from timeline items that the factory has grouped into sections. setItems
 * replaces the sections, stores their fold flags and reloads; the table then asks for counts,
 * cells, heights and headers, which are worked out from sections_ and the flags in the
 * preferences. A tap on a header comes back through foldHeaderInSection, which flips the flag
 * before reloading. Cells and heights choose the fold form by the same test, more than one model
 * in the section, and have to stay in step.
 */
#include "screens/home/detail/StatusTimelineSource.h"

#include "activity/KVDayModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Json.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "screens/home/KVStatusCells.h"
#include "screens/home/KVStatusSleepCell.h"
#include "ui/style/KVDeviceHelper.h"

namespace screens::home::detail {

namespace {

using platform::ui::IndexPath;

// Decides both the fold cell's identifier and its height, so the two agree on one device.
bool timelineOnLittleScreen() {
  return KVDeviceHelper::deviceHas4InchScreen() || KVDeviceHelper::deviceHas3Point5InchScreen();
}

// The table starts with last night's card.
bool cardOnTop(const StatusTimelineSource::Sections& sections) {
  return !sections.empty() && !sections.front().empty() &&
         sections.front().front()->itemType == KVStatusCellModel::kSleep;
}

}  // namespace

void StatusTimelineSource::setItems(const std::vector<ActivityTimelineItem>& items) {
  sections_ = KVStatusCellModelFactory::sharedInstance().statusCellModelsWithData(items);
  platform::Preferences& folds = platform::Preferences::standard();
  base::json flags = base::json::object();
  // Reads a missing flag as false and collects the flags, so that they are stored in one write
  // before the reload asks which sections are open.
  for (size_t i = 0; i < sections_.size(); ++i) flags[foldKey(i)] = folds.boolForKey(foldKey(i));
  folds.setObjectsForKeys(flags);
  if (auto table = table_.lock()) table->reloadData();
}

// The key is the position, not the content: "2" keeps its flag when new items put something else
// in the third section.
std::string StatusTimelineSource::foldKey(size_t section) { return std::to_string(section); }

bool StatusTimelineSource::isSectionOpen(size_t section) const {
  // Out of range counts as closed. An empty section falls through to its flag, but has no rows to
  // show either way.
  if (section >= sections_.size()) return false;
  if (sections_[section].size() == 1) return true;
  return platform::Preferences::standard().boolForKey(foldKey(section));
}

std::optional<size_t> StatusTimelineSource::numberOfSectionsInTableView(platform::ui::TableView&) {
  return sections_.size();
}

size_t StatusTimelineSource::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  if (section >= sections_.size()) return 0;
  return isSectionOpen(section) ? sections_[section].size() : 0;
}

std::shared_ptr<platform::ui::TableViewCell> StatusTimelineSource::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  // Not range-checked: the path has to come from the counts this source gave for the current
  // sections.
  const KVStatusCellModelPtr& model = sections_[path.section][path.row];
  if (model->itemType == KVStatusCellModel::kSleep) return sleepCell(table, path);
  if (sections_[path.section].size() > 1) {
    const char* id =
        timelineOnLittleScreen() ? KVStatusFoldCellLittleScreen::kIdentifier : KVStatusFoldCell::kIdentifier;
    auto cell =
        std::dynamic_pointer_cast<KVStatusFoldCell>(table.dequeueReusableCellWithIdentifierForIndexPath(id, path));
    // The cast also fails if the little-screen identifier yields a cell that is not a
    // KVStatusFoldCell.
    if (!cell) return nullptr;
    cell->configureWithModel(*model);
    cell->applyStyleAtRowDataSourceCount(path.row, sections_[path.section].size());
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<KVStatusNewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVStatusNewCell::kIdentifier, path));
  if (!cell) return nullptr;
  cell->configureWithModel(*model);
  // The card on top stands outside the run of single rows the styles count.
  const size_t offset = cardOnTop(sections_) ? 1 : 0;
  // With a sleep card on top of five sections, section 1 is styled as 0 of 4 and section 4 as 3 of
  // 4. Without the card the numbers pass unchanged.
  cell->applyStyleAtRowDataSourceCount(path.section - offset, sections_.size() - offset);
  return cell;
}

std::shared_ptr<platform::ui::TableViewCell> StatusTimelineSource::sleepCell(platform::ui::TableView& table,
                                                                             const IndexPath& path) {
  const KVStatusCellModelPtr& model = sections_[path.section][path.row];
  auto cell = std::dynamic_pointer_cast<KVStatusSleepCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVStatusSleepCell::kIdentifier, path));
  if (!cell) return nullptr;
  // Weak, because the table may drop the cell and setItems may replace the model before the day
  // has been read. The cell is returned at once and configured when the answer comes.
  std::weak_ptr<KVStatusSleepCell> weakCell = cell;
  std::weak_ptr<KVStatusCellModel> weakModel = model;
  KVBandDataManager::shared()->dataOnDayWithCallbackIsSynchronous(
      platform::Clock::current().now(), dayModelCallback([weakCell, weakModel](std::shared_ptr<const KVDayModel> day) {
        if (!day) return;
        platform::mainQueue().async([weakCell, weakModel, day] {
          auto cell = weakCell.lock();
          auto row = weakModel.lock();
          if (!cell || !row) return;
          // Kept in the row's model first, because configureWithModel reads from the model.
          row->sleepModel = day->dayDetailSleepModel;
          cell->configureWithModel(*row);
        });
      }),
      false);
  return cell;
}

double StatusTimelineSource::heightForRow(platform::ui::TableView& table, const IndexPath& path) const {
  if (path.section >= sections_.size() || path.row >= sections_[path.section].size()) return 0;
  if (sections_[path.section].size() > 1) return timelineOnLittleScreen() ? kFoldRowHeightLittleScreen : kFoldRowHeight;
  return KVStatusNewCell::tableviewHeightWithModelForIndexPath(table, *sections_[path.section][path.row], path);
}

double StatusTimelineSource::heightForHeader(size_t section) const {
  if (section >= sections_.size() || sections_[section].size() <= 1) return 0;
  // Either condition alone picks the compact 80, as the || binds tighter than the ?: around it;
  // otherwise the header is 105 high.
  return KVAPPLanguage::isSimplifiedChinese() || KVDeviceHelper::deviceHas5Point5InchScreen() ? kFoldHeaderHeightCompact
                                                                                              : kFoldHeaderHeight;
}

std::shared_ptr<platform::ui::View> StatusTimelineSource::headerView(size_t section) {
  if (section >= sections_.size() || sections_[section].empty()) return nullptr;
  auto header = KVFoldHeaderView::headerView();
  if (!header) return nullptr;
  const auto& first = *sections_[section].front();
  header->setItemImageWithCellModel(first);
  // A stored true means the rows show, as isSectionOpen reads it.
  header->setFold(platform::Preferences::standard().boolForKey(foldKey(section)));
  header->setFoldSectionHeaderViewWithTypeSectionCanFold(1, section, sections_[section].size() > 1);
  header->delegate = shared_from_this();
  // A section of one row has a header of no height: nothing of it shows.
  header->setClipsToBounds(true);
  // The section right below the sleep card goes without its top line.
  if (section == 1 && cardOnTop(sections_)) {
    if (auto line = header->topLine.lock()) line->setHidden(true);
  }
  return header;
}

void StatusTimelineSource::foldHeaderInSection(size_t section) {
  platform::Preferences& folds = platform::Preferences::standard();
  // Flipped before the reload, which asks isSectionOpen for the new row count: a section of three
  // goes from 0 rows to 3, or back.
  folds.setObjectForKey(!folds.boolForKey(foldKey(section)), foldKey(section));
  if (auto table = table_.lock()) table->reloadSections({section}, platform::ui::TableViewRowAnimation::none);
  // After the reload has settled, as the screen's own scroll would be.
  platform::mainQueue().async([folded = onFolded] {
    // A copy of onFolded taken at the tap, so this call does not depend on the source still being
    // alive.
    if (folded) folded();
  });
}

}  // namespace screens::home::detail
