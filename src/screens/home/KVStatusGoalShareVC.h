#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"
#include "social/KVShareButton.h"

namespace platform::ui {
class Button;
class GradientLayer;
class ImageView;
class Label;
}  // namespace platform::ui

// The goal-reached card (step card with isStep, else calorie card): avatar
// and nickname, today's value, the share of users beaten, the comparison
// sentence with its illustration on a two-colour gradient, and the share bar.
// A row of the comparison tables replaces the built-in sentence, and its
// picture (http(s) only) and hex colours replace the card's own. The shared
// picture carries the QR code of the application's page and no buttons;
// energy event "1000005" is recorded when a share succeeds (state 1).
// Layout from the interface file "KVStatusGoalShareVC". Main thread.
class KVStatusGoalShareVC : public platform::ui::ViewController, public KVShareButtonViewContentProtocol {
 public:
  static constexpr const char* kNibName = "KVStatusGoalShareVC";
  static constexpr const char* kShareMission = "1000005";

  static std::shared_ptr<platform::ui::View> buildLayout();

  void setIsStep(bool step) { isStep = step; }
  void closeAction();
  static void creatShadowToViewShadowOpacityOffsetRadius(platform::ui::View& view, double opacity,
                                                         const platform::ui::Size& offset, double radius);
  void addGradientLayer();

  bool implements(Optional operation) const override { return operation == Optional::sharedStatus; }
  std::string kvShareButtonViewContentShareImageWithTitle() override;
  std::optional<base::Bytes> kvShareButtonViewContentImageWithImageData() override;
  std::string kvShareButtonViewContentImageWithDescription() override { return ""; }
  std::string kvShareButtonViewContentImageWithWebpageUrl() override;
  void kvShareButtonViewContentSharedStatusWithshareScene(int64_t state, uint64_t scene) override;

  bool isStep = true;
  std::string startColor;
  std::string endColor;
  std::shared_ptr<platform::ui::ImageView> imageBG, imageAvatar, qrCode, logoImage;
  std::shared_ptr<platform::ui::Label> labelUsername, labelCurrentNum, labelGoalType, labelUnit, labelMoreThan,
      qrCodeLabel, labelGoalEncorage;
  double goalEncourageBottom = 24;
  std::shared_ptr<KVShareButton> shareBotton;
  std::shared_ptr<platform::ui::Button> closeBtn;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void fillCard();
  std::shared_ptr<platform::ui::GradientLayer> gradient_;
  std::shared_ptr<platform::ui::View> avatarShadow_;
};
