/*
 * Shows the run history in a table with one section per month, under a header of totals, and lets
 * the user load further pages, sync, open a run or delete one. historyHandle holds the sections
 * and rows that the table callbacks read, while recordManager supplies totals and month figures.
 * viewDidLoad creates both, and the first appearance starts the network load. Completion blocks
 * that touch the screen hold it weakly and do nothing once it is gone. Rows, the empty notice and
 * the network notice share the table, and reloadDataAndCheckEmpty and loadNetworkView choose
 * between them.
 */
#include "screens/run/KVRunHistoryViewController.h"

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "platform/Console.h"
#include "platform/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/run/KVRunHistorySectionView.h"
#include "screens/run/KVSportHistoryTableViewCell.h"
#include "screens/run/detail/RunLook.h"
#include "screenapi/KVRunDetailInputs.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/navigation/KVNavigationBarView.h"
#include "ui/navigation/OpenScreen.h"
#include "ui/navigation/OwnTitleBar.h"

using platform::ui::Color;
using platform::ui::IndexPath;
using platform::ui::Rect;
using screens::run::detail::runText;

namespace {

// Top edge of the table, below the title bar. On a screen 667 points high the table is 603 high.
constexpr double kTop = 64;
constexpr double kNoticeBelowMiddle = 80;
// The notices are built without wording. These tags are how the code that shows them later finds
// the label and the button to fill in, so builder and user must agree on them.
constexpr long kNoticeLabelTag = 1;
constexpr long kRetryTag = 2;

std::shared_ptr<platform::ui::Label> tagged(const Rect& frame, long tag) {
  auto label = platform::ui::Label::create(frame);
  label->setTag(tag);
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setNumberOfLines(2);
  label->setFont(platform::ui::Font::systemFontOfSize(14));
  label->setTextColor(Color::fromWhite(0, 0.54));
  return label;
}

}  // namespace

// The identifiers given here are the ones viewDidLoad looks up to connect its outlets. Title and
// sync wording are set there too, not in the layout.
std::shared_ptr<platform::ui::View> KVRunHistoryViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double w = screen.size.width;
  auto root = platform::ui::View::create(screen);
  root->setBackgroundColor(Color::white());
  KVNavigationBarView::addBackAndTitle(
      *root, w, {}, {.back = kBackId, .title = kTitleId, .right = kSyncId},
      {.back = screens::run::detail::textBackButton(),
       .titleSide = 80,
       .titleColor = Color::black(),
       .titleFont = platform::ui::Font::boldSystemFontOfSize(17),
       .right = KVNavigationBarView::SideButton{.color = screens::run::detail::kBarOrange,
                                                .disabledColor = Color::fromWhite(0, 0.26),
                                                .edge = 4,
                                                .width = 72}});
  auto table = platform::ui::TableView::create(Rect::make(0, kTop, w, screen.size.height - kTop));
  table->setAccessibilityIdentifier(kTableId);
  root->addSubview(table);
  return root;
}

std::shared_ptr<platform::ui::View> KVRunHistoryViewController::buildEmptyView() {
  auto notice = platform::ui::View::create(Rect::make(0, 0, 240, 60));
  notice->addSubview(tagged(Rect::make(0, 0, 240, 60), kNoticeLabelTag));
  return notice;
}

std::shared_ptr<platform::ui::View> KVRunHistoryViewController::buildNetworkView() {
  auto notice = platform::ui::View::create(Rect::make(0, 0, 240, 100));
  notice->addSubview(tagged(Rect::make(0, 0, 240, 50), kNoticeLabelTag));
  // Centred in the notice: 70 points on either side of a 100 point button make up the 240 width.
  auto retry = platform::ui::Button::create(Rect::make(70, 56, 100, 36));
  retry->setTag(kRetryTag);
  retry->setTitleColor(screens::run::detail::rgb(250, 93, 37), platform::ui::ControlState::normal);
  retry->layer()->setBorderColor(screens::run::detail::rgb(250, 93, 37));
  retry->layer()->setBorderWidth(1);
  retry->layer()->setCornerRadius(4);
  retry->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  notice->addSubview(retry);
  return notice;
}

// Something else may hold the table a little longer than this screen lives. Clearing both links
// keeps it from calling back into a destroyed controller.
KVRunHistoryViewController::~KVRunHistoryViewController() {
  if (auto table = tableView.lock()) {
    table->dataSource.reset();
    table->delegate.reset();
  }
}

void KVRunHistoryViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  using platform::ui::outlet;
  tableView = outlet<platform::ui::TableView>(root, kTableId);
  syncBtn = outlet<platform::ui::Button>(root, kSyncId);
  titleLbl = outlet<platform::ui::Label>(root, kTitleId);
  if (auto title = titleLbl.lock()) title->setText(runText("run_history_lbl_title"));
  initTableView();
  // Needs the table outlet, so it comes after the lookups above. The table callbacks use
  // historyHandle without a null check, so the table must not be asked for rows before this line
  // has run.
  historyHandle = KVSportHistoryHandle::createWithTableView(tableView);
  historyHandle->delegate = selfAs<KVRunHistoryViewController>();
  recordManager = KVSportRecordManager::create();
  // Only prepared here; updateFooter decides when it becomes the table's footer.
  footerLabel = platform::ui::Label::create(Rect::make(0, 0, root->bounds().size.width, 100));
  footerLabel->setText(runText("run_history_lbl_load_more_data"));
  footerLabel->setTextAlignment(platform::ui::TextAlignment::center);
  footerLabel->setTextColor(Color::lightGray());
  footerLabel->setFont(platform::ui::Font::systemFontOfSize(13));
  // The buttons sit in the view this controller owns, so an action holding the controller strongly
  // would form a cycle and neither would be freed.
  auto weak = weakSelfAs<KVRunHistoryViewController>();
  if (auto sync = syncBtn.lock()) {
    sync->setTitle(runText("run_history_sync_button_title"), platform::ui::ControlState::normal);
    sync->addAction([weak] {
      if (auto self = weak.lock()) self->onSyncingBtn();
    });
  }
  if (auto back = outlet<platform::ui::Button>(root, kBackId)) {
    back->addAction([weak] {
      if (auto self = weak.lock()) self->onBackBtn();
    });
  }
}

void KVRunHistoryViewController::initTableView() {
  auto table = tableView.lock();
  if (!table) return;
  // The identifier must be the same one tableViewCellForRowAtIndexPath dequeues with.
  table->registerCellForReuseIdentifier(KVSportHistoryTableViewCell::kNibName, [](const std::string&) {
    return std::static_pointer_cast<platform::ui::TableViewCell>(KVSportHistoryTableViewCell::fromNib());
  });
  const double w = view()->bounds().size.width;
  tableheader = KVRunHistoryTableViewHeader::fromNib();
  // The header sits in a plain container that is installed even when fromNib returns null. The
  // space at the top then stays blank, and later updates skip the missing header.
  auto container = platform::ui::View::create(Rect::make(0, 0, w, kHeaderHeight));
  if (tableheader) {
    tableheader->setFrame(Rect::make(0, 0, w, kHeaderHeight));
    container->addSubview(tableheader);
  }
  table->setTableHeaderView(container);
  // This is the pull-to-load control, attached to the scroll view. It is separate from the table's
  // own footer view, which updateFooter switches between the label and an empty view.
  pullUpFooter = platform::ui::RefreshFooter::make<KVRefreshArrowFooter>();
  pullUpFooter->setTitleForState(base::localized("pull_to_load"), platform::ui::RefreshState::idle);
  pullUpFooter->setTitleForState(base::localized("release_to_load"), platform::ui::RefreshState::pulling);
  pullUpFooter->setTitleForState(runText("run_history_tableFooter_loadMore"), platform::ui::RefreshState::refreshing);
  auto weak = weakSelfAs<KVRunHistoryViewController>();
  pullUpFooter->refreshingBlock = [weak] {
    if (auto self = weak.lock()) self->footerRefresh();
  };
  pullUpFooter->attachToScrollView(table);
  table->setTableFooterView(platform::ui::View::create());
  table->delegate = selfAs<KVRunHistoryViewController>();
  table->dataSource = selfAs<KVRunHistoryViewController>();
}

void KVRunHistoryViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  ui::hidePlatformBar(*this);
  if (auto navigation = navigationController()) navigation->interactivePopGestureRecognizer()->setEnabled(false);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  auto weak = weakSelfAs<KVRunHistoryViewController>();
  // Runs at each appearance and passes true for the use-local flag, so the totals can be refreshed
  // without loadData. An error or missing totals leaves the header as it was.
  recordManager->getTotalStatUseLocalHandler(
      true, [weak](const std::optional<KVSportStatItem>& totals, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (self && !error && totals && self->tableheader) self->tableheader->updateWithItem(*totals);
      });
  // The flag is set in viewDidAppear, after this call, so the first appearance loads and a return
  // from the detail screen doesn't. If a transition is abandoned before viewDidAppear, the next
  // attempt loads again.
  if (!viewDidAppearOnce) loadData();
}

void KVRunHistoryViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  viewDidAppearOnce = true;
}

void KVRunHistoryViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // The HUD is reached through static calls and isn't tied to this screen, so leaving during a
  // load has to take it down here. The weak completion blocks may no longer do it.
  ZRProgressHUD::dismiss();
}

// Any status other than 0 counts as available. This is only an early check, so a request can still
// fail afterwards and its error must be handled.
bool KVRunHistoryViewController::isNetworkAvailable() {
  return platform::Reachability::sharedManager().networkReachabilityStatus() != 0;
}

// Works in two steps: totals first, then a page of runs once the totals have arrived. An error in
// the first step ends the chain with the HUD dismissed and no page requested. When offline,
// neither step starts and only the message appears.
void KVRunHistoryViewController::loadData() {
  if (!isNetworkAvailable()) return ZRProgressHUD::showErrorWithStatus(base::localized("no_network_tip"));
  ZRProgressHUD::showHUDWithStatus(runText("run_history_hub_loadData"));
  auto weak = weakSelfAs<KVRunHistoryViewController>();
  recordManager->getTotalStatUseLocalHandler(
      false, [weak](const std::optional<KVSportStatItem>& totals, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) return ZRProgressHUD::dismiss();
        if (totals && self->tableheader) self->tableheader->updateWithItem(*totals);
        self->historyHandle->loadMoreDataCompleteHandler(
            false, [weak](int64_t count, bool more, const std::optional<base::Error>& pageError) {
              auto again = weak.lock();
              if (!again) return;
              ZRProgressHUD::dismiss();
              again->hasMore = more;
              // The outcomes are tested in order. More pages: only the footer is updated. Runs to
              // show but an error: the table stays as it is. No error: the pull control is hidden
              // and the table reloaded. An error with nothing to show: a notice. For example,
              // count 0, no sections and a kTimedOut error lead to the weak network notice, while
              // any other error code leads to the no network one.
              if (more) return again->updateFooter();
              if (count > 0 || again->historyHandle->sectionCount() > 0) {
                if (pageError) return;
                again->pullUpFooter->setHidden(true);
                return again->reloadDataAndCheckEmpty();
              }
              if (!pageError) {
                again->pullUpFooter->setHidden(true);
                return again->reloadDataAndCheckEmpty();
              }
              if (pageError->code == kTimedOut) return again->loadWeakNetworkView();
              again->loadNoNetworkView();
            });
      });
}

// Chooses the table's footer view. The "load more" label appears only when further pages exist and
// the stored count lies between 0 and kFooterLabelMaxRuns. A negative count, such as -1, fails the
// range test and gives the empty view.
void KVRunHistoryViewController::updateFooter() {
  auto table = tableView.lock();
  if (!table) return;
  const int64_t stored = recordManager->totalSummaryCount();
  const bool shortList = stored >= 0 && stored <= kFooterLabelMaxRuns;
  table->setTableFooterView(shortList && hasMore ? std::static_pointer_cast<platform::ui::View>(footerLabel)
                                                 : platform::ui::View::create());
}

void KVRunHistoryViewController::kvSportTableViewDidEndChanged(platform::ui::TableView*) { updateFooter(); }

void KVRunHistoryViewController::kvSportTableViewUpdateIndexPathUpdateItem(platform::ui::TableView* table,
                                                                           const IndexPath& indexPath,
                                                                           const KVSportRunSummaryItem&) {
  // The item passed in isn't needed: reloading the row makes tableViewCellForRowAtIndexPath read
  // it from historyHandle again.
  if (table) table->reloadRowsAtIndexPaths({indexPath}, platform::ui::TableViewRowAnimation::fade);
}

