/*
 * Shared building blocks for the device screens: pictures, navigation bar parts, list pages,
 * buttons, labels and cell contents. Most functions either create a styled view without placing it
 * or place a view that already exists, so a screen builds first and calls the placing ones from
 * its layout. Nothing is kept between calls; what is made belongs to the caller or to the view it
 * is added to.
 */
#include "screens/devices/detail/Looks.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

namespace screens::devices::detail {

namespace {

constexpr double kBarButtonSide = 44;
constexpr double kBarTitleHeight = 44;

}  // namespace

std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

double scaled(double length) { return KVDeviceHelper::deviceFloatWithFloat(length); }

// Gives 0 both without a navigation controller and with its bar hidden, so pages that draw their
// own title bar get no extra space at the top.
double navigationBarHeight(const platform::ui::ViewController& screen) {
  auto navigation = screen.navigationController();
  return navigation && !navigation->isNavigationBarHidden() ? kNavigationBarHeight : 0;
}

std::shared_ptr<platform::ui::Label> navigationTitleLabel(const std::string& text) {
  auto title = platform::ui::Label::create();
  title->setFont(KVAppFonts::boldSystemFontOfSize(17));
  title->setTextColor(KVAppColor::kvDarkTextColor());
  title->setText(text);
  // Measured last, because the width depends on the font and the text set above. A later change of
  // text does not go through this line, so the frame keeps the first text's width.
  title->setFrame(platform::ui::Rect::make(0, 0, title->sizeThatFits({0, 0}).width, kBarTitleHeight));
  return title;
}

std::shared_ptr<platform::ui::Button> barButton(const char* identifier, const std::string& image,
                                                std::function<void()> action) {
  auto button = platform::ui::Button::create(platform::ui::Rect::make(0, 0, kBarButtonSide, kBarButtonSide));
  button->setAccessibilityIdentifier(identifier);
  // An empty name leaves the button without a picture but with its full 44-point tap area.
  if (!image.empty()) button->setImage(imageNamed(image), platform::ui::ControlState::normal);
  button->addAction(std::move(action));
  return button;
}

// The button keeps `back`, and the screen's navigation item keeps the button. A strong pointer to
// the screen inside `back` would therefore form a cycle, so capture it weakly.
std::shared_ptr<platform::ui::Label> setUpNavigationBar(platform::ui::ViewController& screen, const std::string& title,
                                                        const char* backId, std::function<void()> back) {
  auto label = navigationTitleLabel(title);
  screen.navigationItem().setTitleView(label);
  screen.navigationItem().setLeftBarButtonItem(
      platform::ui::BarButtonItem::withCustomView(barButton(backId, kBackImage, std::move(back))));
  return label;
}

// Both states set the same properties, so calling it again with `enabled` true fully undoes the
// disabled look, as a reused row needs. Null labels and null entries in `faded` are skipped.
void applyReminderRowLook(platform::ui::View& row, bool enabled, platform::ui::Label* name, platform::ui::Label* detail,
                          std::initializer_list<platform::ui::View*> faded) {
  if (name) name->setTextColor(enabled ? KVAppColor::kvDarkTextColor() : KVAppColor::kvDisabledLightGrayTextColor());
  if (detail) {
    detail->setTextColor(enabled ? KVAppColor::kvLightGrayTextColor() : KVAppColor::kvDisabledLightGrayTextColor());
  }
  for (platform::ui::View* view : faded) {
    if (view) view->setAlpha(enabled ? 1 : kDisabledRowAlpha);
  }
  // Turning this off on the row also keeps touches from the views inside it, such as a switch.
  row.setUserInteractionEnabled(enabled);
}

std::shared_ptr<platform::ui::View> buildListPage(const char* tableId) {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // Created with an empty frame; fillBelowNavigationBar can size it once the screen has its
  // bounds. The clear background lets the page's colour show between and below the rows.
  auto table = platform::ui::TableView::create({}, platform::ui::TableViewStyle::plain);
  table->setAccessibilityIdentifier(tableId);
  table->setBackgroundColor(platform::ui::Color::clear());
  root->addSubview(table);
  return root;
}

// The list's height is reduced by the same amount its top moves down, so its bottom edge stays on
// the view's bottom. With the bar hidden it fills the whole view.
void fillBelowNavigationBar(platform::ui::ViewController& screen, platform::ui::View* list) {
  const platform::ui::Rect bounds = screen.view()->bounds();
  const double top = navigationBarHeight(screen);
  if (list) list->setFrame(platform::ui::Rect::make(0, top, bounds.size.width, bounds.size.height - top));
}

std::shared_ptr<platform::ui::Label> centredLabel(const char* identifier) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(identifier);
  label->setTextColor(KVAppColor::kvDarkTextColor());
  label->setTextAlignment(platform::ui::TextAlignment::center);
  return label;
}

std::shared_ptr<platform::ui::Button> tintButton(const char* identifier, std::optional<double> fontSize) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(identifier);
  button->setBackgroundColor(KVAppColor::kvAppTintColor());
  button->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  // Without a size the button keeps its default font, for callers that set one themselves.
  if (fontSize) button->titleLabel()->setFont(KVAppFonts::systemFontOfSize(*fontSize));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  button->layer()->setCornerRadius(4);
  return button;
}

// Returns the y just below the label, so calls can be chained down a page: a label 36 high placed
// at 20 gives 56 for the next one. A null label takes no room and returns `y` unchanged. The
// height of 0 passed for measuring stands for no limit.
double placeWrappedLabel(platform::ui::Label* label, double x, double y, double width) {
  if (!label) return y;
  const double h = label->sizeThatFits({width, 0}).height;
  label->setFrame(platform::ui::Rect::make(x, y, width, h));
  return y + h;
}

// The nib comes first, and `build` runs only if loading it fails. Each call adds another content
// view, so call it once when a cell is made and not each time the cell is reused.
std::shared_ptr<platform::ui::View> addCellContent(platform::ui::TableViewCell& cell, const std::string& nibName,
                                                   const std::function<std::shared_ptr<platform::ui::View>()>& build) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  std::shared_ptr<platform::ui::View> content = loaded.ok() ? *loaded : build();
  cell.contentView()->addSubview(content);
  return content;
}

platform::ui::Rect fitCellContent(platform::ui::TableViewCell& cell) {
  const auto& contentView = cell.contentView();
  const platform::ui::Rect bounds = contentView->bounds();
  // Takes the last subview to be the content, which holds right after addCellContent. A view added
  // to the cell later would be stretched in its place. An empty cell just gets its bounds
  // returned.
  if (!contentView->subviews().empty()) contentView->subviews().back()->setFrame(bounds);
  return bounds;
}

void defaultStatusBar() {
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
}

}  // namespace screens::devices::detail
