/*
 * Builds the header, buttons, labels and shadow that the energy screens have in common. The
 * builders return new views that the caller places in its tree, and controls are tagged with ids
 * passed in by the caller, except outlinedButton, whose caller sets the id itself. No actions are
 * attached here: a screen finds the views by id later and connects them, and it calls shadowTotal
 * on the total label separately. Nothing is kept between calls.
 */
#include "screens/energy/detail/EnergyLook.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "ui/navigation/KVNavigationBarView.h"

namespace screens::energy::detail {

using platform::ui::Color;
using platform::ui::Rect;

namespace {

constexpr const char* kTotalFont = "AvenirNextCondensed-DemiBold";
constexpr double kTotalFontSize = 56;
// Also sets the button's left edge: at a width of 375 it spans 291 to 375, flush with the right
// side.
constexpr double kButtonWidth = 84;

}  // namespace

// Lays the parts out by fixed offsets from the given width and kHeaderHeight, so the header does
// not adapt if the width changes later. The order of addSubview matters: the picture goes in first
// and lies behind the label and the button.
std::shared_ptr<platform::ui::View> buildHeader(double width, const std::string& topId, const std::string& totalId,
                                                const std::string& backId) {
  auto header = platform::ui::View::create(Rect::make(0, 0, width, kHeaderHeight));
  header->setBackgroundColor(Color{1, 117.0 / 255, 33.0 / 255, 1});
  // The picture sits in the header's lower right, clear of the total.
  auto top = platform::ui::ImageView::create(Rect::make(width - 96, kHeaderHeight - 88, 80, 80));
  top->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  top->setAlpha(0.35);
  top->setAccessibilityIdentifier(topId);
  header->addSubview(top);
  // Spans the full width so that the centred number stays in the middle however many digits it
  // has. The frame runs from y 70 to 140 and shares the rows from 112 with the picture.
  auto total = platform::ui::Label::create(Rect::make(0, 70, width, 70));
  total->setFont(platform::ui::Font::fontWithNameSize(kTotalFont, kTotalFontSize));
  total->setTextColor(Color::white());
  total->setTextAlignment(platform::ui::TextAlignment::center);
  total->setText("0");
  // The missions screen puts a tap recognizer on this label, which needs touches to reach it.
  total->setUserInteractionEnabled(true);
  total->setAccessibilityIdentifier(totalId);
  header->addSubview(total);
  auto back =
      platform::ui::Button::create(Rect::make(0, KVNavigationBarView::kStatusBarHeight,
                                              KVNavigationBarView::kBackButtonWidth, KVNavigationBarView::kBarHeight));
  back->setTitle("‹", platform::ui::ControlState::normal);
  back->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(32));
  back->setTitleColor(Color::white(), platform::ui::ControlState::normal);
  back->setAccessibilityIdentifier(backId);
  header->addSubview(back);
  return header;
}

// Shares the status bar offset and bar height with the back button, so both sit on one line. The
// caller adds it to the header.
std::shared_ptr<platform::ui::Button> headerButton(double width, const std::string& id, const std::string& title) {
  auto button = platform::ui::Button::create(Rect::make(width - kButtonWidth, KVNavigationBarView::kStatusBarHeight,
                                                        kButtonWidth, KVNavigationBarView::kBarHeight));
  button->setTitle(title, platform::ui::ControlState::normal);
  button->setTitleColor(Color::white(), platform::ui::ControlState::normal);
  button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(15));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setAccessibilityIdentifier(id);
  return button;
}

std::shared_ptr<platform::ui::Button> outlinedButton(const Rect& frame, const std::string& title) {
  auto button = platform::ui::Button::create(frame);
  button->setTitle(title, platform::ui::ControlState::normal);
  button->setTitleColor(kOrange, platform::ui::ControlState::normal);
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->setBackgroundColor(Color::white());
  // The border and the rounded corners live on the layer, while the white fill is set on the
  // button; the border has the same orange as the title.
  button->layer()->setBorderColor(kOrange);
  button->layer()->setBorderWidth(1);
  button->layer()->setCornerRadius(3);
  return button;
}

void shadowTotal(platform::ui::Label& total) {
  auto& layer = *total.layer();
  layer.setShadowOffset({0, 2});
  layer.setShadowColor(Color::black().withAlpha(0.16));
  // Full opacity leaves the colour's alpha of 0.16 as the real strength. The two multiply, so an
  // opacity of 0.5 would give 0.08.
  layer.setShadowOpacity(1);
}

std::shared_ptr<const platform::graphics::Image> image(const std::string& name) {
  // The scale of the main screen is passed along so the catalog can choose a picture for that
  // pixel density.
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

// Made without a frame, so the caller has to size and place it.
std::shared_ptr<platform::ui::Label> label(const char* id, const platform::graphics::Font& font,
                                           const platform::graphics::Color& color) {
  auto made = platform::ui::Label::create();
  made->setFont(font);
  made->setTextColor(color);
  made->setAccessibilityIdentifier(id);
  return made;
}

}  // namespace screens::energy::detail
