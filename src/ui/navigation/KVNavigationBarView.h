#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The drawn background of the screens that have their own title bar: a
// white gradient with a soft shadow below and a one-pixel bottom line (a
// subview with tag kBottomLineTag). Drawing inserts the gradient layer once,
// below every other sublayer, and only re-frames it on later draws.
class KVNavigationBarView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVNavigationBarView, platform::ui::View)
  static constexpr long kBottomLineTag = 1000;
  // The bar of a page with its own title bar: under the 20-point status bar,
  // 44 high; its back button is as wide as high.
  static constexpr double kStatusBarHeight = 20;
  static constexpr double kBarHeight = 44;
  static constexpr double kBackButtonWidth = 44;

  // Use create(), which runs the set-up.
  explicit KVNavigationBarView(const platform::ui::Rect& frame = {});
  // Every way of making one runs the same set-up (bottom line and its
  // constraints, clipping off).
  static std::shared_ptr<KVNavigationBarView> create(const platform::ui::Rect& frame = {});

  // A back button for such a bar, at its left under the status bar: a
  // left-pointing chevron in the application's tint.
  static std::shared_ptr<platform::ui::Button> backButton();
  // The title of such a bar `barWidth` wide: between the back button and its
  // mirror, bold 17 points in the dark text colour, centred.
  static std::shared_ptr<platform::ui::Label> titleLabel(double barWidth);

  // A button at one side of a title bar, under the status bar and the bar's
  // height: an image, or a title in `color` (`disabledColor` when off).
  struct SideButton {
    std::string image;
    std::string title;
    std::optional<platform::ui::Color> color;
    std::optional<platform::ui::Color> disabledColor;
    std::optional<platform::ui::Font> font;
    platform::ui::EdgeInsets insets{};
    // From the bar's edge on the button's side.
    double edge = 0;
    double width = kBackButtonWidth;
  };
  // How a page's own title bar looks: by default the drawn white gradient
  // with its shadow and bottom line, the tinted chevron at the left and the
  // title between the back button and its mirror.
  struct Look {
    // No gradient or shadow: the bar shows only `background`.
    bool flat = false;
    std::optional<platform::ui::Color> background;
    bool bottomLine = true;
    // No back button: a page with text buttons of its own at the sides.
    bool backButton = true;
    // With neither an image nor a title, the chevron.
    SideButton back;
    // The room kept clear at each side of the title.
    double titleSide = kBackButtonWidth + 8;
    std::optional<platform::ui::Color> titleColor;
    std::optional<platform::ui::Font> titleFont;
    // A button at the right, after the title; none when unset.
    std::optional<SideButton> right;
  };
  // The parts of a title bar.
  struct TitleBar {
    std::shared_ptr<KVNavigationBarView> bar;
    std::shared_ptr<platform::ui::Button> back;
    std::shared_ptr<platform::ui::Label> title;
    std::shared_ptr<platform::ui::Button> right;
  };
  // What finds a title bar's parts; an empty one stays unset.
  struct Ids {
    std::string bar, back, title, right;
  };
  // The one way a page draws its own title bar: a bar `width` wide over the
  // status bar and the bar's height, holding the back button, the title and
  // the right button (in that order). The caller adds `bar` where it belongs and wires the
  // back button.
  static TitleBar titleBar(double width, const std::string& title, const Ids& ids, const Look& look);
  static TitleBar titleBar(double width, const std::string& title, const Ids& ids);
  // The same back button and title added to `into`, a bar's content drawn
  // by someone else (a header of its own, a clipped row).
  static TitleBar addBackAndTitle(platform::ui::View& into, double width, const std::string& title, const Ids& ids,
                                  const Look& look);
  static TitleBar addBackAndTitle(platform::ui::View& into, double width, const std::string& title, const Ids& ids);
  // Re-frames a page's title bar (and the title and right button of one
  // made by titleBar) for a page `width` wide: for pages that lay out in code.
  static void layoutTitleBar(platform::ui::View& bar, double width);

  // With yes removes the bottom line; with no does nothing (a removed line
  // is not restored).
  void setIsRemoveBottomLine(bool remove);
  // The gradient layer, once drawn (null before; never on a flat bar).
  const std::shared_ptr<platform::ui::GradientLayer>& gradientLayer() const { return gradient_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;
  // The set-up of every initialiser; subclasses extend it.
  virtual void setUp();

 private:
  std::shared_ptr<platform::ui::GradientLayer> gradient_;
  bool flat_ = false;
  double titleSide_ = kBackButtonWidth + 8;
  std::weak_ptr<platform::ui::Label> title_;
  std::weak_ptr<platform::ui::Button> right_;
  double rightEdge_ = 0;
  double rightWidth_ = 0;
};
