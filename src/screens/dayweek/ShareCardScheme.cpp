/*
 * Holds what share cards have in common: the frame of the card, the pieces put into it, the
 * picture that is shared, and helpers for its texts and numbers. buildCardLayout comes first and
 * returns the frame; the caller hangs its own labels, columns and histogram below the separator,
 * and finishCard then lays the bar and close button on top. Later cardPicture stretches the card
 * for a moment to take in the QR strip, draws it and puts it back. Failures of loading, drawing or
 * encoding are logged and come back as null or an empty optional, which callers have to test for.
 */
#include "screens/dayweek/ShareCardScheme.h"

#include <algorithm>
#include <cmath>

#include "cloud/network/KVNetworkCommon.h"
#include "foundation/KVLogger.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/QRCode.h"
#include "base/Localization.h"
#include "platform/BundleInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "ui/navigation/KVAppStatusbar.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"
#include "ui/style/UIColorExtension.h"
#include "ui/views/KVAppAvatar.h"
#include "social/KVShareButton.h"
#include "ui/views/UIViewSnapshots.h"

namespace screens::dayweek {

using platform::graphics::AttributedString;
using platform::graphics::TextAttributes;

// The path is joined without a separator, so the host has to end in a slash.
std::string shareQRText() { return KVNetworkCommon::appServerHost() + "v1/app.json"; }

// Returns null after logging when the text cannot be turned into a code, so the result must be
// tested before use.
std::shared_ptr<const platform::graphics::Image> shareQRImage(const std::string& text) {
  // 53 by 53 at scale 1: the image view shows each module enlarged, without smoothing.
  auto image = platform::graphics::QRCode::image(text, platform::graphics::QRErrorCorrectionLevel::M, kQRSide, 1);
  if (!image.ok()) {
    KVERR(image.error().message);
    return nullptr;
  }
  return std::make_shared<const platform::graphics::Image>(std::move(image.value()));
}

// A 4.7 inch screen is 667 points high, just the card's 567 plus a bar of 100, and a 5.5 inch one
// is higher still, so neither needs to scroll. Every other screen scrolls, larger ones included.
bool scrollEnable() {
  return !KVDeviceHelper::deviceHas4Point7InchScreen() && !KVDeviceHelper::deviceHas5Point5InchScreen();
}

void prepareCard(platform::ui::ScrollView& scrollView, const std::shared_ptr<platform::ui::ImageView>& avatar) {
  KVAppStatusbar::setBarHiddenWithAnimation(platform::ui::StatusBarAnimation::slide);
  scrollView.setScrollEnabled(scrollEnable());
  // A missing avatar view skips only the avatar; the status bar and scrolling are already set by
  // then.
  if (!avatar) return;
  KVAppAvatar::setImageViewAvatar(avatar);
  // The layout gives the avatar's layer a corner radius; without clipping, the square picture
  // would stick out past the round corners.
  avatar->setClipsToBounds(true);
}

// The content view clips and the QR strip starts at kCardHeight, so the strip can be drawn only
// while the height is raised to kPictureHeight. The card is back in its normal state on every
// return.
std::optional<base::Bytes> cardPicture(platform::ui::View& root, platform::ui::View& contentView,
                                       platform::ui::LayoutConstraint& heightConstraint, platform::ui::View& qrView) {
  heightConstraint.setConstant(kPictureHeight);
  qrView.setHidden(false);
  // Applies the new height before the drawing; without it the picture would be taken with the old
  // frames.
  root.layoutIfNeeded();
  auto picture = UIViewSBExtras::imageForSelf(contentView);
  // Restored before the result is looked at, so that a failed drawing does not leave the card
  // stretched with its QR strip showing.
  heightConstraint.setConstant(kCardHeight);
  qrView.setHidden(true);
  root.layoutIfNeeded();
  if (!picture.ok()) {
    KVERR(picture.error().message);
    return std::nullopt;
  }
  auto png = picture.value().pngData(platform::graphics::Image::PngEncoding::fast);
  if (!png.ok()) {
    KVERR(png.error().message);
    return std::nullopt;
  }
  return base::Bytes(png.value().begin(), png.value().end());
}

std::optional<base::Bytes> cardPicture(platform::ui::View& root, const std::shared_ptr<platform::ui::View>& contentView,
                                       const std::shared_ptr<platform::ui::LayoutConstraint>& heightConstraint,
                                       const std::shared_ptr<platform::ui::View>& qrView) {
  // Tested before anything is changed, so a missing outlet gives no picture and leaves the card as
  // it was.
  if (!contentView || !heightConstraint || !qrView) return std::nullopt;
  return cardPicture(root, *contentView, *heightConstraint, *qrView);
}

// The name comes from the localized InfoPlist table, so the shared title follows the language of
// the app.
std::string shareTitle() { return base::localized("CFBundleDisplayName", "InfoPlist"); }

// The built-in default is used only when the bundle setting has no value.
std::string shareWebAddress() {
  return platform::BundleInfo::stringForKey(KVShareButton::kWebAddressSetting)
      .value_or(KVShareButton::kDefaultWebAddress);
}

// Logs the reason and returns null when the layout cannot be loaded.
std::shared_ptr<platform::ui::View> loadCardView(const char* nibName) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  return loaded.value();
}

