#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Animation;
class BasicAnimation;
class Button;
class ImageView;
class Label;
class ShapeLayer;
}  // namespace platform::ui

// Where the newly bound band is worn: the wrist ("HAND") or a necklace
// ("NECKLACE"). The two choices sit side by side; the chosen one moves up and
// grows into the result pictures, back returns to the choices, and save hands
// the way to the opener's save block and pops the screen (the only way out).
// Stores and writes nothing itself. Views from the interface file
// "KVBandPairingModeViewController"; every step is a view or layer
// animation on the clock. Main thread only.
class KVBandPairingModeViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVBandPairingModeViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVBandPairingModeViewController";
  static constexpr const char* kHand = "HAND";
  static constexpr const char* kNecklace = "NECKLACE";
  static constexpr double kCircleSide = 102;
  static constexpr double kChosenScale = 1.28;
  static constexpr double kWristMaskScale = 1.5625;
  static constexpr double kNeckMaskScale = 1.45625;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kOuterId = "pairing.outer";
  static constexpr const char* kChoiceId = "pairing.choice";
  static constexpr const char* kTitleId = "pairing.title";
  static constexpr const char* kSubtitleId = "pairing.subtitle";
  static constexpr const char* kWristViewId = "pairing.wrist";
  static constexpr const char* kWristLineId = "pairing.wristLine";
  static constexpr const char* kHandImageId = "pairing.hand";
  static constexpr const char* kHandBandImageId = "pairing.handBand";
  static constexpr const char* kWristLabelId = "pairing.wristLabel";
  static constexpr const char* kWristButtonId = "pairing.wristButton";
  static constexpr const char* kNeckViewId = "pairing.neck";
  static constexpr const char* kNeckLineId = "pairing.neckLine";
  static constexpr const char* kNeckImageId = "pairing.neckImage";
  static constexpr const char* kNeckLabelId = "pairing.neckLabel";
  static constexpr const char* kNeckButtonId = "pairing.neckButton";
  static constexpr const char* kResultViewId = "pairing.result";
  static constexpr const char* kResultImageId = "pairing.resultImage";
  static constexpr const char* kResultNeckImageId = "pairing.resultNeckImage";
  static constexpr const char* kBottomViewId = "pairing.bottom";
  static constexpr const char* kSaveId = "pairing.save";
  static constexpr const char* kBackId = "pairing.back";
  static constexpr const char* kTipsId = "pairing.tips";

  // The five adjustable lengths of the title and subtitle, and whether the
  // title's text sits at the bottom of its box.
  struct TitleLayout {
    double titleTop = 50;
    double titleBottom = 20;
    double titleHeight = 44;
    double subtitleLeft = 30;
    double subtitleRight = 30;
    bool titleAtBottom = false;
  };

  KVBandPairingModeViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setSaveBlock(std::function<void(const std::string&)> block) { saveBlock_ = std::move(block); }
  const std::optional<std::string>& pairWay() const { return pairWay_; }
  bool isClickWrist() const { return isClickWrist_; }
  double distance() const { return distance_; }
  const TitleLayout& titleLayout() const { return titleLayout_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void wristClick();
  void neckClick();
  void returnClick();
  void saveClick();
  void resetHiddenViews();
  static std::shared_ptr<platform::ui::BasicAnimation> basicScaleAnimationFromValueToValueDuration(float from, float to,
                                                                                                   double duration);

  // Outlets.
  std::shared_ptr<platform::ui::View> outerContainer, choiceContainer, wristView, wristLineView, neckView, neckLineView,
      resultView, bottomView;
  std::shared_ptr<platform::ui::Label> titleLabel, resultSubtitleLabel, wristLabel, neckLabel, tipsLabel;
  std::shared_ptr<platform::ui::ImageView> handImageView, handBandImageView, neckImageView, resultImageView,
      resultNeckImageView;
  std::shared_ptr<platform::ui::Button> wristButton, neckButton, saveButton, backButton;
  std::shared_ptr<platform::ui::ShapeLayer> wristRoundLineLayer, neckRoundLineLayer, wristMaskLayer, neckMaskLayer;

 private:
  void connectOutlets();
  void choose(bool wrist);
  void drawCircles();
  void setChoiceButtonsEnabled(bool enabled);

  std::optional<std::string> pairWay_;
  bool isClickWrist_ = false;
  double distance_ = 0;
  std::function<void(const std::string&)> saveBlock_;
  TitleLayout titleLayout_;
  bool circlesDrawn_ = false;
};
