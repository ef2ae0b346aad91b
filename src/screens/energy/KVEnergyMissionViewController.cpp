/*
 * Runs a two-section table of energy missions under a header with the total credit. buildLayout
 * tags the views with ids, and viewDidLoad finds them by those ids, fills datasAry from the saved
 * or default list and calls loadLogic. With a network, updateDatas asks for the total and, as a
 * separate chain, uploads events, fetches statuses, merges them and reloads the table. The table
 * callbacks read their missions through fetchEnergyEnventWithIndexPath, and a successful claim
 * from a cell leads back into updateDatas. Replies hold the screen weakly, so a late one changes
 * nothing on a screen that is gone.
 */
#include "screens/energy/KVEnergyMissionViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "energy/TLEnergyCenter.h"
#include "energy/TLEnergyEventManager.h"
#include "platform/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/energy/KVEnergyDetailViewController.h"
#include "screens/energy/KVEnergyMissionCellCache.h"
#include "screens/energy/KVEnergyMissionHeaderView.h"
#include "screens/energy/detail/EnergyLook.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "web/CreditUrlFilter.h"
#include "web/PointsMallEntry.h"
#include "web/WebPageParts.h"

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;
namespace look = screens::energy::detail;

namespace {

// The number of leading entries of datasAry that belong to section 0, and so the offset of the
// next section's first row. It has to agree with the row count TLEnergyEventManager gives for
// section 0 and with the order of its default list.
constexpr size_t kDailyCount = 5;
constexpr const char* kTitle = "我的能量";

std::string errorText(const std::optional<base::Error>& error) { return error ? error->toString() : std::string(); }

}  // namespace

std::shared_ptr<platform::ui::View> KVEnergyMissionViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(Color::white());
  auto header = look::buildHeader(width, kTopImageId, kTotalId, kBackId);
  root->addSubview(header);
  // Equal margins of 80 keep the title centred between the header's buttons: at a width of 375 it
  // is 215 wide and its middle is at 187.5.
  auto title = platform::ui::Label::create(Rect::make(80, 20, width - 160, 44));
  title->setFont(platform::ui::Font::boldSystemFontOfSize(17));
  title->setTextColor(Color::white());
  title->setTextAlignment(platform::ui::TextAlignment::center);
  title->setText(kTitle);
  title->setAccessibilityIdentifier(kTitleId);
  header->addSubview(title);
  header->addSubview(look::headerButton(width, kMallId, look::kMallText));
  const double top = header->frame().size.height;
  auto table = platform::ui::TableView::create(Rect::make(0, top, width, screen.size.height - top));
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  // Has the same frame as the table and is added after it, so it covers the table when unhidden.
  // The header stays outside the frame, which leaves the back button usable while the failure view
  // shows.
  auto fail = platform::ui::View::create(Rect::make(0, top, width, screen.size.height - top));
  fail->setBackgroundColor(Color::white());
  fail->setHidden(true);
  fail->setAccessibilityIdentifier(kFailViewId);
  auto tip = platform::ui::Label::create(Rect::make(16, 60, width - 32, 40));
  tip->setText("加载失败,请检查网络连接");
  tip->setTextAlignment(platform::ui::TextAlignment::center);
  tip->setFont(platform::ui::Font::systemFontOfSize(16));
  tip->setTextColor(Color::fromWhite(0, 0.54));
  fail->addSubview(tip);
  auto retry = look::outlinedButton(Rect::make((width - 120) / 2, 120, 120, 36), base::localized("retry"));
  retry->setAccessibilityIdentifier(kRetryId);
  fail->addSubview(retry);
  root->addSubview(fail);
  return root;
}

// The observer was registered under the raw this pointer, so it must be removed before the object
// goes. The table is held weakly and may already be gone; if something else still owns it, its
// links to this screen are cleared.
KVEnergyMissionViewController::~KVEnergyMissionViewController() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto table = tableView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

void KVEnergyMissionViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  ZRStat::logCountEventID("MissionOpen");
  const auto& root = view();
  using platform::ui::outlet;
  totalScoreLbl = outlet<platform::ui::Label>(root, kTotalId);
  topBgView = outlet<platform::ui::ImageView>(root, kTopImageId);
  titleLbl = outlet<platform::ui::Label>(root, kTitleId);
  loadFailedView = outlet<platform::ui::View>(root, kFailViewId);
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  auto weak = weakSelfAs<KVEnergyMissionViewController>();
  if (auto total = totalScoreLbl.lock()) {
    look::shadowTotal(*total);
    auto tap = platform::ui::TapGestureRecognizer::create();
    // The recognizer belongs to a label inside this screen's own view, so capturing the screen
    // strongly here would let the view keep its controller alive.
    tap->addAction([weak](platform::ui::GestureRecognizer&) {
      if (auto self = weak.lock()) self->goEnergyDetailVC();
    });
    total->addGestureRecognizer(tap);
  }
  const std::pair<const char*, void (KVEnergyMissionViewController::*)()> actions[] = {
      {kBackId, &KVEnergyMissionViewController::onBackBtn},
      {kMallId, &KVEnergyMissionViewController::onWealCenterBtn},
      {kRetryId, &KVEnergyMissionViewController::onRetryBtn},
  };
  look::connectButtons(root, weak, actions);
  if (auto table = tableView.lock()) {
    table->registerCellForReuseIdentifier(KVEnergyMissionTableViewCell::kNibName, [](const std::string&) {
      return std::static_pointer_cast<platform::ui::TableViewCell>(KVEnergyMissionTableViewCell::fromNib());
    });
    table->sectionHeaderHeight = kSectionHeaderHeight;
    // From here the table can call back although cellCache and datasAry are set further down. The
    // height and button methods fall back to kRowHeight while the cache is null, and a row beyond
    // the list reads as a default event.
    table->dataSource = selfAs<KVEnergyMissionViewController>();
    table->delegate = selfAs<KVEnergyMissionViewController>();
  }
  cellCache = std::make_shared<KVEnergyMissionCellCache>(platform::ui::Screen::main().bounds().size.width);
  cellClickedAry.clear();
  // The list is filled before loadLogic runs, so there are rows to show whether or not the network
  // answers.
  if (auto cached = TLEnergyEventManager::getEnergyEventsFromLocal()) {
    datasAry = *cached;
  } else {
    datasAry = TLEnergyEventManager::tempDefaultsEventArray();
  }
  loadLogic();
  base::NotificationCenter::defaultCenter().addObserver(this, CreditUrlFilter::kRefreshMission,
                                                        [weak](const base::Notification&) {
                                                          if (auto self = weak.lock()) self->refreshCredits();
                                                        });
}

// Runs at load and again on retry. Reachability is sampled once per call: it picks the header
// picture and the failure view, and only a reachable network starts requests. A request that fails
// later does not bring the failure view back.
void KVEnergyMissionViewController::loadLogic() {
  const bool reachable = web::isNetworkReachable();
  if (auto top = topBgView.lock()) top->setImage(look::image(reachable ? "task_p" : "task_p_nowife"));
  if (auto fail = loadFailedView.lock()) fail->setHidden(reachable);
  if (reachable) updateDatas();
}

void KVEnergyMissionViewController::refreshCredits() {
  auto weak = weakSelfAs<KVEnergyMissionViewController>();
  TLEnergyCenter::getUserCredit([weak](const base::json& reply, const std::optional<base::Error>& error) {
    auto self = weak.lock();
    // A failed or malformed reply leaves the total as it stands. Only a JSON integer is taken: 120
    // is shown as "120", while 12.5 or the string "120" is passed over.
    if (!self || error || !reply.is_object()) return;
    auto total = reply.find("totalCredit");
    if (total == reply.end() || !total->is_number_integer()) return;
    if (auto label = self->totalScoreLbl.lock()) label->setText(std::to_string(total->get<int64_t>()));
  });
}

