#pragma once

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

// The view a nib holds as a T, taken out of its holder; null (the reason
// logged) when the nib is missing or holds something else.
template <class T>
std::shared_ptr<T> firstViewOfNib(const char* nibName) {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(nibName);
  if (!loaded.ok()) {
    KVERR(loaded.error().message);
    return nullptr;
  }
  if (loaded.value()->subviews().empty()) return nullptr;
  auto view = std::dynamic_pointer_cast<T>(loaded.value()->subviews().front());
  if (view) view->removeFromSuperview();
  return view;
}

// A cell nib's layout: a holder around one built cell of kind T.
template <class T>
std::shared_ptr<platform::ui::View> cellNibLayout() {
  auto holder = platform::ui::View::create();
  holder->addSubview(platform::ui::TableViewCell::make<T>());
  return holder;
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

// A grey view over a list with one line of centred text, for an empty list.
void addEmptyNotice(platform::ui::View& parent, const platform::ui::Rect& frame, const char* identifier,
                    const std::string& text);

// A white label of the system font on the cells' pictures.
std::shared_ptr<platform::ui::Label> addWhiteLabel(platform::ui::View& parent, const char* identifier, double size,
                                                   double alpha = 1);
// A card's name over its picture: white, bold, 18 points.
std::shared_ptr<platform::ui::Label> addWhiteTitle(platform::ui::View& parent, const char* identifier);

// The list of a training page, on `background`.
std::shared_ptr<platform::ui::TableView> addTable(platform::ui::View& parent, const platform::ui::Rect& frame,
                                                  const char* identifier, const platform::ui::Color& background);

// A cell's picture filling its room and a dark shade over it for the texts.
struct ShadedPicture {
  std::shared_ptr<platform::ui::ImageView> picture;
  std::shared_ptr<platform::ui::View> shade;
};
ShadedPicture addShadedPicture(platform::ui::View& parent, const char* identifier, double shadeAlpha);

}  // namespace screens::training::detail