namespace {

using platform::ui::View;
using platform::ui::constraints::Attribute;
namespace constraints = platform::ui::constraints;

// The identifier is what a controller later finds the label by. Text is centred unless the caller
// changes it, as the QR hint does.
std::shared_ptr<platform::ui::Label> label(const char* identifier, double size, platform::ui::Color color) {
  auto made = platform::ui::Label::create();
  made->setAccessibilityIdentifier(identifier);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(color);
  made->setTextAlignment(platform::ui::TextAlignment::center);
  return made;
}

// `view` in `parent` at `top` below `above`'s bottom (or the parent's top),
// `inset` from both sides and `height` high.
std::shared_ptr<platform::ui::LayoutConstraint> stack(const std::shared_ptr<View>& parent,
                                                      const std::shared_ptr<View>& view,
                                                      const std::shared_ptr<View>& above, double top, double inset,
                                                      double height, std::string identifier = {}) {
  parent->addSubview(view);
  constraints::pinSides(parent, view, inset);
  constraints::fix(*parent, view, Attribute::height, height);
  // Without a view above, the offset counts from the parent's top: the QR strip passes null and
  // kCardHeight and so begins just where the visible card ends. The returned constraint is the one
  // that carries the identifier.
  return constraints::relate(*parent, view, Attribute::top, above ? above : parent,
                             above ? Attribute::bottom : Attribute::top, top, 1, std::move(identifier));
}

// Makes a square of the given side. With a corner radius of half the side it becomes a circle, as
// with 60 and 30 for the ring and 56 and 28 for the avatar.
void centred(const std::shared_ptr<View>& parent, const std::shared_ptr<View>& view, double side, double top,
             std::string identifier) {
  parent->addSubview(view);
  constraints::fix(*parent, view, Attribute::width, side);
  constraints::fix(*parent, view, Attribute::height, side);
  constraints::pin(parent, view, Attribute::centerX);
  constraints::relate(*parent, view, Attribute::top, parent, Attribute::top, top, 1, std::move(identifier));
}

// The end of the conversion starting at `at` (a '%'), and whether it takes an
// argument ("%%" takes none).
size_t conversionEnd(std::string_view format, size_t at, bool& takesArgument) {
  // Skips flags, digits and length letters up to the conversion letter and returns the position
  // after it. For "%02ld:" at 0 it passes 0, 2 and l, stops at d and returns 4. "%%" returns 2 and
  // takes nothing. If the text ends before a conversion letter, as in "100%", the result is npos.
  size_t i = at + 1;
  while (i < format.size() && std::string_view("-+ #0123456789.*hlqztjL").find(format[i]) != std::string_view::npos) {
    ++i;
  }
  takesArgument = i < format.size() && format[i] != '%';
  return i < format.size() ? i + 1 : std::string_view::npos;
}

}  // namespace