void KVRunHistoryViewController::footerRefresh() {
  if (!isNetworkAvailable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("no_network_tip"));
    // The pull has already put the control in its refreshing state, so this early exit must end it
    // or it would keep showing as loading.
    pullUpFooter->endRefreshing();
    return;
  }
  auto weak = weakSelfAs<KVRunHistoryViewController>();
  // Count and error are ignored here; only the "more" flag decides. A failed page that still
  // reports more leaves the control in place, so the user can pull again.
  historyHandle->loadMoreDataCompleteHandler(true, [weak](int64_t, bool more, const std::optional<base::Error>&) {
    auto self = weak.lock();
    if (!self) return;
    self->hasMore = more;
    if (more) {
      self->updateFooter();
      self->pullUpFooter->endRefreshing();
    } else {
      // Nothing is left to load, so the control is hidden and the label footer is replaced by an
      // empty view.
      self->pullUpFooter->setHidden(true);
      if (auto table = self->tableView.lock()) table->setTableFooterView(platform::ui::View::create());
    }
    self->reloadDataAndCheckEmpty();
  });
}

// Also the action of the retry button in the network notice. The connection is checked before the
// sync button is disabled, so an offline tap leaves the button usable.
void KVRunHistoryViewController::autoSyncHistory() {
  if (!isNetworkAvailable()) return ZRProgressHUD::showErrorWithStatus(base::localized("no_network_tip"));
  // Stops a second sync from this button while one runs. Both final stages below, failed and
  // finished, must enable it again.
  if (auto sync = syncBtn.lock()) sync->setEnabled(false);
  ZRProgressHUD::showHUDWithStatus(runText("run_history_hud_syncing"));
  auto weak = weakSelfAs<KVRunHistoryViewController>();
  // The first callback only logs progress and touches nothing on screen, so it needs no reference
  // to the controller.
  historyHandle->autoSyncDataProgressCompleteHandle(
      [](int64_t total, int64_t succeeded, int64_t failed) {
        platform::Console::write(base::stringWithFormat("totalCount:%ld successCount:%ld failedCount:%ld",
                                                        static_cast<long>(total), static_cast<long>(succeeded),
                                                        static_cast<long>(failed)));
      },
      [weak](uint64_t stage, const std::optional<KVSportStatItem>& totals, const std::optional<base::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (stage == KVSportHistorySyncStageFailed) {
          if (auto sync = self->syncBtn.lock()) sync->setEnabled(true);
          return ZRProgressHUD::showErrorWithStatus(runText("run_history_hud_sync_failed"));
        }
        // Stages other than failed and finished are passed over; the HUD stays up and the button
        // disabled until one of those two arrives.
        if (stage != KVSportHistorySyncStageFinished) return;
        if (auto sync = self->syncBtn.lock()) sync->setEnabled(true);
        platform::Console::write(
            base::stringWithFormat("更新完毕:%@", error ? error->toString() : std::string("(null)")));
        ZRProgressHUD::dismiss();
        // With no sections and no counted runs the empty notice is shown instead of a success
        // message. With no sections but a total count of 3, the test fails and the success path
        // runs.
        if (self->historyHandle->sectionCount() == 0 && (!totals || totals->count == 0)) {
          return self->reloadDataAndCheckEmpty();
        }
        ZRProgressHUD::showSucessWithStatus(runText("run_history_hud_sync_success"));
        if (totals && self->tableheader) self->tableheader->updateWithItem(*totals);
        if (auto table = self->tableView.lock()) table->reloadData();
      });
}

// Adds the notice to the table once; later calls find it there and leave its position alone. Its
// centre is 80 points below the middle of the table, further clear of the header: a table 603 high
// gives y = 381.5. As a subview of the table it scrolls with the content.
void KVRunHistoryViewController::placeNotice(const std::shared_ptr<platform::ui::View>& notice) {
  auto table = tableView.lock();
  if (!table || notice->superview() == table) return;
  table->addSubview(notice);
  notice->setCenter({table->bounds().size.width / 2, table->bounds().size.height / 2 + kNoticeBelowMiddle});
}

void KVRunHistoryViewController::reloadDataAndCheckEmpty() {
  // The notice is loaded on first need and kept. If loading fails, emptyView stays null, the table
  // is still reloaded, and the next call tries again.
  if (!emptyView) {
    auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kEmptyNib);
    if (loaded.ok()) emptyView = *loaded;
    if (emptyView) {
      if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(emptyView->viewWithTag(kNoticeLabelTag))) {
        label->setText(base::localized("never_run"));
      }
    }
  }
  if (emptyView) {
    // Visible only while there are no sections. Hiding the network notice below keeps the two from
    // overlapping, and loadNetworkView does the reverse.
    emptyView->setHidden(historyHandle->sectionCount() > 0);
    placeNotice(emptyView);
  }
  if (networkView) networkView->setHidden(true);
  if (auto table = tableView.lock()) table->reloadData();
}

