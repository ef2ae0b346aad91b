#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableView.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "training/KVTrainingActionModel.h"
#include "training/KVTrainingDetailModel.h"
#include "ui/navigation/KVBaseViewController.h"

// The page of one guided training: its header (name, level, minutes,
// calories, introduction, picture) over its actions grouped in rounds (runs
// of equal "round"), from the cached record at once and the server's when
// the network is reachable (then cached). Start plays the training when
// every media file is present, else fetches the missing ones (after asking,
// on the mobile network, from 5120 KiB missing on), all at once, the bar
// moving per finished file, and starts the player once the run has them
// all. A file is present when its length is the declared size; a declared 0
// holds nothing back and is not fetched. Files shared by several actions
// are fetched once and counted for each (training::TrainingMediaTransfers);
// a new run joins transfers still running. Cancel ends the run without a
// message. A row opens its movement page. From the interface file
// "KVTrainingDetailController". Main thread.
class KVTrainingDetailController : public KVBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public platform::ui::AlertViewDelegate,
                                   public KVTrainingDetailScreen {
 public:
  UI_CONTROLLER_CLASS(KVTrainingDetailController, KVBaseViewController)
  static constexpr const char* kNibName = "KVTrainingDetailController";
  static constexpr const char* kTableId = "trainingDetail.table";
  static constexpr const char* kBackId = "trainingDetail.back";
  static constexpr const char* kStartId = "trainingDetail.start";
  static constexpr const char* kCancelId = "trainingDetail.cancel";
  static constexpr const char* kProgressId = "trainingDetail.progress";
  static constexpr const char* kDescribeId = "trainingDetail.describe";
  static constexpr const char* kNameId = "trainingDetail.name";
  static constexpr const char* kLevelId = "trainingDetail.level";
  static constexpr const char* kStarsId = "trainingDetail.stars";
  static constexpr const char* kTimeId = "trainingDetail.time";
  static constexpr const char* kConsumeId = "trainingDetail.consume";
  static constexpr const char* kIntroductionId = "trainingDetail.introduction";
  static constexpr const char* kPictureId = "trainingDetail.picture";
  static constexpr const char* kMobileWarningText = "WIFi未连接，下载视频将消耗流量，是否继续？";
  static constexpr const char* kLoadFailText = "同步失败，请重试";
  static constexpr const char* kDownloadFailText = "下载失败，请重试";
  // Missing bytes on the mobile network from which the page asks first.
  static constexpr double kMobileWarningBytes = 5120.0 * 1024;
  static constexpr double kBottomHeight = 64;

  KVTrainingDetailController() : KVBaseViewController(kNibName) {}
  ~KVTrainingDetailController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setTrainingID(const std::string& trainingID) override { this->trainingID = trainingID; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void startTrainingClicked();
  void cancelDownloadButtonClicked();
  void backButtonClicked();
  void startDownloadAudioAndVideo();
  void startTraining();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alertView, long buttonIndex) override;

  // Declared sizes in bytes over every action of every round: all of them,
  // and those whose file is present.
  struct MediaSums {
    double total = 0;
    double present = 0;
  };
  MediaSums mediaSums() const;
  // A file whose length is its positive declared size.
  static bool isFilePresent(const std::optional<std::string>& path, int64_t declaredSize);
  // The player's training summary {"consumption", "trainingName", "cellNumber",
  // "time", "id"}.
  base::json trainingDic() const;
  // The title of round `section` (from 0): "第一轮" to "第七轮", then "第8轮",
  // ...
  std::string roundTitle(size_t section) const;
  // The bottom area: the start button (idle), or the bar, its caption and
  // the cancel button (downloading); the bar at existSize / totalSize.
  void showIdleBottom(bool idle);
  void setBar();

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

  std::string trainingID;
  base::json trainingDataDict = base::json::object();
  std::vector<std::vector<KVTrainingDetailModel>> cellArray;
  std::vector<KVTrainingActionModel> actionPushArray;
  std::vector<base::json> movementPushArray;
  std::vector<std::string> titleList;
  double existSize = 0;
  double totalSize = 0;
  bool downloadCancelFlag = false;

  std::weak_ptr<platform::ui::Label> trainingNameLabel, levelLabel, timeLabel, consumeLabel, introductionLabel,
      downloadDescribeLabel;
  std::weak_ptr<platform::ui::ImageView> starImageView, backgroundImageView;
  std::weak_ptr<platform::ui::Button> startTrainingButton, cancelDownloadButton;
  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::ProgressView> downloadProgress;
  // The alert asking about the mobile network, while one was shown.
  std::shared_ptr<platform::ui::AlertView> mobileAlert;

 private:
  bool hasRecord() const;
  void buildLists();
  void fillHeader();
  void fileLanded(uint64_t run, double declaredSize);
  void fileFailed(uint64_t run);
  void startPlayerIfComplete(uint64_t run);

  uint64_t run_ = 0;
  bool playerStarted_ = false;
  std::vector<uint64_t> tickets_;
};
