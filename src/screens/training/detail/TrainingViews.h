#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "foundation/KVLogger.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "screens/training/detail/NibCell.h"

namespace screens::training::detail {

// Runs `change` on an outlet that still exists (the outlets are weak).
template <class T>
void with(const std::weak_ptr<T>& outlet, const std::function<void(T&)>& change) {
  if (auto strong = outlet.lock()) change(*strong);
}

// A named image of the bundle for the main screen's scale.
inline std::shared_ptr<const platform::graphics::Image> namedImage(const char* name) {
  return platform::graphics::ImageCatalog::shared().named(name, platform::ui::Screen::main().scale());
}

// Registers the cells of nib kind T under their reuse identifier.
template <class T>
void registerCellNib(platform::ui::TableView& table) {
  table.registerCellForReuseIdentifier(T::kIdentifier, [](const std::string&) {
    return std::static_pointer_cast<platform::ui::TableViewCell>(T::fromNib());
  });
}

// Makes `controller` the table's data source and delegate, and undoes it.
template <class C>
void serveTable(platform::ui::TableView& table, C& controller) {
  const auto self = controller.template selfAs<C>();
  table.delegate = self;
  table.dataSource = self;
}
void releaseTable(const std::weak_ptr<platform::ui::TableView>& table);

// registerCellNib and serveTable for a list of Cell rows; nothing without
// a table.
template <class Cell, class C>
void serveCells(const std::shared_ptr<platform::ui::TableView>& table, C& controller) {
  if (!table) return;
  registerCellNib<Cell>(*table);
  serveTable(*table, controller);
}

// The row's cell of kind Cell, handed to `fill`; a plain cell when the table
// gives none of that kind.
template <class Cell>
std::shared_ptr<platform::ui::TableViewCell> dequeueCell(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& indexPath,
                                                         const std::function<void(Cell&)>& fill) {
  auto cell = std::dynamic_pointer_cast<Cell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(Cell::kIdentifier, indexPath));
  if (!cell) return std::make_shared<platform::ui::TableViewCell>();
  fill(*cell);
  return cell;
}

// Ties the buttons of `root` found by identifier to members of the
// controller, held weakly.
template <class C>
void connectButtons(const std::shared_ptr<platform::ui::View>& root, const std::weak_ptr<C>& weak,
                    std::initializer_list<std::pair<const char*, void (C::*)()>> actions) {
  for (const auto& [identifier, action] : actions) {
    if (auto button = platform::ui::outlet<platform::ui::Button>(root, identifier)) {
      button->addAction([weak, action = action] {
        if (auto self = weak.lock()) ((*self).*action)();
      });
    }
  }
}

// The top area of the training pages: the back button at the left and a
// centred dark title (returned) between `titleInset` points from each side.
std::shared_ptr<platform::ui::Label> addTopBar(platform::ui::View& parent, const char* backIdentifier,
                                               double titleInset = 88);

// A training page over the whole screen on `background`, with the top bar
// of addTopBar.
struct Page {
  std::shared_ptr<platform::ui::View> root;
  std::shared_ptr<platform::ui::Label> title;
  double width() const { return root->bounds().size.width; }
  // The page's room from `top` down to its bottom.
  platform::ui::Rect below(double top) const;
};
Page makePage(const platform::ui::Color& background, const char* backIdentifier, double titleInset = 88);

// A grey view over a list with one line of centred text, for an empty list.
void addEmptyNotice(platform::ui::View& parent, const platform::ui::Rect& frame, const char* identifier,
                    const std::string& text);

// A view of kind V named `identifier`, added to `parent`.
template <class V>
std::shared_ptr<V> addPart(platform::ui::View& parent, const char* identifier, const platform::ui::Rect& frame = {}) {
  auto made = V::create(frame);
  made->setAccessibilityIdentifier(identifier);
  parent.addSubview(made);
  return made;
}

// The row of stars of a difficulty from 1 to 3 ("star_grade1" to
// "star_grade3"); null for any other value.
const char* starsImageName(int64_t difficulty);

// A label of the system font.
std::shared_ptr<platform::ui::Label> addLabel(platform::ui::View& parent, const char* identifier, double size,
                                              const platform::ui::Color& colour, const platform::ui::Rect& frame = {});
// A white label of the system font on the cells' pictures.
std::shared_ptr<platform::ui::Label> addWhiteLabel(platform::ui::View& parent, const char* identifier, double size,
                                                   double alpha = 1);
// A card's name over its picture: white, bold, 18 points.
std::shared_ptr<platform::ui::Label> addWhiteTitle(platform::ui::View& parent, const char* identifier);

// The list of a training page, on `background`.
std::shared_ptr<platform::ui::TableView> addTable(platform::ui::View& parent, const platform::ui::Rect& frame,
                                                  const char* identifier, const platform::ui::Color& background);

}  // namespace screens::training::detail
