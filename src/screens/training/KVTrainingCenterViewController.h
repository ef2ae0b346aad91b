#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "screens/training/KVTrainingCenterHeadView.h"
#include "training/KVTrainingCenterModel.h"
#include "ui/navigation/KVBaseViewController.h"

class KVChartSegmentView;

// The home of guided training: the user's training statistics (an existing
// user) or the BMI hint with its segment chart (a new user, as the cached
// statistics say at each appearance), over the lists of the user's
// trainings (at most 3), the recommendations (at most 5) and the popular
// topics. The lists start from the cache and are replaced by each load that
// succeeds: the user's and the recommendations at load and at each
// appearance, the topics at load; a failure says "同步失败，请重试" once per
// opening. Rows open a training's detail or a topic; the header of the
// user's trainings opens them all; one of them is hidden by a swipe (on the
// server; the cache is left to the next load). The resend of pending
// training results starts at load, and again on every later change to a
// reachable network. Made from the storyboard "KVTrainingCenterViewController"
// (its interface file too). Main thread.
class KVTrainingCenterViewController : public KVBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public KVTrainingCenterHeaderSelectDelegate {
 public:
  UI_CONTROLLER_CLASS(KVTrainingCenterViewController, KVBaseViewController)
  static constexpr const char* kStoryboardName = "KVTrainingCenterViewController";
  static constexpr const char* kTableId = "trainingCenter.table";
  static constexpr const char* kBackId = "trainingCenter.back";
  static constexpr const char* kAllTrainingId = "trainingCenter.allTraining";
  static constexpr const char* kStatisticsId = "trainingCenter.statistics";
  static constexpr const char* kConsumeId = "trainingCenter.consume";
  static constexpr const char* kFinishTimesId = "trainingCenter.finishTimes";
  static constexpr const char* kTrainingDaysId = "trainingCenter.trainingDays";
  static constexpr const char* kTrainingTimesId = "trainingCenter.trainingTimes";
  static constexpr const char* kLeftSeparatorId = "trainingCenter.leftSeparator";
  static constexpr const char* kRightSeparatorId = "trainingCenter.rightSeparator";
  static constexpr const char* kBmiPanelId = "trainingCenter.bmiPanel";
  static constexpr const char* kChartId = "trainingCenter.chart";
  static constexpr const char* kBmiButtonId = "trainingCenter.bmiButton";
  static constexpr const char* kProfileButtonId = "trainingCenter.profileButton";
  static constexpr const char* kLoadFailText = "同步失败，请重试";
  static constexpr const char* kDeleteFailText = "删除失败，请重试";
  static constexpr double kBarHeight = 64;
  static constexpr double kPanelHeight = 160;
  static constexpr double kRowHeight = 125;
  static constexpr double kRecommendRowHeight = 160;
  static constexpr size_t kYourTrainingRows = 3;
  static constexpr size_t kRecommendRows = 5;
  // The smallest positive height: a header or footer that takes no room.
  static constexpr double kNoHeight = 0.01;

  KVTrainingCenterViewController() : KVBaseViewController(kStoryboardName) {}
  ~KVTrainingCenterViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void setUpFonts();
  void setUpConstraints();
  void setUpDataArray();
  void loadNetworkData();
  void loadYourTrainingData();
  void loadRecommendToYouTrainingData();
  void loadTrainingStatistics();
  void setChartSegmentView();
  void showBMIView();
  void networkStatusChange();

  // The storyboard's actions.
  void backClick();
  void allTrainingClick();
  void trainingCenterNewUserBMIClick();
  void traningCenterModifyUserSettings();

  void trainingCenterHeaderYourTraining() override;
  void trainingCenterHeaderBMIClick() override;

  // "%.1f %@" of the user's BMI and the name of its band.
  static std::string bmiText();

  // --- table
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& indexPath) override;
  std::optional<bool> tableViewCanEditRowAtIndexPath(platform::ui::TableView& tableView,
                                                     const platform::ui::IndexPath& indexPath) override;
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::ui::TableView& tableView,
                                                    platform::ui::TableViewCellEditingStyle style,
                                                    const platform::ui::IndexPath& indexPath) override;
  bool implementsCommitEditingStyle() const override { return true; }

  std::vector<KVTrainingCenterModel> yourTrainingArray;
  std::vector<KVTrainingCenterModel> recommendToYouArray;
  std::vector<KVTrainingCenterModel> hotRecommendArray;
  bool trainingNewUser = false;
  bool loadDataFail = false;

  std::weak_ptr<platform::ui::View> consumeContainer;
  std::weak_ptr<platform::ui::Label> consumeLabel;
  std::weak_ptr<platform::ui::Label> finishTimesLabel;
  std::weak_ptr<platform::ui::Label> trainingDaysLabel;
  std::weak_ptr<platform::ui::Label> trainingTimesLabel;
  std::weak_ptr<platform::ui::View> leftSeprator;
  std::weak_ptr<platform::ui::View> rightSeprator;
  std::weak_ptr<platform::ui::View> emptyContanier;
  std::weak_ptr<platform::ui::View> chartContanier;
  std::shared_ptr<KVChartSegmentView> chartView;
  std::weak_ptr<platform::ui::TableView> tableView;

 private:
  enum class Section { yourTrainings, recommended, topics };
  Section sectionKind(size_t section) const;
  const std::vector<KVTrainingCenterModel>& listOf(Section kind) const;
  // Replaces one list from a load; a failure says so once per opening.
  void takeList(std::vector<KVTrainingCenterModel>* list, const std::vector<KVTrainingCenterModel>& received,
                const std::optional<base::Error>& error);
  void reloadOnMainQueue();
  void openDetail(int64_t trainingId);
  void openTopic(const KVTrainingCenterModel& topic);
  void hideYourTraining(size_t row);
};
