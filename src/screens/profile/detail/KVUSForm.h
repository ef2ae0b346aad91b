#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

class KVUSAttributedLabel;
namespace cloud {
struct StyledText;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class TextField;
class View;
}  // namespace platform::ui

// What the e-mail account forms share: texts of their table, the inline
// error tip, action enabling, the panel buttons' borders, the keyboard
// placement and the network check. Main thread.
namespace screens::profile::detail {

inline constexpr const char* kKVUSTable = "KVUSLoginStrings";
inline constexpr double kKVUSFadeSeconds = 0.25;
// The service's orange (#FA5D25).
inline constexpr platform::ui::Color kKVUSOrange{250 / 255.0, 93 / 255.0, 37 / 255.0, 1};
// The panel sits this far above a shown keyboard.
inline constexpr double kKVUSKeyboardGap = 16;
inline constexpr const char* kNoNetworkMessage = "Please check your network and try again";

// The text of `key` in "KVUSLoginStrings", the key itself when missing.
std::string usText(const char* key);
// A styled text of the account layer as an attributed string.
platform::graphics::AttributedString attributed(const cloud::StyledText& styled);
// An edit that replaces with exactly one blank is refused.
inline bool isLoneBlank(const std::string& replacement) { return replacement == " "; }
// Reachability says mobile data or Wi-Fi.
bool networkReachable();
// Every field holds at least one character.
bool allFilled(const std::vector<std::shared_ptr<platform::ui::TextField>>& fields);
// An alert with `title`, `message` and one button.
void showAlert(const std::string& title, const std::string& message, const std::string& button);

// The inline tip: icon and label at alpha 0 while none shows.
struct ErrorTip {
  std::shared_ptr<platform::ui::ImageView> icon;
  std::shared_ptr<platform::ui::Label> label;
  // A hidden tip added to `parent` at these frames (a panel that lays itself
  // out later gives none): the tip icon, a label of two lines.
  static ErrorTip addTo(platform::ui::View& parent, const platform::ui::Rect& iconFrame = {},
                        const platform::ui::Rect& labelFrame = {});
  // The text styled as an error tip; icon and label opaque at once.
  void show(const std::string& message) const;
  // Nothing while hidden; else both fade out in 0.25 s and the label empties.
  void dismiss() const;
  bool isShown() const;
};

// The panels' action button: radius 2, border 1, clipped; the border white at
// 72% when enabled, 16% when not.
void styleActionButton(platform::ui::Button& button);
void setActionEnabled(platform::ui::Button& button, bool enabled);
// Touch-down and dragging back inside: white at 36%; dragging outside and
// touch-up outside: opaque white.
void wireActionBorders(const std::shared_ptr<platform::ui::Button>& button);

// The top a panel of `panelHeight` takes for a keyboard whose final top is
// `keyboardTop`: the resting top (screen height less the resting distance
// and the panel) when the keyboard leaves (its top is `viewHeight`), else
// 16 points above the keyboard.
double panelTopForKeyboard(double keyboardTop, double viewHeight, double screenHeight, double restingDistance,
                           double panelHeight);

// The splash picture of the phone's screen class into `background`; other
// screens keep what it shows.
void loadSplash(platform::ui::ImageView& background);
// The agreement page's address.
std::string agreementAddress();
// The privacy line "By logging in,you agree to our <<Privacy & Agreenment>>"
// with the part in angle marks white at 54% and linked to the agreement page.
void fillPrivacyLine(::KVUSAttributedLabel& label);
// The UTF-16 range of the first case-insensitive (ASCII) match of `part` in
// `text`; none when absent.
std::optional<platform::graphics::TextRange> findIgnoringCase(const std::string& text, const std::string& part);

}  // namespace screens::profile::detail
