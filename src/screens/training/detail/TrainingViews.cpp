/*
 * Builds the labels, tables, top bar and empty notice that the training screens are put together
 * from. The helpers that make views style them and add them to the parent before returning, so the
 * order of calls is the stacking order. The label helpers build on one another, from `addLabel` to
 * `addWhiteLabel` to `addWhiteTitle`, and a change in the first reaches the others.
 */
#include "screens/training/detail/TrainingViews.h"

#include "ui/navigation/KVNavigationBarView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

namespace screens::training::detail {

using platform::ui::Color;
using platform::ui::Label;
using platform::ui::Rect;
using platform::ui::View;

void releaseTable(const std::weak_ptr<platform::ui::TableView>& table) {
  if (auto strong = table.lock()) {
    strong->dataSource.reset();
    strong->delegate.reset();
  }
}

// The bar's width is read from the parent at the time of the call, so the parent needs its frame
// before this.
std::shared_ptr<Label> addTopBar(View& parent, const char* backIdentifier, double titleInset) {
  return KVNavigationBarView::addBackAndTitle(parent, parent.bounds().size.width, {}, {.back = backIdentifier},
                                              {.back = {.image = "profile_back", .edge = 4}, .titleSide = titleInset})
      .title;
}

// The result is in the root's own coordinates: on a page 800 high, a `top` of 88 gives a height of
// 712.
Rect Page::below(double top) const {
  const Rect bounds = root->bounds();
  return Rect::make(0, top, bounds.size.width, bounds.size.height - top);
}

Page makePage(const Color& background, const char* backIdentifier, double titleInset) {
  auto root = View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(background);
  return {root, addTopBar(*root, backIdentifier, titleInset)};
}

void addEmptyNotice(View& parent, const Rect& frame, const char* identifier, const std::string& text) {
  auto notice = View::create(frame);
  notice->setAccessibilityIdentifier(identifier);
  notice->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // Leaves 16 points at either side, and the floor of 0 keeps a frame narrower than 32 from giving
  // a negative width.
  auto line = Label::create(Rect::make(16, 120, std::max(0.0, frame.size.width - 32), 24));
  line->setFont(KVAppFonts::systemFontOfSize(15));
  line->setTextColor(KVAppColor::kvLightGrayTextColor());
  line->setTextAlignment(platform::ui::TextAlignment::center);
  line->setText(text);
  notice->addSubview(line);
  parent.addSubview(notice);
}

const char* starsImageName(int64_t difficulty) {
  static const char* const kNames[] = {"star_grade1", "star_grade2", "star_grade3"};
  // Difficulty 1 is index 0, and the range is checked before the table is read.
  return difficulty >= 1 && difficulty <= 3 ? kNames[difficulty - 1] : nullptr;
}

std::shared_ptr<Label> addLabel(View& parent, const char* identifier, double size, const Color& colour,
                                const Rect& frame) {
  auto made = addPart<Label>(parent, identifier, frame);
  made->setFont(KVAppFonts::systemFontOfSize(size));
  made->setTextColor(colour);
  return made;
}

std::shared_ptr<Label> addWhiteLabel(View& parent, const char* identifier, double size, double alpha) {
  return addLabel(parent, identifier, size, Color::fromWhite(1, alpha));
}

std::shared_ptr<Label> addWhiteTitle(View& parent, const char* identifier) {
  auto made = addWhiteLabel(parent, identifier, 18);
  // Overrides the regular font that `addWhiteLabel` has set.
  made->setFont(KVAppFonts::boldSystemFontOfSize(18));
  return made;
}

std::shared_ptr<platform::ui::TableView> addTable(View& parent, const Rect& frame, const char* identifier,
                                                  const Color& background) {
  auto table = addPart<platform::ui::TableView>(parent, identifier, frame);
  table->setBackgroundColor(background);
  return table;
}

}  // namespace screens::training::detail
