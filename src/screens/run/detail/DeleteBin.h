#pragma once

namespace platform::ui {
class TableViewCell;
}

namespace screens::run::detail {

// Lays a view of the delete button's own colour with a centred 25-point
// white bin over the button of the cell's delete confirmation, once per
// button; the overlay takes no touches, so the button still does.
void coverDeleteButtonWithBin(platform::ui::TableViewCell& cell);

}  // namespace screens::run::detail
