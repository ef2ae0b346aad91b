#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "screens/dayweek/detail/ShareCardController.h"
#include "social/KVShareButton.h"

class KVWeekModel;

// One week of the week detail as a card to share, the activity card (type 0)
// or the sleep card (type 1): avatar, nickname and dates, the week's sentence
// (simplified Chinese only; split into two lines at its first "&"), the main
// figure with three captioned ones, and the week's histogram with its crown.
// The share bar at the bottom shares the card's picture (567 points, or 667
// with the QR strip while it is taken) and reports its states, which are
// recorded as usage events. Layout from the interface file named after the
// class; filled once when the view loads. Main thread.
class KVWeekShareViewController : public screens::dayweek::ShareCardController,
                                  public KVShareButtonViewContentProtocol {
 public:
  // The class chain runs on through KVBaseViewController: the card base adds no class name.
  UI_CONTROLLER_CLASS(KVWeekShareViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVWeekShareViewController";
  static constexpr int64_t kTypeActivity = 0;
  static constexpr int64_t kTypeSleep = 1;
  static constexpr double kHistogramHeight = 159;

  KVWeekShareViewController() : ShareCardController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setWeekModel(std::shared_ptr<const KVWeekModel> model) { weekModel = std::move(model); }
  void setType(int64_t value) { type = value; }

  void setupLabelFont();
  void setTitleLabel();
  void setTwoLineConstraint();
  // The largest day of the week (whole numbers); 0 for an empty week.
  int64_t getMaxSteps() const;
  int64_t getMaxSleep() const;
  // Days whose steps reached a goal that is not 0.
  int64_t getTargetDays() const;
  // "hh: mm" of a minute brought into one day (-30 is 23: 30).
  static Text dayTimePointAttributedStringWithMinutesFontNum(int64_t minutes, int64_t fontNum);
  static Text targetDaysAttributedStringWithDaysFontNum(int64_t days, int64_t fontNum);
  // The date in the format of "dayDetail_monthAndDay".
  static std::string dateToDateString(base::Date date);
  // The usage event of the card's kind.
  std::string shareEvent() const;

  bool implements(Optional) const override { return true; }
  std::string kvShareButtonViewContentShareImageWithTitle() override;
  std::optional<base::Bytes> kvShareButtonViewContentImageWithImageData() override;
  std::string kvShareButtonViewContentImageWithDescription() override { return ""; }
  std::string kvShareButtonViewContentImageWithWebpageUrl() override;
  void kvShareButtonViewContentQRRemindTitle(const std::string& title) override;
  void kvShareButtonViewContentSharedStatusWithshareScene(int64_t state, uint64_t scene) override;

  std::shared_ptr<const KVWeekModel> weekModel;
  int64_t type = kTypeActivity;

  // Outlets besides the frame's.
  std::shared_ptr<platform::ui::ImageView> QRImageView;
  std::shared_ptr<platform::ui::Label> titileNumLabel, titleContentLabel, leftTitleLabel, leftContentLabel,
      middelTitleLabel, middleContentLabel, rightTitleLabel, rightContentLabel, QRRemindTitileLabel;
  std::shared_ptr<KVShareButton> shareBottomView;
  std::shared_ptr<platform::ui::LayoutConstraint> headImageBGViewConstraint, titleViewConstraint,
      stepsLabelTopConstraint;

 protected:
  void connectOutlets() override;
  bool outletsConnected() const override;
  void fillCard() override;

 private:
  void fillFigures(base::Date first, base::Date last);
};
