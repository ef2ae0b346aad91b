#include "screens/run/detail/DeleteBin.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "screens/run/detail/RunLook.h"

namespace screens::run::detail {

namespace {

constexpr const char* kOverlayId = "run.history.deleteBin";
constexpr double kBinSide = 25;

}  // namespace

void coverDeleteButtonWithBin(platform::ui::TableViewCell& cell) {
  for (const auto& sub : cell.subviews()) {
    if (!sub->isKindOfClass("TableViewCellDeleteConfirmationView") || sub->subviews().empty()) continue;
    const auto& button = sub->subviews().front();
    bool covered = false;
    for (const auto& part : button->subviews()) covered |= part->accessibilityIdentifier() == kOverlayId;
    if (covered) continue;
    auto overlay = platform::ui::View::create(platform::ui::Rect{{0, 0}, button->frame().size});
    overlay->setBackgroundColor(button->backgroundColor());
    overlay->setUserInteractionEnabled(false);
    overlay->setAccessibilityIdentifier(kOverlayId);
    auto bin = platform::ui::ImageView::create(platform::ui::Rect::make(0, 0, kBinSide, kBinSide));
    bin->setImage(image("cell_delete_icon_white_n"));
    bin->setCenter({overlay->bounds().size.width / 2, overlay->bounds().size.height / 2});
    overlay->addSubview(bin);
    button->addSubview(overlay);
  }
}

}  // namespace screens::run::detail