void KVRunHistoryViewController::loadNetworkView() {
  if (!networkView) {
    auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNetworkNib);
    if (!loaded.ok()) return;
    networkView = *loaded;
    // The action is attached only when the view is first loaded. Attaching it at each showing
    // would add another action each time, and one tap would start several syncs.
    if (auto retry = std::dynamic_pointer_cast<platform::ui::Button>(networkView->viewWithTag(kRetryTag))) {
      retry->setTitle(base::localized("retry"), platform::ui::ControlState::normal);
      auto weak = weakSelfAs<KVRunHistoryViewController>();
      retry->addAction([weak] {
        if (auto self = weak.lock()) self->autoSyncHistory();
      });
    }
  }
  placeNotice(networkView);
  networkView->setHidden(false);
  if (emptyView) emptyView->setHidden(true);
  if (auto table = tableView.lock()) table->reloadData();
}

// Both variants reuse the same networkView, so each has to write its text at every showing;
// otherwise the previous reason would remain.
void KVRunHistoryViewController::loadWeakNetworkView() {
  loadNetworkView();
  // loadNetworkView returns quietly when its layout can't be loaded, so the view may still be null
  // here.
  if (!networkView) return;
  if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(networkView->viewWithTag(kNoticeLabelTag))) {
    label->setText(base::localized("weak_network_tip"));
  }
}

void KVRunHistoryViewController::loadNoNetworkView() {
  loadNetworkView();
  if (!networkView) return;
  if (auto label = std::dynamic_pointer_cast<platform::ui::Label>(networkView->viewWithTag(kNoticeLabelTag))) {
    label->setText(base::localized("no_network_tip"));
  }
}

void KVRunHistoryViewController::onBackBtn() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

std::optional<size_t> KVRunHistoryViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return historyHandle->sectionCount();
}

size_t KVRunHistoryViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return historyHandle->numberOfRowsInSection(section);
}

// The cast yields null when the dequeued cell is missing or of another type. The table must be
// given a cell in any case, so a plain one stands in when there is none.
std::shared_ptr<platform::ui::TableViewCell> KVRunHistoryViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(KVSportHistoryTableViewCell::kNibName, path);
  auto row = std::dynamic_pointer_cast<KVSportHistoryTableViewCell>(cell);
  if (row) {
    if (auto item = historyHandle->itemWithIndexPath(path)) row->updateWithItem(*item);
  }
  return cell ? cell : platform::ui::TableViewCell::make<platform::ui::TableViewCell>();
}

std::optional<bool> KVRunHistoryViewController::tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                                                               const IndexPath&) {
  // Every row can be swiped; the confirmation comes later, in
  // tableViewCommitEditingStyleForRowAtIndexPath.
  return true;
}

std::optional<double> KVRunHistoryViewController::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                                   const IndexPath&) {
  return kRowHeight;
}

std::optional<double> KVRunHistoryViewController::tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) {
  return kSectionHeight;
}

// Returns the month bar at once with its date; the distance is filled in when the statistics
// arrive. The section value is read as seconds since 1970 and formatted twice: with a localized
// pattern for display and as a fixed "yyyyMM" key for the query, so a section in March 2024 asks
// for "202403".
std::optional<std::shared_ptr<platform::ui::View>> KVRunHistoryViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table, size_t section) {
  auto bar = KVRunHistorySectionView::create(Rect::make(0, 0, table.bounds().size.width, kSectionHeight));
  const base::Date month = base::Date::fromTimeIntervalSince1970(historyHandle->sectionValueAtSection(section));
  bar->setDateString(
      base::Calendar::format(month, base::localized("dayDetail_yearAndMonth"), base::DateLocale::Default));
  // The table may drop this bar before the answer comes. A weak reference lets it go, and a late
  // answer is then ignored.
  std::weak_ptr<KVRunHistorySectionView> weakBar = bar;
  recordManager->getMonthStatWithDateUseLocalCompleteHandle(
      base::Calendar::format(month, "yyyyMM"), true,
      [weakBar](const std::optional<std::vector<KVSportStatItem>>& stats, const std::optional<base::Error>&) {
        auto shown = weakBar.lock();
        // An empty list must be ruled out before front() is called. Without statistics the bar
        // keeps only its date.
        if (shown && stats && !stats->empty()) shown->setDistance(stats->front().dis);
      });
  return std::shared_ptr<platform::ui::View>(bar);
}

void KVRunHistoryViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                                  const IndexPath& path) {
  // Done before the lookup, so the highlight goes away even when no run is found at that position.
  table.deselectRowAtIndexPath(path, true);
  auto item = historyHandle->itemWithIndexPath(path);
  if (!item) return;
  // The lambda refers to the local item, so it must run inside makeScreen and not be kept for
  // later.
  auto made = ui::makeScreen<KVRunDetailInputs>(KVRunDetailInputs::kClassName, "KVRunHistoryViewController",
                                                [&](KVRunDetailInputs& inputs) { inputs.setSummaryItem(*item); });
  auto navigation = navigationController();
  if (made && navigation) navigation->pushViewController(made, true);
}

void KVRunHistoryViewController::tableViewCommitEditingStyleForRowAtIndexPath(platform::ui::TableView& table,
                                                                              platform::ui::TableViewCellEditingStyle,
                                                                              const IndexPath& path) {
  if (!isNetworkAvailable()) {
    ZRProgressHUD::showErrorWithStatus(base::localized("no_network_tip"));
    // Reloading puts the swiped row back to its normal state, since nothing is going to be
    // deleted.
    table.reloadData();
    return;
  }
  auto item = historyHandle->itemWithIndexPath(path);
  if (!item) return table.reloadData();
  // Remembers the run by its identity, not its index path, because rows can move while the alert
  // is open. A run without a source is stored as a phone run, and indexPathOfRun applies the same
  // default; the two must match or the run wouldn't be found.
  deleteingRun = std::make_pair(item->trackId, item->source.value_or(KVSportPhoneRunSource));
  // Nothing is deleted yet. The answer arrives in alertViewClickedButtonAtIndex, where index 1 is
  // the confirm button.
  deleteAlert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
      "", runText("run_history_alertMessage_deletion"), selfAs<KVRunHistoryViewController>(),
      runText("run_history_alertBtn_cancel"), {runText("run_history_alertBtn_confirm")});
  deleteAlert->show();
}

// Searches the sections and rows in order for the run's present position. Both trackId and source
// must match, so an equal trackId from another source isn't taken for it. If the run was swiped at
// row 1 and a sync has since put a newer one above it, this returns row 2. Returns nullopt when
// the run is no longer listed.
std::optional<IndexPath> KVRunHistoryViewController::indexPathOfRun(int64_t trackId, const std::string& source) {
  for (size_t section = 0; section < historyHandle->sectionCount(); ++section) {
    for (size_t row = 0; row < historyHandle->numberOfRowsInSection(section); ++row) {
      auto item = historyHandle->itemWithIndexPath({section, row});
      if (item && item->trackId == trackId && item->source.value_or(KVSportPhoneRunSource) == source) {
        return IndexPath{section, row};
      }
    }
  }
  return std::nullopt;
}

void KVRunHistoryViewController::alertViewClickedButtonAtIndex(KVAlertView&, long buttonIndex) {
  // Cancelling leaves deleteingRun set, which does no harm to the next deletion: each new swipe
  // overwrites it before its alert is shown.
  if (buttonIndex != 1 || !deleteingRun) return;
  // The run swiped, wherever a sync or page has moved it since; gone: nothing.
  std::optional<IndexPath> path = indexPathOfRun(deleteingRun->first, deleteingRun->second);
  if (!path) {
    deleteingRun.reset();
    return;
  }
  ZRProgressHUD::showHUDWithStatus(runText("run_history_hub_deleting"));
  auto weak = weakSelfAs<KVRunHistoryViewController>();
  // The path was looked up just above, so it matches the handle's current rows. The completion
  // doesn't look at the error: without totals the header stays unchanged, and the table is
  // reloaded either way to show what historyHandle now holds.
  historyHandle->deleteItemAtIndexpathCompleteHandle(
      *path, [weak](const std::optional<KVSportStatItem>& totals, const std::optional<base::Error>&) {
        auto self = weak.lock();
        if (!self) return;
        self->deleteingRun.reset();
        if (totals && self->tableheader) self->tableheader->updateWithItem(*totals);
        ZRProgressHUD::dismiss();
        // Deleting the last run can leave no sections, so the empty notice has to be considered
        // here and a plain reload isn't enough.
        self->reloadDataAndCheckEmpty();
      });
}
