/*
 * Carries the mechanics that form screens share: the look of buttons, fields and the error line,
 * the text a field will hold after an edit, the content's place above a keyboard, and the loading
 * of a captcha picture. These are free functions working on the views they are given. The state
 * they keep between calls is a counter attached to an error label: showError and hideError raise
 * it, and the delayed fade-out of showErrorBriefly compares it to learn whether its own text is
 * still the current one.
 */
#include "screens/partner/detail/ZRRVForm.h"

#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "screens/partner/ZRRVDownLoader.h"
#include "screens/partner/ZRRVErrorTool.h"
#include "screens/partner/ZRRVRegisterCodeView.h"

namespace screens::partner::detail {

namespace {

constexpr platform::ui::Color kPillBorder{236 / 255.0, 236 / 255.0, 236 / 255.0, 1};
constexpr platform::ui::Color kPillFill{252 / 255.0, 252 / 255.0, 252 / 255.0, 1};

// Counts the fades of a label, so that a late fade-out of an older text
// leaves a newer one alone.
struct ErrorGeneration {
  uint64_t value = 0;
};

}  // namespace

bool smallScreen() { return platform::ui::Screen::main().bounds().size.height <= kSmallScreenHeight; }

std::string textOf(const std::weak_ptr<platform::ui::TextField>& field) {
  auto shown = field.lock();
  return shown ? shown->text() : std::string();
}

void stylePill(platform::ui::Button& button) {
  button.layer()->setBorderWidth(1);
  // The height is read once, at this call, so the button needs its final size beforehand: a height
  // of 40 gives a radius of 20, and a later resize does not update it.
  button.layer()->setCornerRadius(button.bounds().size.height / 2);
  button.layer()->setBorderColor(kPillBorder);
  button.setBackgroundColor(kPillFill);
  // A pill starts disabled and stays so until the form enables it.
  button.setEnabled(false);
}

std::shared_ptr<platform::ui::TextField> makeField(const std::string& identifier, const std::string& placeholder) {
  auto field = platform::ui::TextField::create();
  field->setAccessibilityIdentifier(identifier);
  field->setPlaceholder(placeholder);
  field->setFont(platform::ui::Font::systemFontOfSize(kFieldFontSize));
  field->setTextColor(kTextColor);
  field->setClearButtonMode(platform::ui::TextFieldViewMode::whileEditing);
  return field;
}

std::shared_ptr<platform::ui::Label> makeErrorLabel(const std::string& identifier) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(identifier);
  label->setFont(platform::ui::Font::systemFontOfSize(13));
  label->setTextColor(kErrorColor);
  label->setTextAlignment(platform::ui::TextAlignment::center);
  label->setAlpha(0);
  return label;
}

void showError(platform::ui::Label& label, const std::string& text) {
  // Raised before the new text goes in, so that a fade-out still waiting for an earlier text no
  // longer finds its number.
  ++label.attached<ErrorGeneration>().value;
  label.setText(text);
  platform::ui::View::animate(kFadeSeconds, [&label] { label.setAlpha(1); });
}

void showErrorBriefly(const std::shared_ptr<platform::ui::Label>& label, const std::string& text) {
  showError(*label, text);
  const uint64_t generation = label->attached<ErrorGeneration>().value;
  std::weak_ptr<platform::ui::Label> weak = label;
  // Runs 2.25 seconds after the call. If text A takes number 1 and text B takes number 2 a second
  // later, A's timer finds 2 and does nothing, and B stays for its full time. The weak reference
  // keeps a waiting timer from holding the label of a closed screen.
  platform::mainQueue().after(kFadeSeconds + kErrorShownSeconds, [weak, generation] {
    auto shown = weak.lock();
    if (!shown || shown->attached<ErrorGeneration>().value != generation) return;
    platform::ui::View::animate(kFadeSeconds, [&shown] { shown->setAlpha(0); });
  });
}

void hideError(platform::ui::Label& label) {
  // Raising the number here too cancels a waiting fade-out. The opacity is set without an
  // animation, so the text goes at once.
  ++label.attached<ErrorGeneration>().value;
  label.setAlpha(0);
}

