/*
 * Declares a table screen that is its own data source and delegate, and also receives the
 * callbacks of the alert and of the history handle. The table pulls its sections, cells and
 * heights from this object, while changes to the listed runs arrive through the two kvSport
 * callbacks, which name the table they concern. A delete spans two calls, so the chosen run has to
 * outlive the first of them in a field until the alert answers. Views found in the layout are held
 * weakly, and views the controller keeps for itself are shared.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "screens/run/KVRunHistoryTableViewHeader.h"
#include "sport/KVSportHistoryHandle.h"
#include "sport/KVSportRecordManager.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/lists/KVRefreshArrowFooter.h"
#include "ui/navigation/KVBaseViewController.h"

// The user's runs, newest first, in month sections under the all-time
// totals: the first page on the first appearance, older pages pulled up,
// deletes on the server after a confirmation, and a synchronisation from the
// sync button or the network notice's retry. A row opens the run detail by
// class name. From the interface file "KVRunHistoryViewController". Main
// thread only.
class KVRunHistoryViewController : public KVBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public KVAlertViewDelegate,
                                   public KVSportHistoryHandleDelegate {
 public:
  // The constants below are public and static, so the layout builders and code outside the class
  // can use the same names and sizes without an instance.
  UI_CONTROLLER_CLASS(KVRunHistoryViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVRunHistoryViewController";
  static constexpr const char* kEmptyNib = "KVRunHistoryEmptyView";
  static constexpr const char* kNetworkNib = "KVRunHstoryNetworkView";
  static constexpr const char* kTableId = "run.history.table";
  static constexpr const char* kSyncId = "run.history.sync";
  static constexpr const char* kBackId = "run.history.back";
  static constexpr const char* kTitleId = "run.history.title";
  static constexpr double kRowHeight = 88;
  static constexpr double kSectionHeight = 32;
  static constexpr double kHeaderHeight = 165;
  static constexpr int64_t kFooterLabelMaxRuns = 3;
  static constexpr long kTimedOut = -1001;

  // Only the nib name goes to the base class here; the outlets stay empty pointers until something
  // fills them, so code that runs earlier must expect lock() to return null.
  KVRunHistoryViewController() : KVBaseViewController(kNibName) {}
  ~KVRunHistoryViewController() override;
  // The three builders are static and cannot touch a controller's fields: a view they return is
  // linked to an instance only afterwards.
  static std::shared_ptr<platform::ui::View> buildLayout();
  static std::shared_ptr<platform::ui::View> buildEmptyView();
  static std::shared_ptr<platform::ui::View> buildNetworkView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void initTableView();
  void loadData();
  void footerRefresh();
  void autoSyncHistory();
  void reloadDataAndCheckEmpty();
  void loadNetworkView();
  void loadWeakNetworkView();
  void loadNoNetworkView();
  // Every status but "not reachable" (an undetermined one included).
  static bool isNetworkAvailable();
  void onBackBtn();
  // The button takes the same path as a call to autoSyncHistory, so a change there changes the
  // button too.
  void onSyncingBtn() { autoSyncHistory(); }

  void kvSportTableViewUpdateIndexPathUpdateItem(platform::ui::TableView* tableView,
                                                 const platform::ui::IndexPath& indexPath,
                                                 const KVSportRunSummaryItem& item) override;
  void kvSportTableViewDidEndChanged(platform::ui::TableView* tableView) override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<bool> tableViewCanEditRowAtIndexPath(platform::ui::TableView& tableView,
                                                     const platform::ui::IndexPath& path) override;
  // A table offers the delete gesture only when its data source handles the commit, and this flag
  // is how the class declares that it does.
  bool implementsCommitEditingStyle() const override { return true; }
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::ui::TableView& tableView,
                                                    platform::ui::TableViewCellEditingStyle style,
                                                    const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

  // Where the run of `trackId` and `source` is listed now; none when it is gone.
  std::optional<platform::ui::IndexPath> indexPathOfRun(int64_t trackId, const std::string& source);

  bool viewDidAppearOnce = false;
  bool hasMore = false;
  // Weak, because the view tree owns these three. Lock them at each use and accept null, since
  // they expire with the tree.
  std::weak_ptr<platform::ui::Button> syncBtn;
  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::Label> titleLbl;
  // Shared, so that these views survive while they are outside the view tree, where no superview
  // would hold them.
  std::shared_ptr<platform::ui::View> emptyView, networkView;
  std::shared_ptr<platform::ui::Label> footerLabel;
  std::shared_ptr<KVRunHistoryTableViewHeader> tableheader;
  std::shared_ptr<KVRefreshArrowFooter> pullUpFooter;
  // The run waiting for the delete confirmation, by its identity rather than
  // its row, which a sync or page may move.
  std::optional<std::pair<int64_t, std::string>> deleteingRun;
  // Shared ownership keeps the handle, the manager and the alert alive between calls, for as long
  // as the controller does not replace or reset them.
  std::shared_ptr<KVSportHistoryHandle> historyHandle;
  std::shared_ptr<KVSportRecordManager> recordManager;
  std::shared_ptr<KVAlertView> deleteAlert;

 private:
  void updateFooter();
  void placeNotice(const std::shared_ptr<platform::ui::View>& notice);
};
