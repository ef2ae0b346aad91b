/*
 * Puts the platform's controls into fixed states so that each can be looked at in a gallery
 * window. Each entry pairs a name with a build function, which adds its views to the window it is
 * handed and returns the object to be kept for as long as the entry is shown, or null. The alerts
 * and the focused text field also carry a tearDown, because they change something besides the
 * window's own views. At the end the entries are collected into one vector and moved into the
 * gallery in that order, stopping at the first one it turns down.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/VisualEffectView.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"
#include "ui/KitGallery.h"
#include "ui/lists/SampleRunRows.h"

namespace ui {

namespace {

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Window;
using WindowPtr = std::shared_ptr<Window>;

// A caption over a control, left at x 20.
std::shared_ptr<platform::ui::Label> caption(const WindowPtr& window, const std::string& text, double y) {
  // The width leaves 20 points free on both sides: in a window 320 wide the label is 280 wide. It
  // is 20 high, so a control placed at y + 20 or lower clears it.
  auto label = platform::ui::Label::create(Rect::make(20, y, window->bounds().size.width - 40, 20));
  label->setText(text);
  label->setFont(platform::graphics::Font::systemFontOfSize(13));
  label->setTextColor(Color::fromWhite(0.4));
  window->addSubview(label);
  return label;
}

GalleryEntry controlsEntry() {
  GalleryEntry entry;
  entry.name = "platform-controls";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    const double width = window->bounds().size.width;
    // A running top edge: each block draws from y and then moves it past itself. The two page
    // controls take it from 30 to 170, the three sliders to 362, and the second segmented
    // control's caption lands at 426.
    double y = 30;
    // The page control as the home header shows it, on its dark strip.
    for (long page : {0L, 1L}) {
      caption(window, "Page control, page " + std::to_string(page), y);
      auto strip = platform::ui::View::create(Rect::make(20, y + 22, width - 40, platform::ui::PageControl::kHeight));
      strip->setBackgroundColor(Color{0.98, 0.37, 0.15, 1});
      // The strip's bounds, not its frame, since the page control is placed in the strip's own
      // coordinates and would otherwise be shifted by the strip's origin.
      auto pages = platform::ui::PageControl::create(strip->bounds());
      // The count goes in before the current page, so that page 1 is already within range when it
      // is set.
      pages->setNumberOfPages(2);
      pages->setCurrentPage(page);
      strip->addSubview(pages);
      window->addSubview(strip);
      y += 70;
    }
    for (double value : {0.0, 0.5, 1.0}) {
      // std::to_string would write 0.5 as "0.500000", so the text is picked by hand. Comparing
      // doubles with == works here because 0, 0.5 and 1 are represented exactly; another value in
      // the list would be captioned "1" unless it gets its own case.
      caption(window, "Slider at " + std::string(value == 0.5 ? "0.5" : value == 0 ? "0" : "1"), y);
      auto slider = platform::ui::Slider::create(Rect::make(20, y + 20, width - 40, 34));
      slider->minimumTrackTintColor = Color{0.98, 0.37, 0.15, 1};
      slider->setValue(value);
      window->addSubview(slider);
      // 20 points of caption, 34 of slider and 10 of space before the next caption.
      y += 64;
    }
    caption(window, "Segmented control, second selected", y);
    auto gender = platform::ui::SegmentedControl::create(
        {"Male", "Female"}, Rect::make(20, y + 22, width - 40, platform::ui::SegmentedControl::kHeight));
    gender->setSelectedSegmentIndex(1);
    window->addSubview(gender);
    y += 64;
    caption(window, "Segmented control, none selected, one disabled", y);
    auto units = platform::ui::SegmentedControl::create(
        {"km", "mi", "steps"}, Rect::make(20, y + 22, width - 40, platform::ui::SegmentedControl::kHeight));
    // Segments count from 0, so 2 is "steps". No selected index is set on this control, unlike the
    // one above.
    units->setEnabledForSegmentAtIndex(false, 2);
    window->addSubview(units);
    // The controls hang in the window's view tree and need no helper object, so there is nothing
    // more to keep.
    return nullptr;
  };
  return entry;
}

GalleryEntry blurEntry() {
  GalleryEntry entry;
  entry.name = "blur-over-list";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    // Bundles the rows with the table that reads them, so that the single pointer returned keeps
    // both alive. A shared_ptr<void> made from it still destroys a Shown, and with it both
    // members, when the last reference goes.
    struct Shown {
      std::shared_ptr<SampleRunRows> rows = std::make_shared<SampleRunRows>();
      std::shared_ptr<platform::ui::TableView> table;
    };
    auto shown = std::make_shared<Shown>();
    shown->table = platform::ui::TableView::create(window->bounds());
    shown->table->dataSource = shown->rows;
    window->addSubview(shown->table);
    const Rect b = window->bounds();
    // Covers the lower half and is added after the table, so it lies on top of it: in a window 480
    // high it starts at 240 and is 240 tall. The upper half of the list stays uncovered for
    // comparison.
    auto blur = platform::ui::VisualEffectView::create(
        platform::ui::BlurEffect::effectWithStyle(platform::ui::BlurEffectStyle::extraLight),
        Rect::make(0, b.size.height / 2, b.size.width, b.size.height / 2));
    auto title = platform::ui::Label::create(Rect::make(20, 30, b.size.width - 40, 30));
    title->setText("Extra-light blur over the list");
    title->setTextAlignment(platform::ui::TextAlignment::center);
    // The title goes into the blur's content view, so its y of 30 counts from there and not from
    // the top of the window.
    blur->contentView()->addSubview(title);
    window->addSubview(blur);
    return shown;
  };
  return entry;
}

// The alert shows itself, so build leaves its window argument unused, and tearDown has to take the
// alert down explicitly.
GalleryEntry alertEntry(std::string name, std::string title, std::string message, std::string cancel,
                        std::vector<std::string> others) {
  // Both lambdas copy the outer shared_ptr and therefore see the same weak_ptr: build fills it and
  // tearDown reads it. The inner pointer is weak so that this slot does not prolong the alert's
  // life.
  auto shown = std::make_shared<std::weak_ptr<platform::ui::AlertView>>();
  GalleryEntry entry;
  entry.name = std::move(name);
  entry.build = [=](const WindowPtr&) -> std::shared_ptr<void> {
    auto alert = platform::ui::AlertView::create(title, message, {}, cancel, others);
    alert->show();
    *shown = alert;
    return alert;
  };
  entry.tearDown = [shown] {
    // lock() gives null if build has not run or the alert is already gone, and then nothing
    // happens. The dismissal is not animated.
    if (auto alert = shown->lock()) alert->dismissWithClickedButtonIndexAnimated(0, false);
  };
  return entry;
}

// Returns the field after adding it to the window, so a caller can still change it, as the secure
// and the editing examples do. The placeholder shows only while the text is empty.
std::shared_ptr<platform::ui::TextField> field(const WindowPtr& window, const std::string& text,
                                               const std::string& placeholder, double y) {
  auto field = platform::ui::TextField::create(Rect::make(20, y, window->bounds().size.width - 40, 36));
  field->borderStyle = platform::ui::TextBorderStyle::roundedRect;
  field->setText(text);
  field->setPlaceholder(placeholder);
  window->addSubview(field);
  return field;
}

// The first three blocks sit 66 points apart: a caption of 20, a field of 36 and 10 of space, so
// captions start at 30, 96, 162 and 228.
GalleryEntry textEntry() {
  GalleryEntry entry;
  entry.name = "text-inputs";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    caption(window, "Text", 30);
    field(window, "Morning runner", "Nickname", 50);
    caption(window, "Placeholder", 96);
    field(window, "", "E-mail address", 116);
    caption(window, "Secure entry", 162);
    field(window, "secret99", "Password", 182)->setSecureTextEntry(true);
    caption(window, "Text view, scrolled by 40 points", 228);
    auto view = platform::ui::TextView::create(Rect::make(20, 248, window->bounds().size.width - 40, 70));
    view->setBackgroundColor(Color::fromWhite(0.95));
    view->setFont(platform::graphics::Font::systemFontOfSize(14));
    view->setText(
        "Warm up for five minutes before you run.\nKeep an even pace you can talk at.\nDrink some water "
        "after the first half hour.\nCool down with a slow walk.\nStretch your calves and thighs.\nRest a day "
        "between long runs.");
    // Comes after the font and text, which decide how tall the content is and so how far it can
    // scroll.
    view->setContentOffset({0, 40});
    window->addSubview(view);
    return nullptr;
  };
  return entry;
}

// A field being typed into: the caret after the text, the keyboard up.
GalleryEntry editingEntry() {
  GalleryEntry entry;
  entry.name = "text-field-editing";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    caption(window, "Editing: the caret after the text", 30);
    auto editing = field(window, "Ann", "Nickname", 50);
    // Needs the field to be in the window already, which field() has seen to.
    editing->becomeFirstResponder();
    return editing;
  };
  // Captures nothing and asks for the current text input instead, so it ends editing in whichever
  // input has the focus, and does nothing if none has.
  entry.tearDown = [] {
    if (auto* input = platform::ui::TextInput::current()) input->resignFirstResponder();
  };
  return entry;
}

}  // namespace

base::Status addPlatformControlsGalleryEntries(Gallery& gallery) {
  std::vector<GalleryEntry> entries;
  entries.push_back(controlsEntry());
  entries.push_back(blurEntry());
  entries.push_back(alertEntry("platform-alert-one-button", "Location",
                               "Turn on location services for the run to follow you.", "OK", {}));
  entries.push_back(alertEntry("platform-alert-two-buttons", "Location",
                               "Allow the run to follow your position in the settings.", "Cancel", {"Settings"}));
  entries.push_back(textEntry());
  entries.push_back(editingEntry());
  // Each entry is moved out of the vector, which is not used again. On a failure the entries added
  // before it stay in the gallery and the later ones are not tried.
  for (GalleryEntry& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return base::Status{};
}

}  // namespace ui