std::string textAfterEdit(const std::string& text, const platform::ui::TextRange& range,
                          const std::string& replacement) {
  // The range counts UTF-16 units while the text is UTF-8, so both ends are converted before
  // cutting. In "é1" the range at 1 of length 1 becomes bytes 2 to 3, and replacing it with "2"
  // gives "é2".
  std::optional<size_t> start = platform::ui::utf8OffsetOfUtf16(text, range.location);
  std::optional<size_t> end = platform::ui::utf8OffsetOfUtf16(text, range.location + range.length);
  if (!start || !end || *end < *start) return text;
  return text.substr(0, *start) + replacement + text.substr(*end);
}

std::optional<double> contentTopForKeyboard(double keyboardTop, double viewHeight, double contentHeight, double raise) {
  if (keyboardTop == viewHeight) return kContentTop;
  // With a content height of 300 and no raise, a keyboard top of 315 gives 15, which is above 64,
  // so the content moves up. A keyboard top of 400 gives 100, which leaves enough room, and the
  // content stays.
  const double top = keyboardTop - contentHeight + raise;
  if (top < kContentTop) return top;
  return std::nullopt;
}

void moveContent(const std::shared_ptr<platform::ui::View>& content, std::optional<double> top,
                 const std::shared_ptr<platform::ui::LayoutConstraint>& topConstraint) {
  platform::ui::View::animate(kFadeSeconds, [&] {
    if (top) {
      platform::ui::Rect frame = content->frame();
      frame.origin.y = *top;
      content->setFrame(frame);
    }
    // Done even without a new top, so the constraint agrees with the frame in either case.
    if (topConstraint) topConstraint->setConstant(content->frame().origin.y);
  });
}

void shrinkPlaceholderToFit(platform::ui::TextField& field) {
  // The width is read now, so the field must already have been laid out.
  const double width = field.bounds().size.width;
  platform::ui::Label measure;
  measure.setText(field.placeholder());
  measure.setFont(field.font());
  double size = field.font().pointSize;
  // Goes down by half a point at a time; from 15 points at most twelve steps lead to 9, where it
  // stops even if the placeholder is still too wide.
  while (size > 9 && measure.sizeThatFits({0, 0}).width > width) {
    size -= 0.5;
    measure.setFont(platform::ui::Font::fontWithNameSize(field.font().name, size));
  }
  field.setFont(measure.font());
}

void hideKeyboard() {
  if (platform::ui::TextInput* input = platform::ui::TextInput::current()) input->resignFirstResponder();
}

void loadRegisterCaptcha(const std::weak_ptr<ZRRVRegisterCodeView>& dialog, const std::string& phone) {
  ZRRVDownLoader::loadRegisterCodeImageWithAccountCompleteHandle(
      phone, [dialog](const std::optional<base::Bytes>& data, const std::optional<social::PartnerError>& error) {
        // Decoded on the loader's queue; the dialog is touched (and let go)
        // on the main one only.
        std::shared_ptr<const platform::graphics::Image> picture;
        // On an error or empty data the picture stays null, and the block on the main queue then
        // leaves the dialog's picture alone.
        if (!error && data && !data->empty()) {
          auto decoded = platform::graphics::Image::fromData(
              std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
          if (decoded.ok()) picture = std::make_shared<const platform::graphics::Image>(std::move(decoded.value()));
        }
        std::optional<std::string> message;
        if (error) message = ZRRVErrorTool::errorMessageWithError(*error);
        platform::mainQueue().async([dialog, picture, message] {
          auto shown = dialog.lock();
          if (!shown) return;
          if (message) return shown->displayErrorText(*message);
          if (picture) shown->updateImage(picture);
        });
      });
}

bool allFilled(std::initializer_list<std::weak_ptr<platform::ui::TextField>> required,
               const platform::ui::TextField* edited, const std::string& editedText) {
  for (const auto& candidate : required) {
    auto field = candidate.lock();
    if (!field) return false;
    // The edited field still holds its old text while the edit is being decided, so its coming
    // text is used instead: deleting the last character passes "" and the answer is false. A null
    // `edited` matches no field, and each one is judged by what it holds.
    if ((field.get() == edited ? editedText : field->text()).empty()) return false;
  }
  return true;
}

}  // namespace screens::partner::detail