// Starts from the default list, so the result keeps its length and order, which the index
// arithmetic in fetchEnergyEnventWithIndexPath relies on. With one known and one unknown item in
// the reply, the known one replaces its default entry and the unknown one is dropped.
std::optional<std::vector<TLEnergyEvent>> KVEnergyMissionViewController::mergedList(const base::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto items = reply.find("items");
  if (items == reply.end() || !items->is_array() || items->empty()) return std::nullopt;
  std::vector<TLEnergyEvent> list = TLEnergyEventManager::tempDefaultsEventArray();
  for (const TLEnergyEvent& event : TLEnergyEventManager::eventsFromItems(*items)) {
    // The match uses the == of TLEnergyEvent, so a change to that operator also changes which
    // reply item lands in which row.
    auto place = std::find(list.begin(), list.end(), event);
    if (place != list.end()) *place = event;
  }
  return list;
}

// The total is requested on its own, with no order between it and the chain below. The status
// fetch starts only once the upload has succeeded, so the statuses are asked for after the service
// has received the events. An error at either step is logged, ends the chain and leaves the shown
// list alone.
void KVEnergyMissionViewController::updateDatas() {
  refreshCredits();
  auto weak = weakSelfAs<KVEnergyMissionViewController>();
  TLEnergyCenter::uploadEventsToServer([weak](const base::json&, const std::optional<base::Error>& error) {
    if (!weak.lock()) return;
    if (error) {
      platform::Console::write(base::stringWithFormat("上传积分任务失败:%@", errorText(error)));
      return;
    }
    TLEnergyCenter::getTodaysEventsStatus([weak](const base::json& reply, const std::optional<base::Error>& error) {
      auto self = weak.lock();
      if (!self) return;
      if (error) {
        platform::Console::write(base::stringWithFormat("获取积分列表失败:%@", errorText(error)));
        return;
      }
      platform::Console::write(base::stringWithFormat("积分列表:%@", reply.dump()));
      auto merged = mergedList(reply);
      if (!merged) return;
      // The new list must be in place before reloadData, because the cell and height callbacks
      // read datasAry. Saving the merged list rather than the raw reply stores one entry for each
      // default mission.
      self->datasAry = std::move(*merged);
      TLEnergyEventManager::saveEnergyEventsWithArray(self->datasAry);
      if (auto table = self->tableView.lock()) table->reloadData();
    });
  });
}

// Maps a table position to the flat list: section 0 row 4 gives index 4, section 1 row 2 gives 2 +
// 5 = 7. An index past the end yields a default event instead of an out-of-range read, which
// matters because the row counts do not come from datasAry.
TLEnergyEvent KVEnergyMissionViewController::fetchEnergyEnventWithIndexPath(const IndexPath& path) const {
  const size_t index = path.section == 0 ? path.row : path.row + kDailyCount;
  return index < datasAry.size() ? datasAry[index] : TLEnergyEvent{};
}

// Expansion is remembered by position, not by mission, so it stays with the right mission only
// while the list order is fixed.
bool KVEnergyMissionViewController::isExpanded(const IndexPath& path) const {
  return std::find(cellClickedAry.begin(), cellClickedAry.end(), path) != cellClickedAry.end();
}

// True when the measured height exceeds the standard row and the row is still collapsed. Without a
// cache the height equals kRowHeight, the strict comparison fails and no button is offered.
bool KVEnergyMissionViewController::needShowAllBtnOnCell(const IndexPath& path) const {
  const double cached = cellCache ? cellCache->heightForEventId(fetchEnergyEnventWithIndexPath(path).eventId)
                                  : KVEnergyMissionCellCache::kRowHeight;
  return cached > KVEnergyMissionCellCache::kRowHeight && !isExpanded(path);
}

void KVEnergyMissionViewController::onShowAllBtnClickedWithIndexPath(const IndexPath& indexPath) {
  // The check keeps each path in the list once. The path must be stored before the reload, since
  // the reload asks for height and cell again and both consult isExpanded.
  if (!isExpanded(indexPath)) cellClickedAry.push_back(indexPath);
  if (auto table = tableView.lock())
    table->reloadRowsAtIndexPaths({indexPath}, platform::ui::TableViewRowAnimation::none);
}

