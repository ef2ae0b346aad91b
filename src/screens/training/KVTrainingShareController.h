#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "platform/audio/Audio.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "social/KVShareButton.h"
#include "ui/navigation/KVBaseViewController.h"

// The page a finished workout opens: three spoken clips ("恭喜你", "完成训练",
// "好样的", ducking other audio, cut off 2 s after the first has ended), the
// training's name, calories, actions and minutes (the duration rounded up
// to whole minutes), the user's calorie total with this training (this
// training alone for a new user), and the share bar, which shares a picture
// of the page with the QR code of the product's address and without the
// close button or the bar.
//
// The training is reported finished once per load; with no network (the
// message "public_netError") or a failed report its identifier is appended
// to "unUploadCompleteTrainingDatas" (twice for a training finished twice),
// which the training data manager sends later; a report that went through
// refreshes the statistics. A share that succeeded records the usage event
// "TrainingCenterShare", one that failed "TrainingCenterShareFalse". No
// energy event: no mission counts trainings. Closing the page before the
// clips were stopped stops them and gives the audio session back.
// From the interface file "KVTrainingShareController". Main thread.
class KVTrainingShareController : public KVBaseViewController, public KVShareButtonViewContentProtocol {
 public:
  UI_CONTROLLER_CLASS(KVTrainingShareController, KVBaseViewController)
  static constexpr const char* kNibName = "KVTrainingShareController";
  static constexpr const char* kShareEvent = "TrainingCenterShare";
  static constexpr const char* kShareFailedEvent = "TrainingCenterShareFalse";
  static constexpr double kClipsStopDelay = 2;
  static constexpr const char* kPageId = "share.page";
  static constexpr const char* kLevelId = "share.level";
  static constexpr const char* kCalorieId = "share.calorie";
  static constexpr const char* kGroupId = "share.group";
  static constexpr const char* kTimeId = "share.time";
  static constexpr const char* kAllCalorieId = "share.allCalorie";
  static constexpr const char* kCancelId = "share.cancel";
  static constexpr const char* kQRCodeId = "share.qrcode";
  static constexpr const char* kQRLabelId = "share.qrlabel";
  static constexpr const char* kShareBarId = "share.bar";
  static constexpr const char* kFiguresId = "share.figures";
  static constexpr const char* kTotalId = "share.total";
  static constexpr const char* kQRCaption = "扫描二维码，和我一起训练";

  KVTrainingShareController() : KVBaseViewController(kNibName) {}
  ~KVTrainingShareController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Set before the page loads.
  base::json trainingDic;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void CloseButtonTouch();

  // Whole minutes of a "time" value in milliseconds (a number or its text),
  // rounded up; none when it is missing or not a number.
  static std::optional<int64_t> minutesOfTime(const base::json& time);

  bool implements(Optional operation) const override { return operation == Optional::sharedStatus; }
  std::string kvShareButtonViewContentShareImageWithTitle() override;
  std::optional<base::Bytes> kvShareButtonViewContentImageWithImageData() override;
  std::string kvShareButtonViewContentImageWithDescription() override { return ""; }
  std::string kvShareButtonViewContentImageWithWebpageUrl() override;
  void kvShareButtonViewContentSharedStatusWithshareScene(int64_t state, uint64_t scene) override;

  std::weak_ptr<platform::ui::View> pageView;
  std::weak_ptr<KVShareButton> shareButtonView;
  std::weak_ptr<platform::ui::Label> levelStringLabel, calorieNumLabel, groupNumLabel, timeNumLabel, allCalorieNumLabel,
      QRLabel;
  std::weak_ptr<platform::ui::Button> cancelButton;
  std::weak_ptr<platform::ui::ImageView> QRCodeImageView;
  std::shared_ptr<platform::audio::QueuePlayer> queuePlayer;
  std::shared_ptr<platform::ui::LayoutConstraint> upConstraint, downConstraint;

 private:
  void startCompleteAudio();
  void stopCompleteAudio();
  void sendCompletion();
  void keepCompletion();
  void fillLabels();

  uint64_t firstClipObserver_ = 0;
  bool audioRunning_ = false;  // from the clips' start until they were stopped
};
