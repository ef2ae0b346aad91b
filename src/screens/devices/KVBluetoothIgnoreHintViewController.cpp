/*
 * Shows a one-page Bluetooth hint: a title, an explanation with an icon in the middle of the text,
 * a picture and a button that closes the page. The type and the completion are stored at creation,
 * and viewDidLoad reads the type once to choose the texts, while understand reads it again to
 * choose how to close. viewDidLayoutSubviews stacks the views from the top and gives the picture
 * the room left above the button.
 */
#include "screens/devices/KVBluetoothIgnoreHintViewController.h"

#include <algorithm>
#include <string>

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
using screens::devices::detail::centredLabel;
using screens::devices::detail::imageNamed;
using screens::devices::detail::placeWrappedLabel;
using screens::devices::detail::scaled;
using screens::devices::detail::tintButton;

namespace {

constexpr double kSideMargin = 30;
constexpr double kTextGap = 16;
constexpr double kImageGap = 24;
constexpr double kButtonHeight = 44;
constexpr double kButtonBottom = 24;
constexpr double kNavigationBarHeight = 64;

// Compares the whole code taken from the localized texts, so a code with another ending, such as
// "zh-Hans-CN", counts as not Chinese and gets the English picture.
bool isChineseInterface() {
  const std::string language = base::localized("app_language");
  return language == "zh-Hans" || language == "zh-Hant" || language == "zh-Hant-HK";
}

}  // namespace

// The block may be empty; understand tests it before the call.
std::shared_ptr<KVBluetoothIgnoreHintViewController> KVBluetoothIgnoreHintViewController::initWithTypeCompleted(
    int32_t type, std::function<void()> block) {
  auto screen = std::make_shared<KVBluetoothIgnoreHintViewController>();
  screen->type_ = type;
  screen->block_ = std::move(block);
  return screen;
}

// Sets the picture for Chinese interfaces as the starting one; viewDidLoad replaces it for other
// languages. The identifiers must match those viewDidLoad looks up.
std::shared_ptr<platform::ui::View> KVBluetoothIgnoreHintViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());
  auto title = centredLabel(kTitleId);
  title->setNumberOfLines(0);
  root->addSubview(title);
  auto explanation = platform::ui::Label::create();
  explanation->setAccessibilityIdentifier(kExplanationId);
  explanation->setNumberOfLines(0);
  root->addSubview(explanation);
  auto image = platform::ui::ImageView::create();
  image->setAccessibilityIdentifier(kImageId);
  image->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  image->setImage(imageNamed(kLayoutImage));
  root->addSubview(image);
  root->addSubview(tintButton(kUnderstandId));
  return root;
}

void KVBluetoothIgnoreHintViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  titleLabel = outlet<platform::ui::Label>(root, kTitleId);
  explanationLabel = outlet<platform::ui::Label>(root, kExplanationId);
  ignoreImage = outlet<platform::ui::ImageView>(root, kImageId);
  understandButton = outlet<platform::ui::Button>(root, kUnderstandId);

  if (titleLabel) titleLabel->setFont(KVAppFonts::systemFontOfSize(18));
  // Replaces the unscaled default of 47. Layout reads this field on each pass, so a later change
  // shows at the next one.
  titleLabelTopConstraint = scaled(kTitleTop);
  if (understandButton) {
    understandButton->setTitle(base::localized("public_Iknow"), platform::ui::ControlState::normal);
    auto weak = weakSelfAs<KVBluetoothIgnoreHintViewController>();
    std::weak_ptr<platform::ui::Button> weakButton = understandButton;
    // Weak pointers avoid a cycle, as the screen owns the button through its outlet.
    understandButton->addAction([weak, weakButton] {
      auto sender = weakButton.lock();
      if (auto self = weak.lock()) self->understand(sender.get());
    });
  }
  if (!isChineseInterface() && ignoreImage) ignoreImage->setImage(imageNamed(kEnglishImage));
  if (titleLabel) titleLabel->setText(base::localized("blueTooth_disConnect"));

  // Both keys are set together or not at all. A type other than 0 or 1 leaves them null, and the
  // label then gets an empty explanation.
  const char* first = nullptr;
  const char* second = nullptr;
  if (type_ == 0) {
    first = "blueTooth_set";
    second = "blueTooth_setGoOn";
  } else if (type_ == 1) {
    first = "blueTooth_set_am";
    second = "blueTooth_ignore";
  }
  platform::graphics::AttributedString explanation;
  if (first) {
    explanation.append(platform::graphics::AttributedString(base::localized(first)));
    explanation.append(platform::graphics::AttributedString::attributedStringWithAttachment(
        {imageNamed(kInlineImage), Rect::make(0, -2.5, 16, 16)}));
    // The style is added after the last part, over {0, length()}, so it covers both texts and the
    // icon between them. Added sooner, it would miss what follows.
    explanation.append(platform::graphics::AttributedString(base::localized(second)));
    (void)explanation.addAttributes(KVMDStyleHelper::multiLineStyleAttributes(), {0, explanation.length()});
  }
  if (explanationLabel) explanationLabel->setAttributedText(explanation);
}

// Runs y down the page: each label moves it to its own bottom edge plus a gap, and a missing label
// leaves it alone. The button is placed from the bottom instead.
void KVBluetoothIgnoreHintViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double textWidth = width - 2 * kSideMargin;
  // Pushed, the page starts below the navigation bar (and the status bar).
  auto navigation = navigationController();
  double y = titleLabelTopConstraint + (navigation && !navigation->isNavigationBarHidden() ? kNavigationBarHeight : 0);
  if (titleLabel) y = placeWrappedLabel(titleLabel.get(), kSideMargin, y, textWidth) + kTextGap;
  if (explanationLabel) y = placeWrappedLabel(explanationLabel.get(), kSideMargin, y, textWidth) + kImageGap;
  const double buttonTop = bounds.size.height - kButtonBottom - kButtonHeight;
  if (understandButton) understandButton->setFrame(Rect::make(kSideMargin, buttonTop, textWidth, kButtonHeight));
  if (ignoreImage) {
    // The picture takes the room above the button, at most scaled(300) and never below 0. With a
    // height of 667 the button starts at 599; texts that bring y to 400 leave 599 - 24 - 400 =
    // 175, and y at 600 gives 0.
    const double h = std::max(0.0, std::min(scaled(300), buttonTop - kImageGap - y));
    ignoreImage->setFrame(Rect::make(kSideMargin, y, textWidth, h));
  }
}

// A type other than 0 or 1 closes nothing here, but the completion still runs.
void KVBluetoothIgnoreHintViewController::understand(platform::ui::Button* /*sender*/) {
  if (type_ == 1) {
    dismissViewControllerAnimated(true);
  } else if (type_ == 0) {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  }
  // The button's action holds a strong pointer during this call, so block_ can still be read after
  // closing has released the screen. A direct caller must hold one too.
  if (block_) block_();
}