// Fits a table string to the arguments at hand, as the number of conversions in it can differ from
// what the code passes. At the last return both counts agree. "%@ %ld/%ld" with two arguments
// becomes "%@ %ld/", the third conversion dropped and the text around it kept; "%@" with three
// arguments uses only the first.
std::string formatWithTableArgs(std::string_view format, std::vector<base::FormatArg> args) {
  std::string kept;
  size_t used = 0;
  size_t from = 0;
  for (size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', from)) {
    bool takesArgument = false;
    const size_t end = conversionEnd(format, at, takesArgument);
    kept.append(format.substr(from, at - from));
    // A "%" that ends the text converts nothing.
    if (end == std::string_view::npos) return base::formatWithArgs(kept, {});
    // A conversion with no argument left reads as nothing.
    if (!takesArgument || used < args.size()) kept.append(format.substr(at, end - at));
    // Counts dropped conversions too, so used can exceed the number of arguments; the list is then
    // left at its full length below.
    if (takesArgument) ++used;
    from = end;
  }
  kept.append(format.substr(from));
  // Surplus arguments are cut from the end, because conversions take them in order from the front.
  if (args.size() > used) args.resize(used);
  return base::formatWithArgs(kept, args);
}

// Every part hangs from the one above it: avatar, name, first line, second line, separator. A
// changed constant therefore moves everything below it, and that is how controllers shift the
// whole card through a few named constraints.
CardLayout buildCardLayout(const CardHeader& header, double bottomBarHeight) {
  CardLayout card;
  const double width = platform::ui::Screen::main().bounds().size.width;
  card.root = View::create({{0, 0}, platform::ui::Screen::main().bounds().size});
  card.root->setBackgroundColor(platform::ui::Color::white());
  card.scrollView = platform::ui::ScrollView::create();
  card.scrollView->setAccessibilityIdentifier("scrollView");
  // On small phones the card scrolls above the buttons, never under them.
  card.scrollView->setClipsToBounds(true);
  card.root->addSubview(card.scrollView);
  constraints::pinSides(card.root, card.scrollView);
  constraints::pin(card.root, card.scrollView, Attribute::top);
  // The constant is negative to end the scroll view above the bar. On a screen 667 high with a bar
  // of 100, exactly the card's 567 remain.
  constraints::relate(*card.root, card.scrollView, Attribute::bottom, card.root, Attribute::bottom, -bottomBarHeight, 1,
                      "scrollViewBottomConstraint");

  auto& content = card.contentView = View::create({{0, 0}, {width, kCardHeight}});
  content->setAccessibilityIdentifier("contentView");
  content->setBackgroundColor(platform::ui::Color::white());
  // Keeps the QR strip out of sight while the view has its normal height, since the strip lies
  // just past the lower edge.
  content->setClipsToBounds(true);
  card.scrollView->addSubview(content);
  constraints::pin(card.scrollView, content, Attribute::left);
  constraints::pin(card.scrollView, content, Attribute::top);
  constraints::fix(*card.scrollView, content, Attribute::width, width);
  // cardPicture needs this constraint: its constant switches the card between its normal height
  // and that of the picture.
  constraints::fix(*card.scrollView, content, Attribute::height, kCardHeight, "contentViewHeightConstraint");

  auto ring = View::create();
  ring->setAccessibilityIdentifier("headImageBGView");
  ring->setBackgroundColor(UIColorExtension::colorWithHEXStr("EEEEEE"));
  ring->layer()->setCornerRadius(30);
  centred(content, ring, 60, header.headBackgroundTop, header.headBackgroundConstraint);
  auto avatar = platform::ui::ImageView::create();
  avatar->setAccessibilityIdentifier("userImageView");
  avatar->layer()->setCornerRadius(28);
  // Added after the ring so that it is drawn over it. The two tops are set separately, and the
  // avatar's has to be 2 greater to sit in the middle of the ring.
  centred(content, avatar, 56, header.headTop, "HeadImageViewConstraint");

  const auto dark = KVAppColor::kvDarkTextColor();
  auto name = label("userNameAndTimeLabel", 13, KVAppColor::kvLightGrayTextColor());
  stack(content, name, avatar, header.nameTop, 20, 20, "userNameLabelConstraint");
  auto first = label("firstTitleLabel", 18, dark);
  stack(content, first, name, header.firstTop, 20, 24, "firstLabelConstraint");
  auto second = label("secondTitleLabel", 18, dark);
  // Keeps its 24 of height even without text.
  stack(content, second, first, 2, 20, 24);
  card.separator = View::create();
  card.separator->setAccessibilityIdentifier("seperateView");
  card.separator->setBackgroundColor(UIColorExtension::colorWithHEXStr("E5E5E5"));
  // Hung from the first line, the separator takes no notice of the second, so separatorTop has to
  // leave 26 for it, 2 of gap and 24 of height, whenever it is used.
  stack(content, card.separator, header.separatorUnderFirst ? first : second, header.separatorTop, 20,
        constraints::hairline(), "seperateViewConstraint");

  // The strip under the card's 567 points, shown only in the picture.
  card.qrView = View::create();
  card.qrView->setAccessibilityIdentifier("QRView");
  card.qrView->setBackgroundColor(UIColorExtension::colorWithHEXStr("F7F7F7"));
  stack(content, card.qrView, nullptr, kCardHeight, 0, kPictureHeight - kCardHeight);
  auto qr = platform::ui::ImageView::create();
  // No image is set here; the controller finds the view by this identifier and fills it.
  qr->setAccessibilityIdentifier(header.qrImageIdentifier);
  card.qrView->addSubview(qr);
  constraints::fix(*card.qrView, qr, Attribute::width, kQRSide);
  constraints::fix(*card.qrView, qr, Attribute::height, kQRSide);
  constraints::pin(card.qrView, qr, Attribute::right, -24);
  constraints::pin(card.qrView, qr, Attribute::centerY);
  auto hint = label(header.qrHintIdentifier, 12, KVAppColor::kvLightGrayTextColor());
  hint->setTextAlignment(platform::ui::TextAlignment::left);
  hint->setNumberOfLines(2);
  hint->setText(base::localized("share_QRDefaultHint"));
  card.qrView->addSubview(hint);
  constraints::pin(card.qrView, hint, Attribute::left, 24);
  // The hint fills what the code leaves free. On a width of 375 the code's 53 and the margins of
  // 24 and 16 put its right edge at 282, so it is 258 wide from its left edge at 24.
  constraints::relate(*card.qrView, hint, Attribute::right, qr, Attribute::left, -16);
  constraints::fix(*card.qrView, hint, Attribute::height, 40);
  constraints::pin(card.qrView, hint, Attribute::centerY);
  return card;
}

