#pragma once

#include <functional>
#include <memory>

#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The full-screen notice that users below 13 may not use the application:
// a single "OK" (from a log-in) or "Ok,I am below 13" and "No,I am beyond 13".
// "OK" and "Ok,I am below 13" tell the handler 1, once; "No,I am beyond 13"
// only closes. Showing switches the status bar to dark content and fades in
// (0.25 s); closing restores the earlier style and fades out before the
// notice leaves its superview. Main thread.
class KVUSProhibitAgeView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVUSProhibitAgeView, platform::ui::View)
  using Handler = std::function<void(long)>;
  static constexpr const char* kOkId = "kvus.prohibit.ok";
  static constexpr const char* kCancelId = "kvus.prohibit.cancel";
  static constexpr const char* kConfirmId = "kvus.prohibit.confirm";

  explicit KVUSProhibitAgeView(const platform::ui::Rect& frame = {}) : View(frame) {}
  // A notice the size of the screen.
  static std::shared_ptr<KVUSProhibitAgeView> prohibitAgeView();

  platform::ui::StatusBarStyle statusBarStyle = platform::ui::StatusBarStyle::darkContent;
  std::shared_ptr<platform::ui::View> box;
  std::weak_ptr<platform::ui::View> okContentView, optionalContentView;
  std::weak_ptr<platform::ui::Label> titleLabel, detailLabel;
  std::weak_ptr<platform::ui::Button> okButton, cancelButton, confirmButton;
  Handler confirmBlock;

  void showInViewIsFromLoginWithHandler(const std::shared_ptr<platform::ui::View>& view, bool isFromLogin,
                                        Handler handler);
  void dismiss();
  void okButtonAction();
  void confirmButtonAction();
  void cancelButtonAction();
};
