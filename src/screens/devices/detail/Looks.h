#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class Button;
class Label;
class TableViewCell;
class View;
class ViewController;
}  // namespace platform::ui

namespace screens::devices::detail {

// The named image for the main screen's scale.
std::shared_ptr<const platform::graphics::Image> imageNamed(const std::string& name);
// A layout length scaled to the screen width (KVDeviceHelper::deviceFloatWithFloat).
double scaled(double length);

// The height the navigation bar (with the status bar) covers at the top of
// a pushed screen's view; 0 outside a navigation stack or with the bar hidden.
double navigationBarHeight(const platform::ui::ViewController& screen);
inline constexpr double kNavigationBarHeight = 64;

// The title shown in the navigation bar: bold 17 points, dark text.
std::shared_ptr<platform::ui::Label> navigationTitleLabel(const std::string& text);
// A button for the navigation bar, 44 points square, showing `image`; its
// tap runs `action`. Put it in with BarButtonItem::withCustomView.
std::shared_ptr<platform::ui::Button> barButton(const char* identifier, const std::string& image,
                                                std::function<void()> action);
// The back button of the screens that do something on leaving.
inline constexpr const char* kBackImage = "remind_appbar_back_icon_n";
// The screen's navigation bar: `title` in the middle, as the label returned,
// and at the left the back button `backId`, whose tap runs `back`.
std::shared_ptr<platform::ui::Label> setUpNavigationBar(platform::ui::ViewController& screen, const std::string& title,
                                                        const char* backId, std::function<void()> back);

// The page of the two older reminder lists: one plain table `tableId`, clear
// over the light background.
std::shared_ptr<platform::ui::View> buildListPage(const char* tableId);
// Frames `list` (may be null) over the screen's view below the navigation
// bar.
void fillBelowNavigationBar(platform::ui::ViewController& screen, platform::ui::View* list);

// A centred label in the dark text colour, as the band's set-up pages and
// the prompts write their titles.
std::shared_ptr<platform::ui::Label> centredLabel(const char* identifier);

// The filled button of the device and reminder pages: the app's tint, a
// white centred title and corners rounded by 4. The title font is left as
// the platform's unless `fontSize` is given.
std::shared_ptr<platform::ui::Button> tintButton(const char* identifier, std::optional<double> fontSize = std::nullopt);

// Sets `label` (may be null) at (x, y), `width` wide and as tall as its text
// wraps to at that width; returns the y just below it (`y` itself without a
// label).
double placeWrappedLabel(platform::ui::Label* label, double x, double y, double width);

// Puts a cell's content into its content view: the layout registered under
// `nibName` when there is one, else the one `build` makes. Returns it for
// the outlets.
std::shared_ptr<platform::ui::View> addCellContent(platform::ui::TableViewCell& cell, const std::string& nibName,
                                                   const std::function<std::shared_ptr<platform::ui::View>()>& build);
// Stretches the cell's content (the last view in its content view) over the
// content view, and returns the content view's bounds for the rest of the
// cell's layout.
platform::ui::Rect fitCellContent(platform::ui::TableViewCell& cell);

// The default (dark) status bar style, without animation.
void defaultStatusBar();

// The reminder rows' enabled look (the hub's and the my-devices page's):
// name dark and detail secondary grey, or both the disabled grey; the
// `faded` views (arrow, icon, switch) at alpha 1 or 0.54; a disabled row
// takes no touches. Null views are skipped.
inline constexpr double kDisabledRowAlpha = 0.54;
void applyReminderRowLook(platform::ui::View& row, bool enabled, platform::ui::Label* name, platform::ui::Label* detail,
                          std::initializer_list<platform::ui::View*> faded);

}  // namespace screens::devices::detail