void KVEnergyMissionViewController::onGetBtn(const IndexPath& indexPath) {
  // The claim button shows until the list is fetched again: one claim at a time.
  if (claiming_) return;
  // Set before the request is sent, so that even a completion run at once would find the flag and
  // clear it.
  claiming_ = true;
  ZRStat::logCountEventID("MissionAwards");
  ZRProgressHUD::showHUDWithStatus("正在加载");
  auto weak = weakSelfAs<KVEnergyMissionViewController>();
  TLEnergyCenter::transferCreditFromServerBy(
      fetchEnergyEnventWithIndexPath(indexPath),
      [weak](const base::json& reply, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared ahead of the error check, so a failed claim can be tried again.
        self->claiming_ = false;
        if (error) {
          platform::Console::write(base::stringWithFormat("能量领取失败:%@", errorText(error)));
          ZRProgressHUD::showErrorWithStatus("能量获取失败，请稍后重试");
          return;
        }
        ZRProgressHUD::dismiss();
        platform::Console::write(base::stringWithFormat("领取能量成功:%@", reply.dump()));
        // The claimed row is not altered here; its new state and the new total both come from the
        // service through this refresh.
        self->updateDatas();
      });
}

void KVEnergyMissionViewController::goEnergyDetailVC() {
  ZRStat::logCountEventID("MissionDetail");
  auto detail = std::make_shared<KVEnergyDetailViewController>();
  // Hands over the text now on the label, so the history screen starts from the same figure
  // without a request of its own here.
  if (auto total = totalScoreLbl.lock()) detail->totalScoreString = total->text();
  if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
}

void KVEnergyMissionViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void KVEnergyMissionViewController::onWealCenterBtn() {
  ZRStat::logCountEventID("MissionMall");
  web::presentPointsMall(shared_from_this());
}

std::optional<size_t> KVEnergyMissionViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<size_t>(TLEnergyEventManager::numberOfSections());
}

// Counts come from TLEnergyEventManager and not from datasAry, so replacing the list never changes
// the number of rows asked for here.
size_t KVEnergyMissionViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return static_cast<size_t>(TLEnergyEventManager::rowsCountInSection(static_cast<long>(section)));
}

std::shared_ptr<platform::ui::TableViewCell> KVEnergyMissionViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KVEnergyMissionTableViewCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVEnergyMissionTableViewCell::kNibName, path));
  if (!cell) return cell;
  const TLEnergyEvent event = fetchEnergyEnventWithIndexPath(path);
  // A reused cell may still carry another row's path, delegate, texts and button state, so all of
  // them are set on each pass. A stale path would send a claim or an expansion to the wrong
  // mission.
  cell->indexPath = path;
  cell->delegate = selfAs<KVEnergyMissionViewController>();
  // Narrows the status to the three states the cell knows: 1 and 2 pass through, and any other
  // value, such as 7, becomes 0.
  cell->setMissionState(event.status == 1 ? 1 : event.status == 2 ? 2 : 0);
  cell->setTitleString(event.eventName());
  cell->setContentString(event.eventDescription());
  cell->setScoreString(base::stringWithFormat("%ld", static_cast<long>(event.credit())));
  cell->setShowAllButton(needShowAllBtnOnCell(path));
  return cell;
}

std::optional<double> KVEnergyMissionViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                      const IndexPath& path) {
  // A collapsed row has the standard height however long its text is. An expanded one takes the
  // measured height, but never less than the standard.
  if (!isExpanded(path) || !cellCache) return KVEnergyMissionCellCache::kRowHeight;
  return std::max(KVEnergyMissionCellCache::kRowHeight,
                  cellCache->heightForEventId(fetchEnergyEnventWithIndexPath(path).eventId));
}

std::optional<double> KVEnergyMissionViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                                                       size_t) {
  return kSectionHeaderHeight;
}

std::optional<std::shared_ptr<platform::ui::View>> KVEnergyMissionViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table, size_t section) {
  auto header = KVEnergyMissionHeaderView::fromNib();
  if (!header) return std::nullopt;
  // The frame uses the same constant as tableViewHeightForHeaderInSection; the two have to change
  // together.
  header->setFrame(Rect::make(0, 0, table.bounds().size.width, kSectionHeaderHeight));
  header->setMissionKind(section == 0 ? 0 : 1);
  return std::shared_ptr<platform::ui::View>(header);
}

void KVEnergyMissionViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                     const IndexPath& path) {
  // Selecting a row has no action of its own, so the highlight is taken off again at once.
  table.deselectRowAtIndexPath(path, true);
}
