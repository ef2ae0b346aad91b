#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui
class ZRRVRegisterCodeView;

// The owner of a captcha dialog; every call is optional (the defaults do
// nothing).
class ZRRVRegisterCodeViewDelegate {
 public:
  virtual ~ZRRVRegisterCodeViewDelegate() = default;
  virtual void registerCodeViewDidShow(ZRRVRegisterCodeView& /*view*/) {}
  virtual void registerCodeViewDidDismiss(ZRRVRegisterCodeView& /*view*/) {}
  virtual void registerCodeViewConfirmWithCode(ZRRVRegisterCodeView& /*view*/, const std::string& /*code*/) {}
};

// The full-screen overlay in which the user types an image captcha: a box
// with the title "请输入验证码", the picture (a tap asks the owner for
// another), the field, the error line and "确定". Confirm hands the typed text
// to the delegate, then dismisses; a tap outside the box dismisses. Shown
// over the key window's first view with a 0.25 s fade, after which it
// follows the keyboard (the box rests 20 points above the centre and rises
// until its bottom meets the keyboard's top). displayErrorText and
// updateImage may be called from any thread; they do their work on the main
// queue. Made from the interface file "ZRRVRegisterCodeView". Main thread.
class ZRRVRegisterCodeView : public platform::ui::View, public platform::ui::TextFieldDelegate {
 public:
  UI_VIEW_CLASS(ZRRVRegisterCodeView, platform::ui::View)
  static constexpr const char* kNibName = "ZRRVRegisterCodeView";
  static constexpr const char* kContentViewId = "zrrv.code.content";
  static constexpr const char* kCodeViewId = "zrrv.code.box";
  static constexpr const char* kTitleLabelId = "zrrv.code.title";
  static constexpr const char* kFieldBackId = "zrrv.code.fieldBack";
  static constexpr const char* kCodeFieldId = "zrrv.code.field";
  static constexpr const char* kCodeImageId = "zrrv.code.image";
  static constexpr const char* kErrorLabelId = "zrrv.code.error";
  static constexpr const char* kConfirmButtonId = "zrrv.code.confirm";
  static constexpr const char* kVerticalConstraintId = "codeViewVerticalConstraint";
  static constexpr double kRestingOffset = -20;
  static constexpr double kFadeSeconds = 0.25;

  explicit ZRRVRegisterCodeView(const platform::ui::Rect& frame) : View(frame) {}
  // A dialog as large as the main screen.
  static std::shared_ptr<ZRRVRegisterCodeView> registerCodeView();
  // The interface file's first view, given `frame` and styled.
  static std::shared_ptr<ZRRVRegisterCodeView> initWithFrame(const platform::ui::Rect& frame);
  // The interface file's builder.
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::weak_ptr<ZRRVRegisterCodeViewDelegate> delegate;
  std::weak_ptr<platform::ui::View> contentView, codeView;
  std::weak_ptr<platform::ui::Label> titleLabel, errorTipLabel;
  std::weak_ptr<platform::ui::ImageView> codeTextFieldBackImageView, codeImageView;
  std::weak_ptr<platform::ui::TextField> codeTextField;
  std::weak_ptr<platform::ui::Button> confirmButton;
  std::weak_ptr<platform::ui::LayoutConstraint> codeViewVerticalConstraint;

  void show();
  void dismiss();
  void displayErrorText(std::string text);
  void updateImage(std::shared_ptr<const platform::graphics::Image> image);
  // A tap on the picture runs `action` (the owner's image loader), held
  // with `target` weakly: it stops when the target is gone.
  void addTargetChangeImageAction(std::weak_ptr<void> target, std::function<void()> action);
  void confirmButtonAction();
  void confirmButtonStateChangedWithTextFieldText(const std::string& text);
  void keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEndFrame);

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(platform::ui::TextField& field,
                                                                              const platform::ui::TextRange& range,
                                                                              const std::string& string) override;
  std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;
  std::optional<bool> textFieldShouldClear(platform::ui::TextField& field) override;

 private:
  void style();
};
