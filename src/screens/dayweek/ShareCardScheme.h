#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"
#include "base/Format.h"
#include "platform/graphics/AttributedString.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
class ScrollView;
class View;
}  // namespace platform::ui

// What the day and week share cards have in common: the card's two heights,
// the QR code of the application's download page, the picture of the card
// with its QR strip, and the figure texts. Main thread.
namespace screens::dayweek {

// The frame both cards' interface files share. `root` holds the scroll view
// ("scrollView", its bottom "scrollViewBottomConstraint" above the buttons),
// which holds the card ("contentView", 567 high: "contentViewHeightConstraint").
// The card starts with the header: the avatar's ring ("headImageBGView", top
// constraint named `headBackgroundConstraint`), "userImageView"
// ("HeadImageViewConstraint"), "userNameAndTimeLabel"
// ("userNameLabelConstraint"), "firstTitleLabel" ("firstLabelConstraint"),
// "secondTitleLabel" and the separator "seperateView"
// ("seperateViewConstraint", from the second title, or from the first with
// `separatorUnderFirst`); the QR strip "QRView" ("QRImageView" and the hint
// `qrHintIdentifier`) lies under the card's 567 points.
struct CardLayout {
  std::shared_ptr<platform::ui::View> root;
  std::shared_ptr<platform::ui::ScrollView> scrollView;
  std::shared_ptr<platform::ui::View> contentView;
  std::shared_ptr<platform::ui::View> separator;
  std::shared_ptr<platform::ui::View> qrView;
};
struct CardHeader {
  const char* headBackgroundConstraint;
  const char* qrImageIdentifier;
  const char* qrHintIdentifier;
  bool separatorUnderFirst;
  double headBackgroundTop, headTop, nameTop, firstTop, separatorTop;
};
CardLayout buildCardLayout(const CardHeader& header, double bottomBarHeight);

// A centred label in the system font of `size` in the light grey text colour.
std::shared_ptr<platform::ui::Label> captionLabel(const char* identifier, double size);

// One column of the figures' cell: `fraction` of the cell's width, right of
// `leftNeighbour` (none: at the cell's left), holding two 12-point labels
// `inset` from its sides, the upper `top` below its top and the lower 2 below
// the upper.
struct FigureColumn {
  double fraction, inset, top;
  const char* upper;
  double upperHeight;
  const char* lower;
  double lowerHeight;
};
std::shared_ptr<platform::ui::View> addFigureColumn(const std::shared_ptr<platform::ui::View>& cell,
                                                    const std::shared_ptr<platform::ui::View>& leftNeighbour,
                                                    const FigureColumn& column);

// The card's "histogramView", across the card and `height` high; its top is the caller's.
std::shared_ptr<platform::ui::View> addHistogramView(const std::shared_ptr<platform::ui::View>& content, double height);
inline constexpr double kCloseButtonSide = 44;
// The card's last pieces in `root`: `bar` along the bottom, white and
// `height` high, then the "closeButton" "×", kCloseButtonSide square (the
// controller places it).
void finishCard(const std::shared_ptr<platform::ui::View>& root, const std::shared_ptr<platform::ui::View>& bar,
                double height);

// The card's view from its interface file; none (logged) when it does not load.
std::shared_ptr<platform::ui::View> loadCardView(const char* nibName);

inline constexpr double kCardHeight = 567;     // on screen
inline constexpr double kPictureHeight = 667;  // while the picture is taken
inline constexpr int kQRSide = 53;

// KVNetworkCommon::appServerHost + "v1/app.json".
std::string shareQRText();
// The code at level M, 53 x 53 points at the screen's scale, drawn without
// smoothing; null when the text cannot be encoded.
std::shared_ptr<const platform::graphics::Image> shareQRImage(const std::string& text);

// Scrolling only on phones smaller than 4.7 inches.
bool scrollEnable();
// The status bar hidden with the slide animation, scrolling by scrollEnable
// and the user's avatar, clipped to its bounds.
void prepareCard(platform::ui::ScrollView& scrollView, const std::shared_ptr<platform::ui::ImageView>& avatar);

// The picture of `contentView`: the height constraint at 667 and the QR strip
// shown while it is drawn (screen width x 667 points at the screen's scale),
// then 567 and hidden again. PNG bytes; none when drawing fails.
std::optional<base::Bytes> cardPicture(platform::ui::View& root, platform::ui::View& contentView,
                                       platform::ui::LayoutConstraint& heightConstraint, platform::ui::View& qrView);

// What the sharing hub asks of both cards: the title (the application's
// name), the web address, and the picture (none without its outlets).
std::string shareTitle();
std::string shareWebAddress();
std::optional<base::Bytes> cardPicture(platform::ui::View& root, const std::shared_ptr<platform::ui::View>& contentView,
                                       const std::shared_ptr<platform::ui::LayoutConstraint>& heightConstraint,
                                       const std::shared_ptr<platform::ui::View>& qrView);

// A string-table format filled with `args`: conversions past the last
// argument read as empty text and arguments past the last conversion are
// dropped, so a table text may show fewer or more values than a card gives.
std::string formatWithTableArgs(std::string_view format, std::vector<base::FormatArg> args);
template <typename... Args>
std::string formatTableText(std::string_view format, const Args&... args) {
  return formatWithTableArgs(format, std::vector<base::FormatArg>{base::detail::makeFormatArg(args)...});
}

// A figure cut to a whole number: toward zero, not finite as 0, and held
// inside the 64-bit range.
int64_t wholeNumber(double value);

// `text` in `label`, centred.
void showFigure(platform::ui::Label& label, platform::graphics::AttributedString text);

// A figure in "AvenirNextCondensed-DemiBold" of `size` in the dark text colour.
platform::graphics::AttributedString numberText(const std::string& text, double size);
// A unit word in the 12-point system font in the light grey text colour.
platform::graphics::AttributedString unitText(const std::string& text);

}  // namespace screens::dayweek
