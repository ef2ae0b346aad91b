#pragma once

#include <memory>

#include "foundation/KVLogger.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/TableViewCell.h"

namespace screens::training::detail {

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

// A plain cell of kind `Cell` (over `Base`) that comes from the interface
// file Cell::kNibName and is reused under Cell::kIdentifier.
template <class Cell, class Base = platform::ui::TableViewCell>
class NibCell : public Base {
 public:
  // The interface file's layout: a holder around one built cell.
  static std::shared_ptr<platform::ui::View> buildLayout() {
    auto holder = platform::ui::View::create();
    holder->addSubview(platform::ui::TableViewCell::make<Cell>());
    return holder;
  }
  static std::shared_ptr<Cell> fromNib() { return firstViewOfNib<Cell>(Cell::kNibName); }

 protected:
  NibCell() : Base(platform::ui::TableViewCellStyle::plain, Cell::kIdentifier) {}
};

}  // namespace screens::training::detail