std::shared_ptr<platform::ui::Label> captionLabel(const char* identifier, double size) {
  return label(identifier, size, KVAppColor::kvLightGrayTextColor());
}

// Puts a caption over a figure in a column that takes a share of the cell's width. The result is
// returned to be the left neighbour of the next column; with null the column starts at the cell's
// edge.
std::shared_ptr<View> addFigureColumn(const std::shared_ptr<View>& cell, const std::shared_ptr<View>& leftNeighbour,
                                      const FigureColumn& column) {
  auto made = View::create();
  cell->addSubview(made);
  // The constant is 0 and the fraction is the multiplier: a third of a cell 375 wide gives 125,
  // and three such columns fill it.
  constraints::relate(*cell, made, Attribute::width, cell, Attribute::width, 0, column.fraction);
  constraints::pin(cell, made, Attribute::top);
  constraints::pin(cell, made, Attribute::bottom);
  if (leftNeighbour) {
    constraints::relate(*cell, made, Attribute::left, leftNeighbour, Attribute::right);
  } else {
    constraints::pin(cell, made, Attribute::left);
  }
  auto upper = captionLabel(column.upper, 12);
  made->addSubview(upper);
  constraints::pinSides(made, upper, column.inset);
  constraints::pin(made, upper, Attribute::top, column.top);
  constraints::fix(*made, upper, Attribute::height, column.upperHeight);
  auto lower = captionLabel(column.lower, 12);
  made->addSubview(lower);
  constraints::pinSides(made, lower, column.inset);
  constraints::relate(*made, lower, Attribute::top, upper, Attribute::bottom, 2);
  constraints::fix(*made, lower, Attribute::height, column.lowerHeight);
  return made;
}

