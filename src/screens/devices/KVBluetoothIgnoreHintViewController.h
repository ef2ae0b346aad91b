#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// A one-page hint: how to make the phone's Bluetooth settings forget the
// band. Type 0 is pushed (its button pops it), type 1 presented (its button
// dismisses it); the completion runs after the close has started. Its views
// come from the interface file "KVBluetoothIgnoreHintViewController", whose
// picture serves the Chinese interfaces; other languages get
// "bluetooth_hint_ignore_en". Main thread only.
class KVBluetoothIgnoreHintViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVBluetoothIgnoreHintViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVBluetoothIgnoreHintViewController";
  static constexpr const char* kTitleId = "ignoreHint.title";
  static constexpr const char* kExplanationId = "ignoreHint.explanation";
  static constexpr const char* kImageId = "ignoreHint.image";
  static constexpr const char* kUnderstandId = "ignoreHint.understand";
  // The layout's own picture.
  static constexpr const char* kLayoutImage = "bluetooth_hint_ignore";
  static constexpr const char* kEnglishImage = "bluetooth_hint_ignore_en";
  static constexpr const char* kInlineImage = "remind_remove_icon_character";
  static constexpr double kTitleTop = 47;

  KVBluetoothIgnoreHintViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<KVBluetoothIgnoreHintViewController> initWithTypeCompleted(int32_t type,
                                                                                    std::function<void()> block);
  static std::shared_ptr<platform::ui::View> buildLayout();

  int32_t type() const { return type_; }
  void understand(platform::ui::Button* sender);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Outlets.
  std::shared_ptr<platform::ui::Label> titleLabel, explanationLabel;
  std::shared_ptr<platform::ui::ImageView> ignoreImage;
  std::shared_ptr<platform::ui::Button> understandButton;
  // The title's top spacing (the layout's adjustable constraint).
  double titleLabelTopConstraint = kTitleTop;

 private:
  int32_t type_ = 0;
  std::function<void()> block_;
};
