/*
 * Shows the app's own dialogs, form and gradient backgrounds in a gallery window, with sample
 * texts and numbers. Each function returns a named entry whose build step creates the view, places
 * it in the given window and returns what has to stay alive with it. The variants come from
 * passing empty strings or lists, which make the dialogs leave parts out. The entries are added in
 * the order they are listed, and the first failure ends the run and is returned.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "ui/Gallery.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/views/KVDrawnViews.h"
#include "ui/views/KVFormView.h"
#include "ui/KitGallery.h"

namespace ui {

namespace {

using platform::ui::Rect;
using platform::ui::Window;
using WindowPtr = std::shared_ptr<Window>;

// The anonymous namespace keeps this apart from the alertEntry in PlatformControlsGallery.cpp,
// which has other parameters. The delegate is empty, so no one is told which button was pressed,
// and the cancel title is the same for each alert.
GalleryEntry alertEntry(std::string name, std::string title, std::string message, std::vector<std::string> others) {
  GalleryEntry entry;
  entry.name = std::move(name);
  entry.build = [title, message, others](const WindowPtr& window) -> std::shared_ptr<void> {
    auto alert = KVAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(title, message, {},
                                                                                             "Cancel", others);
    alert->showInView(window);
    return alert;
  };
  return entry;
}

// An empty title or cancel text makes the sheet collapse that part to no height, which is how the
// plain variant is made. The two choices are fixed.
GalleryEntry sheetEntry(std::string name, std::string title, std::string cancel) {
  GalleryEntry entry;
  entry.name = std::move(name);
  entry.build = [title, cancel](const WindowPtr& window) -> std::shared_ptr<void> {
    auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        title, {}, cancel, "", {"Take a photo", "Choose from the album"});
    // The sheet is null when its interface file cannot be loaded, so
    // KVActionSheet::registerInterfaceFiles must have run before this entry is built. Otherwise
    // nothing is shown and null is returned.
    if (sheet) sheet->showInView(window);
    return sheet;
  };
  return entry;
}

// A week of weighings, the date column tappable.
class WeighingsForm : public KVFormViewDataSource {
 public:
  // True for the two optional parts this source offers, the tappable cells and the footer; the
  // rest are reported as not provided. Keep it in step with the overrides below.
  bool implements(Optional op) const override { return op == Optional::addAction || op == Optional::footer; }
  long numberOfRowsInFormView(KVFormView&) override { return static_cast<long>(rows_.size()); }
  // Must not exceed the length of a row in rows_, as the text lookup uses at(), which throws for a
  // column or row out of range.
  long formViewColumnsInRow(KVFormView&) override { return 3; }
  // The three columns add up to 120 + 80 + 80 = 280, a sum that formEntry uses to centre the form.
  double formViewWidthForColumn(KVFormView&, long column) override { return column == 0 ? 120 : 80; }
  double formViewHeightForRow(KVFormView&, long) override { return 32; }
  std::string formViewTextForColumnInRow(KVFormView&, long column, long row) override {
    return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
  }
  // Row 0 holds the headings, so the cell "Date" is not tappable while the dates under it are.
  bool formViewAddActionForColumnInRow(KVFormView&, long column, long row) override { return column == 0 && row > 0; }
  std::shared_ptr<platform::ui::View> formViewViewForFooter(KVFormView&) override {
    auto footer = platform::ui::Label::create(Rect::make(0, 0, 10, 28));
    footer->setText("  Body fat from the scale");
    footer->setFont(platform::graphics::Font::systemFontOfSize(11));
    footer->setBackgroundColor(platform::ui::Color::white());
    return footer;
  }

 private:
  std::vector<std::vector<std::string>> rows_ = {{"Date", "kg", "Fat %"},
                                                 {"2026-02-24", "71.4", "21.0"},
                                                 {"2026-02-26", "71.1", "20.8"},
                                                 {"2026-02-28", "70.6", "20.5"},
                                                 {"2026-03-01", "70.2", "20.3"}};
};

GalleryEntry formEntry() {
  GalleryEntry entry;
  entry.name = "form-view";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    // Holds the data source together with the form, so that returning one pointer keeps both alive
    // while the form is on show.
    struct Shown {
      std::shared_ptr<WeighingsForm> source = std::make_shared<WeighingsForm>();
      std::shared_ptr<KVFormView> form = KVFormView::create();
    };
    auto shown = std::make_shared<Shown>();
    // 280 is the sum of the column widths, so a window 320 wide gives x = 20. It has to change
    // along with formViewWidthForColumn.
    shown->form->setFrame(Rect::make((window->bounds().size.width - 280) / 2, 80, 0, 0));
    shown->form->setDataSource(shown->source);
    window->addSubview(shown->form);
    return shown;
  };
  return entry;
}

GalleryEntry gradientsEntry() {
  GalleryEntry entry;
  entry.name = "gradient-views";
  entry.build = [](const WindowPtr& window) -> std::shared_ptr<void> {
    const Rect bounds = window->bounds();
    auto top = KVGradientBackgroundView::create(Rect::make(0, 0, bounds.size.width, bounds.size.height / 2));
    window->addSubview(top);
    // The strip is 60 high and ends at the window's bottom edge: in a window 480 high it starts at
    // 420.
    auto bottom = KVBottomGradientView::create(Rect::make(0, bounds.size.height - 60, bounds.size.width, 60));
    bottom->setShouldShowGradient(true);
    window->addSubview(bottom);
    // Only the upper view is returned; the lower one is kept by the window it was added to.
    return top;
  };
  return entry;
}

}  // namespace

base::Status addDialogGalleryEntries(Gallery& gallery) {
  std::vector<GalleryEntry> entries;
  entries.push_back(
      alertEntry("alert-title-message", "Unbind", "Unbind this band? Its data stays on the phone.", {"Unbind"}));
  entries.push_back(alertEntry("alert-message-only", "", "The band is out of reach.", {}));
  entries.push_back(sheetEntry("action-sheet-title-cancel", "Change the photo", "Cancel"));
  entries.push_back(sheetEntry("action-sheet-plain", "", ""));
  entries.push_back(formEntry());
  entries.push_back(gradientsEntry());
  // The status is checked after each add, so entries before a failing one remain in the gallery
  // and those after it are left out.
  for (GalleryEntry& entry : entries) {
    if (base::Status added = gallery.add(std::move(entry)); !added.ok()) return added;
  }
  return base::Status{};
}

}  // namespace ui
