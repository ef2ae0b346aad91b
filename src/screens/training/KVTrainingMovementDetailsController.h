#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "platform/media/Player.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "training/KVTraningMovementsModel.h"
#include "ui/navigation/KVBaseViewController.h"

// One movement of a training: its video in a loop, its name, body part with
// level, and its explanation, with previous and next through every action.
// The video plays from the training's own file (downloaded and present),
// else from the file this page fetched (named after the action), else as a
// stream from its address while the page fetches it, trying again every 2 s
// until it is there (one fetch at a time; "网络未连接" once a run of the
// application when there is no network); after "下载成功" it plays from the
// file and the retries end. The retries also end when the page disappears.
// From the interface file "KVTrainingMovementDetailsController". Main thread.
class KVTrainingMovementDetailsController : public KVBaseViewController, public KVTrainingMovementScreen {
 public:
  UI_CONTROLLER_CLASS(KVTrainingMovementDetailsController, KVBaseViewController)
  static constexpr const char* kNibName = "KVTrainingMovementDetailsController";
  static constexpr const char* kVideoId = "movement.video";
  static constexpr const char* kTitleId = "movement.title";
  static constexpr const char* kLevelId = "movement.level";
  static constexpr const char* kContentId = "movement.content";
  static constexpr const char* kPreviousId = "movement.previous";
  static constexpr const char* kNextId = "movement.next";
  static constexpr const char* kBackId = "movement.back";
  static constexpr const char* kNoNetworkText = "网络未连接";
  static constexpr double kRetrySeconds = 2;
  static constexpr double kDisabledAlpha = 0.75;

  KVTrainingMovementDetailsController() : KVBaseViewController(kNibName) {}
  ~KVTrainingMovementDetailsController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setMovementDic(const base::json& movementDic) override { this->movementDic = movementDic; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void refreshDataSource();
  void previousVideoButtonAction();
  void nextVideoButtonAction();
  void back();
  void updateNetworkState();
  void downloadVideo();
  void playbackFinished();

  // The movement page's model of an entry: "location" becomes its first
  // body part's name ("" when unreadable), "difficultyDegree" its level.
  static KVTraningMovementsModel movementWithEntry(const base::json& entry);
  // 1 "初级", 2 "中级", anything else "高级".
  static std::string levelText(const base::json& difficultyDegree);
  // Whether "网络未连接" was already shown in this run of the application.
  static void resetNoNetworkNoticeForTesting();

  base::json movementDic;
  std::vector<KVTraningMovementsModel> dataArray;
  size_t index = 0;
  std::shared_ptr<platform::ui::Timer> timer;
  std::string videoName;
  std::string videoUrl;
  std::string videoPath;
  std::string savePath;
  std::shared_ptr<platform::media::Player> videoPlayer;
  std::shared_ptr<platform::media::PlayerLayer> playerLayer;
  std::weak_ptr<platform::ui::View> videoView;
  std::weak_ptr<platform::ui::Label> movementTitle, movementLevel, movementContent;
  std::weak_ptr<platform::ui::Button> preVideoButton, nextVideoButton;

 private:
  bool isFirst() const;
  bool isLast() const;
  void setButtons();
  // Where the shown movement plays from: a file path, or none for the stream.
  std::optional<std::string> localSource() const;
  void observeEnd();
  void stopObserving();

  std::optional<base::ObserverToken> endObserver_;
  double contentHeightLimit_ = 0;
  bool downloading_ = false;
};
