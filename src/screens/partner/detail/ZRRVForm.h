#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class LayoutConstraint;
class Label;
class TextField;
class View;
}  // namespace platform::ui
class ZRRVRegisterCodeView;

// What the module's form screens (login, two-step, registration, SMS) share: the pill buttons,
// the fading error line, the edit rules and the keyboard arithmetic. Main
// thread.
namespace screens::partner::detail {

// Where the content view sits under the navigation bar.
constexpr double kContentTop = 64;
constexpr double kFadeSeconds = 0.25;
// How long a validation text stays between its fades.
constexpr double kErrorShownSeconds = 2;
// Screens this tall or less take the compact numbers.
constexpr double kSmallScreenHeight = 480;
constexpr double kFieldFontSize = 15;
// The forms' side margin and the busy indicator's side.
constexpr double kMargin = 20;
constexpr double kIndicatorSide = 30;
constexpr platform::ui::Color kTextColor{0.2, 0.2, 0.2, 1};
constexpr platform::ui::Color kErrorColor{0.93, 0.29, 0.2, 1};

// Whether the main screen takes the compact numbers.
bool smallScreen();
// The field's text; empty once the field is gone.
std::string textOf(const std::weak_ptr<platform::ui::TextField>& field);

// Border width 1, radius half the height, border RGB 236 and fill RGB 252.
void stylePill(platform::ui::Button& button);
// A plain one-line field of the module.
std::shared_ptr<platform::ui::TextField> makeField(const std::string& identifier, const std::string& placeholder);
// The error line: hidden (opacity 0) until shown.
std::shared_ptr<platform::ui::Label> makeErrorLabel(const std::string& identifier);

// Fades the text in; it stays until hideError.
void showError(platform::ui::Label& label, const std::string& text);
// Fades the text in and, kErrorShownSeconds after, out again.
void showErrorBriefly(const std::shared_ptr<platform::ui::Label>& label, const std::string& text);
void hideError(platform::ui::Label& label);

// A replacement of exactly one space: refused, spaces are not typed alone.
inline bool isSingleSpace(const std::string& replacement) { return replacement == " "; }
// The text after the UTF-16 `range` is replaced; the text itself when the
// range does not fit it.
std::string textAfterEdit(const std::string& text, const platform::ui::TextRange& range,
                          const std::string& replacement);

// The content view's new top for a keyboard whose top is `keyboardTop`: back
// to kContentTop when the keyboard leaves (its top is the view's height),
// else keyboardTop - contentHeight + raise, applied only when above
// kContentTop; none when the content stays where it is.
std::optional<double> contentTopForKeyboard(double keyboardTop, double viewHeight, double contentHeight, double raise);

// Moves the content view's top to `top` (when given) in a kFadeSeconds
// animation; the top constraint then takes the content's top.
void moveContent(const std::shared_ptr<platform::ui::View>& content, std::optional<double> top,
                 const std::shared_ptr<platform::ui::LayoutConstraint>& topConstraint);

// A field whose placeholder would be cut: its font shrinks (to 9 points at
// least) until the placeholder fits its width (the clear button shows only
// over text).
void shrinkPlaceholderToFit(platform::ui::TextField& field);

// Resigns whichever text input has the keyboard.
void hideKeyboard();

// Every field of `required` holds text, `edited` counted with `editedText`
// (what it will hold after the edit under way); a field that is gone counts
// as empty.
bool allFilled(std::initializer_list<std::weak_ptr<platform::ui::TextField>> required,
               const platform::ui::TextField* edited, const std::string& editedText);

// A tap on `view` runs `action` of the screen while it lives; the view takes
// touches from then on.
template <class Screen>
void onTap(platform::ui::View& view, const std::weak_ptr<Screen>& screen, void (Screen::*action)()) {
  view.setUserInteractionEnabled(true);
  auto tap = platform::ui::TapGestureRecognizer::create();
  tap->addAction([screen, action](platform::ui::GestureRecognizer&) {
    if (auto self = screen.lock()) ((*self).*action)();
  });
  view.addGestureRecognizer(tap);
}

// A swipe up or down on the form's root view hides the keyboard through the
// screen's hidenKeyboard while the screen lives.
template <class Screen>
void hideKeyboardOnSwipe(platform::ui::View& root, const std::weak_ptr<Screen>& screen) {
  auto swipe = platform::ui::SwipeGestureRecognizer::create();
  swipe->direction = platform::ui::kSwipeUp | platform::ui::kSwipeDown;
  swipe->addAction([screen](platform::ui::GestureRecognizer&) {
    if (auto self = screen.lock()) self->hidenKeyboard();
  });
  root.addGestureRecognizer(swipe);
}

// Loads the registration captcha of `phone` into the dialog (when it is still
// there): the decoded picture, or the load error's message in its error line.
// Bytes that do not decode leave the picture the dialog shows.
void loadRegisterCaptcha(const std::weak_ptr<ZRRVRegisterCodeView>& dialog, const std::string& phone);

}  // namespace screens::partner::detail
