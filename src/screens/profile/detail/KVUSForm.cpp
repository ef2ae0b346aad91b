/*
 * Helpers shared by the bar forms and the input panels: text lookup and styling, the inline tip,
 * the action button's look, panel placement and the privacy line. They keep no state of their own;
 * a tip's state is the alpha of its two views, and a button's is its enabled flag and border.
 * setActionEnabled and the touch handlers of wireActionBorders write the same border colour, so
 * the latest call decides what shows.
 */
#include "screens/profile/detail/KVUSForm.h"

#include <algorithm>
#include <cctype>

#include "base/Localization.h"
#include "cloud/email/KVUSLoginTool.h"
#include "cloud/network/KVNetworkCommon.h"
#include "platform/Reachability.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "screens/profile/KVUSAttributedLabel.h"
#include "screens/profile/detail/SplashLayout.h"
#include "ui/dialogs/KVAlertView.h"

namespace screens::profile::detail {

namespace {

using platform::graphics::AttributedString;
using platform::graphics::TextAttributes;
using platform::ui::Color;

constexpr double kEnabledBorder = 0.72;
constexpr double kDisabledBorder = 0.16;
constexpr double kPressedBorder = 0.36;

void setBorderAlpha(platform::ui::Button& button, double alpha) {
  button.layer()->setBorderColor(Color::white().withAlpha(alpha));
}

}  // namespace

std::string usText(const char* key) { return base::localized(key, kKVUSTable); }

// Runs are appended in order, each with its own font and colour, while the line spacing is shared
// by the whole text. No runs give an empty string.
AttributedString attributed(const cloud::StyledText& styled) {
  AttributedString made;
  for (const auto& run : styled.runs) {
    TextAttributes attributes;
    attributes.font = run.bold ? platform::ui::Font::boldSystemFontOfSize(run.fontSize)
                               : platform::ui::Font::systemFontOfSize(run.fontSize);
    attributes.foregroundColor = Color{run.color.red, run.color.green, run.color.blue, run.color.alpha};
    attributes.paragraphStyle = platform::graphics::ParagraphStyle{.lineSpacing = styled.lineSpacing};
    made.append(AttributedString(run.text, attributes));
  }
  return made;
}

bool networkReachable() { return platform::Reachability::sharedManager().isReachable(); }

bool allFilled(const std::vector<std::shared_ptr<platform::ui::TextField>>& fields) {
  // A null field counts as not filled, and an empty list counts as filled.
  return std::all_of(fields.begin(), fields.end(), [](const auto& field) { return field && !field->text().empty(); });
}

void showAlert(const std::string& title, const std::string& message, const std::string& button) {
  KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(title, message, {}, button)->show();
}

ErrorTip ErrorTip::addTo(platform::ui::View& parent, const platform::ui::Rect& iconFrame,
                         const platform::ui::Rect& labelFrame) {
  ErrorTip tip;
  tip.icon = platform::ui::ImageView::create(iconFrame);
  tip.icon->setImage(
      platform::graphics::ImageCatalog::shared().named("us_login_tip_icon", platform::ui::Screen::main().scale()));
  tip.icon->setAlpha(0);
  tip.label = platform::ui::Label::create(labelFrame);
  tip.label->setNumberOfLines(2);
  tip.label->setAlpha(0);
  parent.addSubview(tip.icon);
  parent.addSubview(tip.label);
  return tip;
}

// Needs a tip made by addTo, since a default-constructed one holds null views. dismiss tolerates
// that case, because isShown checks the label first.
void ErrorTip::show(const std::string& message) const {
  label->setAttributedText(attributed(KVUSLoginTool::errorTipAttributeStringWithString(message)));
  label->setAlpha(1);
  icon->setAlpha(1);
}

void ErrorTip::dismiss() const {
  if (!isShown()) return;
  // The lambdas capture the view pointers and not `this`, so the fade can finish after the
  // ErrorTip is gone. The text is cleared in the completion, which keeps it readable while it
  // fades.
  auto shownLabel = label;
  auto shownIcon = icon;
  platform::ui::View::animate(
      kKVUSFadeSeconds,
      [shownLabel, shownIcon] {
        shownLabel->setAlpha(0);
        shownIcon->setAlpha(0);
      },
      [shownLabel](bool) { shownLabel->setText(""); });
}

bool ErrorTip::isShown() const { return label && label->alpha() > 0; }

void styleActionButton(platform::ui::Button& button) {
  button.layer()->setCornerRadius(2);
  button.layer()->setBorderWidth(1);
  button.setClipsToBounds(true);
  // Applies the state the button already has, so that the border matches it; a caller wanting a
  // disabled button disables it before styling.
  setActionEnabled(button, button.isEnabled());
}

void setActionEnabled(platform::ui::Button& button, bool enabled) {
  button.setEnabled(enabled);
  setBorderAlpha(button, enabled ? kEnabledBorder : kDisabledBorder);
}

void wireActionBorders(const std::shared_ptr<platform::ui::Button>& button) {
  // The button stores these handlers itself, so a strong pointer inside them would keep it alive
  // for good.
  std::weak_ptr<platform::ui::Button> weak = button;
  auto border = [weak](double alpha) {
    return [weak, alpha](platform::ui::Control&) {
      if (auto shown = weak.lock()) setBorderAlpha(*shown, alpha);
    };
  };
  button->addAction(border(kPressedBorder), platform::ui::kTouchDown | platform::ui::kTouchDragInside);
  button->addAction(border(1), platform::ui::kTouchDragOutside | platform::ui::kTouchUpOutside);
}

double panelTopForKeyboard(double keyboardTop, double viewHeight, double screenHeight, double restingDistance,
                           double panelHeight) {
  // The comparison is exact, so both values must be in the same coordinates. With view and screen
  // 667 high, a resting distance of 40 and a panel of 220, a leaving keyboard gives 667 - 40 - 220
  // = 407, and one whose top is 409 gives 409 - 220 - 16 = 173.
  if (keyboardTop == viewHeight) return screenHeight - restingDistance - panelHeight;
  return keyboardTop - panelHeight - kKVUSKeyboardGap;
}

void loadSplash(platform::ui::ImageView& background) {
  const std::string path = SplashLayout::splashImagePath();
  if (path.empty()) return;
  // A file that does not load leaves the background as it was, just like an empty path.
  if (auto image = platform::graphics::ImageCatalog::contentsOfFile(path)) background.setImage(image);
}

// No slash is added between the parts, so the host has to end in one.
std::string agreementAddress() { return KVNetworkCommon::appServerHost() + "v1/agreement.json"; }

std::optional<platform::graphics::TextRange> findIgnoringCase(const std::string& text, const std::string& part) {
  if (part.empty() || part.size() > text.size()) return std::nullopt;
  auto lower = [](std::string value) {
    // Lowering byte by byte keeps the length, so an offset found in the lowered copy is valid in
    // the original. The unsigned char parameter keeps bytes above 127 within the range tolower
    // accepts.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
  };
  const size_t at = lower(text).find(lower(part));
  if (at == std::string::npos) return std::nullopt;
  // find counts bytes, but the range counts UTF-16 units, so both parts are measured again as
  // attributed strings. For "é <<A>>" and "<<a>>" the byte offset is 3, as é takes two bytes, and
  // the range starts at 2 with length 5.
  return platform::graphics::TextRange{AttributedString(text.substr(0, at)).length(), AttributedString(part).length()};
}

// The label's font and text colour are read here, so they must be set before the call.
void fillPrivacyLine(::KVUSAttributedLabel& label) {
  const std::string linked = "<<" + usText("Privacy & Agreenment") + ">>";
  const std::string line = usText("By logging in,you agree to our ") + linked;
  const platform::graphics::ParagraphStyle centred{.alignment = platform::graphics::TextAlignment::center};
  AttributedString text(line, {.font = label.font(), .foregroundColor = label.textColor(), .paragraphStyle = centred});
  // Set once before the search, so the line shows even when no range is found. The second call
  // below is needed because the attributes are changed on the local text.
  label.setAttributedText(text);
  const auto range = findIgnoringCase(line, linked);
  if (!range) return;
  (void)text.setAttributes({.font = label.font(),
                            .foregroundColor = Color::white().withAlpha(0.54),
                            .underlineStyle = platform::graphics::UnderlineStyle::none,
                            .paragraphStyle = centred},
                           *range);
  label.setAttributedText(text);
  label.addLinkToURLWithRange(agreementAddress(), *range);
}

}  // namespace screens::profile::detail
