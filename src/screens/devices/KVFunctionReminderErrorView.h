#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui
class KVRotationHUDRing;

// Why the band cannot take settings now (KVFunctionReminderErrorType).
enum KVFunctionReminderErrorType : int64_t {
  KVFunctionReminderErrorTypeNoBind = 1000,
  KVFunctionReminderErrorTypeConnecting = 1001,
  KVFunctionReminderErrorTypeNearby = 1002,
  KVFunctionReminderErrorTypeBluetoothRestart = 1003,
  KVFunctionReminderErrorTypeBluetoothOff = 1004,
  KVFunctionReminderErrorTypeBandConnected = 1005,
  KVFunctionReminderErrorTypeScaleConnected = 1006,
  KVFunctionReminderErrorTypeBandAndScaleConnected = 1007,
};

// Told when the user taps the banner's retry button.
class KVFunctionReminderErrorDelegate {
 public:
  virtual ~KVFunctionReminderErrorDelegate() = default;
  virtual void reconnect() = 0;
};

// The connection banner: an icon, a text (or the connected line), a spinner
// and a retry button, chosen by the error type. The spinner is the kit's
// rotation ring (the home screen's ring once registered); the banner only
// shows or hides it. Load it with loadFromNib() (interface file
// "KVFunctionReminderErrorView"). Main thread only.
class KVFunctionReminderErrorView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVFunctionReminderErrorView, View)
  static constexpr const char* kNibName = "KVFunctionReminderErrorView";
  static constexpr const char* kBannerId = "reminderError.banner";
  static constexpr const char* kIconId = "reminderError.icon";
  static constexpr const char* kItemNameId = "reminderError.itemName";
  static constexpr const char* kConnectedItemNameId = "reminderError.connectedItemName";
  static constexpr const char* kRetryId = "reminderError.retry";
  static constexpr const char* kRotationId = "reminderError.rotation";
  static constexpr double kHeight = 44;
  static constexpr double kNarrowInset = 14;
  static constexpr double kWideInset = 64;

  using View::View;
  // The banner of the interface file, outlets connected.
  static std::shared_ptr<KVFunctionReminderErrorView> loadFromNib();
  static std::shared_ptr<platform::ui::View> buildLayout();

  int64_t errorType() const { return errorType_; }
  // Applies the type's icon, text, spinner, retry button and text inset;
  // the type it already has changes nothing.
  void setErrorType(int64_t type);
  // Alternates 1002 and 1003 on successive failures, 1002 first.
  void showErrorTip();
  int64_t errorTipShowingTimes() const { return errorTipShowingTimes_; }
  void buttonRetryTapped(platform::ui::Button* sender);
  void setDelegate(std::weak_ptr<KVFunctionReminderErrorDelegate> delegate) { delegate_ = std::move(delegate); }

  void layoutSubviews() override;

  // Outlets.
  std::shared_ptr<KVRotationHUDRing> rotationView;
  std::shared_ptr<platform::ui::ImageView> imageViewIcon;
  std::shared_ptr<platform::ui::Label> labelItemName, labelConnectedItemName;
  std::shared_ptr<platform::ui::Button> buttonRetry;
  double labelItemNameRightConstraint = kNarrowInset;

 private:
  void connectOutlets();

  int64_t errorType_ = 0;
  int64_t errorTipShowingTimes_ = 0;
  std::weak_ptr<KVFunctionReminderErrorDelegate> delegate_;
};
