#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/TableView.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileDetailCellModelFactory.h"

class KVProfileDetailForm;

// What the two profile forms (the profile form, the family member editor)
// share: their table's rows with the one ruler row opened under the row it
// belongs to, and the round avatar header. Main thread.
class KVProfileForms {
 public:
  // The header's design lengths, for a phone 375 points wide.
  static constexpr double kHeaderHeight = 144;
  static constexpr double kAvatarHeight = 80;
  static constexpr double kCameraHeight = 29;

  // A design length on this phone: times 320/375, then scaled to the screen.
  static double headerLength(double designLength);
  // The header as high as its design length, the avatar's round frame centred
  // in it with the picture 2 points inside, the camera badge's round frame on
  // the frame's lower right with its button 2 points inside.
  static void layoutAvatarHeader(platform::ui::View& header, platform::ui::View& avatarFrame,
                                 platform::ui::View& avatar, platform::ui::View& cameraFrame,
                                 platform::ui::View& camera);

  // The text row's cell and the four ruler cells, each under its own name.
  static void registerRowCells(platform::ui::TableView& table);
  // The ruler cell of a ruler row; a cell that has no model yet gets the form,
  // no selection highlight and the row's model, one that has is shown as it is.
  static std::shared_ptr<platform::ui::TableViewCell> rulerCell(platform::ui::TableView& table,
                                                                const platform::ui::IndexPath& path,
                                                                const KVProfileDetailCellModelPtr& model,
                                                                const std::shared_ptr<KVProfileDetailForm>& form);
  // The cell of row `path` of `rows`: the ruler cell on a ruler row, else the
  // text row's cell with the form, no selection highlight, the row's model and
  // the look of its place; the last row's bottom line goes to `lastBottomLine`
  // and `showValue` fills the text row's value.
  static std::shared_ptr<platform::ui::TableViewCell> rowCell(
      platform::ui::TableView& table, const platform::ui::IndexPath& path,
      const KVProfileDetailCellModelFactory::Rows& rows, const std::shared_ptr<KVProfileDetailForm>& form,
      std::weak_ptr<platform::ui::View>& lastBottomLine,
      const std::function<void(const KVProfileDetailCellModelPtr&, KVProfileDetailCell&)>& showValue);

  // A tap on the ruler-backed row `r`: with no ruler open one opens under it;
  // tapping the row that owns the open ruler closes it; tapping another
  // ruler-backed row moves the ruler under that row; tapping the ruler row
  // itself changes nothing. The table's rows follow with the fade animation.
  static void toggleRulerUnder(KVProfileDetailCellModelFactory::Rows& rows,
                               std::optional<platform::ui::IndexPath>& rulerIndexPath, size_t r,
                               platform::ui::TableView& table);
  // When the open ruler's next row (the last row when the ruler is last)
  // would end below `visibleBottom` (rows of `rowHeight` under a header of
  // `headerHeight`, the table scrolled), the table scrolls, animated, to
  // show that row at the bottom.
  static void scrollToShowRuler(const KVProfileDetailCellModelFactory::Rows& rows,
                                const std::optional<platform::ui::IndexPath>& rulerIndexPath,
                                platform::ui::TableView& table, double rowHeight, double headerHeight,
                                double visibleBottom);
};
