#pragma once

#include <memory>
#include <optional>
#include <string>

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
    // The back button's image; empty draws the chevron.
    std::string backImage;
    double backLeft = 0;
    // The room kept clear at each side of the title.
    double titleSide = kBackButtonWidth + 8;
    std::optional<platform::ui::Color> titleColor;
  };
  // The parts of a title bar.
  struct TitleBar {
    std::shared_ptr<KVNavigationBarView> bar;
    std::shared_ptr<platform::ui::Button> back;
    std::shared_ptr<platform::ui::Label> title;
  };
  // What finds a title bar's parts; an empty one stays unset.
  struct Ids {
    std::string bar, back, title;
  };
  // The one way a page draws its own title bar: a bar `width` wide over the
  // status bar and the bar's height, holding the back button and the title
  // (in that order). The caller adds `bar` where it belongs and wires the
  // back button.
  static TitleBar titleBar(double width, const std::string& title, const Ids& ids, const Look& look);
  static TitleBar titleBar(double width, const std::string& title, const Ids& ids);
  // The same back button and title added to `into`, a bar's content drawn
  // by someone else (a header of its own, a clipped row).
  static TitleBar addBackAndTitle(platform::ui::View& into, double width, const std::string& title, const Ids& ids,
                                  const Look& look);
  static TitleBar addBackAndTitle(platform::ui::View& into, double width, const std::string& title, const Ids& ids);
  // Re-frames a page's title bar (and the title of one made by titleBar)
  // for a page `width` wide: for pages that lay out in code.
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
};
