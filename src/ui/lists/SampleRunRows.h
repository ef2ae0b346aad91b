#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/TableView.h"

namespace ui {

// A busy list for pictures and timings: 200 runs in 44-point rows of a
// coloured 30-point badge, a bold title and a grey detail. The texts and
// colours are public so a drawing can show the same rows without views.
class SampleRunRows : public platform::ui::TableViewDataSource {
 public:
  static constexpr size_t kRows = 200;
  static constexpr double kRowHeight = 44;
  static constexpr platform::graphics::Rect kBadge{{15, 7}, {30, 30}};
  static constexpr platform::graphics::Rect kTitle{{55, 4}, {250, 20}};
  static constexpr platform::graphics::Rect kDetail{{55, 24}, {250, 16}};

  static platform::graphics::Color badgeColour(size_t row);
  static std::string title(size_t row);
  static std::string detail(size_t row);
  static platform::graphics::Font titleFont() { return platform::graphics::Font::boldSystemFontOfSize(15); }
  static platform::graphics::Font detailFont() { return platform::graphics::Font::systemFontOfSize(12); }
  static platform::graphics::Color detailColour() { return platform::graphics::Color::fromWhite(0.45); }

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
};

}  // namespace ui