// Sets the sides and the height but not the top: the caller has to tie that to whatever stands
// above, as the week card does with its cell.
std::shared_ptr<View> addHistogramView(const std::shared_ptr<View>& content, double height) {
  auto histogram = View::create();
  histogram->setAccessibilityIdentifier("histogramView");
  content->addSubview(histogram);
  constraints::pinSides(content, histogram);
  constraints::fix(*content, histogram, Attribute::height, height);
  return histogram;
}

// Comes last in building a card, because views added later lie over earlier ones and the bar and
// close button must stay above the scroll view. The height has to be the one given to
// buildCardLayout.
void finishCard(const std::shared_ptr<View>& root, const std::shared_ptr<View>& bar, double height) {
  bar->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(bar);
  constraints::pinSides(root, bar);
  constraints::pin(root, bar, Attribute::bottom);
  constraints::fix(*root, bar, Attribute::height, height);
  // Gets only a frame in the top left corner here, with no constraint and no action.
  auto close = platform::ui::Button::create({{0, 0}, {kCloseButtonSide, kCloseButtonSide}});
  close->setAccessibilityIdentifier("closeButton");
  close->setTitle("×", platform::ui::ControlState::normal);
  close->setTitleColor(KVAppColor::kvLightGrayTextColor(), platform::ui::ControlState::normal);
  root->addSubview(close);
}

// Only the paragraph style is set in the added attributes, so the number and the unit keep their
// own fonts and colours. The result of adding is ignored: the text is shown even if it could not
// be centred.
void showFigure(platform::ui::Label& label, AttributedString text) {
  TextAttributes centred;
  platform::graphics::ParagraphStyle paragraph;
  paragraph.alignment = platform::graphics::TextAlignment::center;
  centred.paragraphStyle = paragraph;
  (void)text.addAttributes(centred, {0, text.length()});
  label.setAttributedText(std::move(text));
}

// Cuts toward zero, so 7999.9 gives 7999 and -0.5 gives 0; infinities and NaN give 0. The limit
// lies just inside the range of int64_t, about 9.22e18, because converting a double beyond that
// range is undefined.
int64_t wholeNumber(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 9.2e18;
  return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

// The size is the caller's, so that main and small figures share one style, while unitText beside
// it stays at 12.
AttributedString numberText(const std::string& text, double size) {
  TextAttributes attributes;
  attributes.font = KVAppFonts::avenirNextCondensedDemiBoldOfSize(size);
  attributes.foregroundColor = KVAppColor::kvDarkTextColor();
  return AttributedString(text, attributes);
}

AttributedString unitText(const std::string& text) {
  TextAttributes attributes;
  attributes.font = KVAppFonts::systemFontOfSize(12);
  attributes.foregroundColor = KVAppColor::kvLightGrayTextColor();
  return AttributedString(text, attributes);
}

}  // namespace screens::dayweek
