#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextInput.h"

namespace platform::ui {

class Window;

// The on-screen keyboard: it rises when a text input becomes the first
// responder and falls when the last one resigns, in its own window above the
// application's (level kLevel), over kAnimationDuration on the clock.
//
// Notices on the default notification centre, in this order:
//   showing: kWillChangeFrame, kWillShow; after the animation kDidChangeFrame, kDidShow
//   hiding:  kWillChangeFrame, kWillHide; after the animation kDidChangeFrame, kDidHide
// Each carries the begin and end frames (screen coordinates, as
// [x, y, width, height]), the duration and the curve under the keys below.
// The frame comes from the installed device profile when it shows. Main
// thread only.
class Keyboard : public std::enable_shared_from_this<Keyboard> {
 public:
  static constexpr double kAnimationDuration = 0.25;
  static constexpr int kAnimationCurve = 7;
  static constexpr double kLevel = 1500;
  static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
  static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
  static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
  static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
  static constexpr const char* kWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
  static constexpr const char* kDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
  static constexpr const char* kFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
  static constexpr const char* kFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
  static constexpr const char* kAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
  static constexpr const char* kAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

  // The process's keyboard (forgotten between tests).
  static Keyboard& shared();
  Keyboard();
  ~Keyboard();

  // The keyboard's frame on the screen of `profile`: at the bottom when
  // shown, just below the screen when not. Height: 216 points on phones up
  // to 4.7 inches, 226 on larger phones, 162 on a phone in landscape, 264
  // (352 in landscape) on a tablet.
  static Rect frameForProfile(const DeviceProfile& profile, bool shown);
  // What the return key reads for the input that has the keyboard: "return",
  // "Go", "Next", "Search", "Send" or "Done".
  // In the interface's language: "换行", "前往", "下一项", "搜索", "发送" or
  // "完成" in Chinese.
  static std::string returnKeyTitle(ReturnKeyType type);
  // The keys the keyboard shows for the input (none: the letters), by its
  // keyboard type and return key, left to right and top to bottom: the
  // letters with "123", the space bar and the return key; the e-mail
  // keyboard adds "@" and "."; the number, phone and decimal pads show
  // digits and no return key.
  static std::vector<std::string> keyLabels(const TextInput* input);
  // A frame from a notice's user info; none when the key is missing.
  static std::optional<Rect> frameInUserInfo(const nlohmann::json& userInfo, const char* key);

  bool isVisible() const { return visible_; }
  // Where it is, or goes to, now.
  Rect frame() const;
  void show();
  void hide();
  // The window it is drawn in while shown or moving (null otherwise).
  std::shared_ptr<Window> window() const { return window_; }

 private:
  void move(bool shown);

  bool visible_ = false;
  uint64_t moves_ = 0;
  std::shared_ptr<Window> window_;
};

}  // namespace platform::ui
