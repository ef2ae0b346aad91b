/*
 * Lays out the round avatar header, makes the row cells and moves the single ruler row for the
 * profile forms. It keeps no state: the caller passes in its row list, the ruler's path and the
 * table. toggleRulerUnder changes the list and the table together, the table then asks for cells
 * through rowCell, and scrollToShowRuler is meant to follow the toggle because it reads the path
 * the toggle leaves. Rows are addressed in section 0 throughout.
 */
#include "screens/common/KVProfileForms.h"

#include <algorithm>

#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileDetailForm.h"
#include "screens/common/KVProfileDetailRulerCell.h"
#include "ui/style/KVDeviceHelper.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {
constexpr double kDesignScale = 320.0 / 375.0;
constexpr double kRim = 2;
}  // namespace

double KVProfileForms::headerLength(double designLength) {
  // The scale is narrowed to float before the product, so results can differ from a pure double
  // calculation in the far digits. A design length of 75 becomes about 64 before the device helper
  // gets it.
  return KVDeviceHelper::deviceFloatWithFloat(designLength * static_cast<double>(static_cast<float>(kDesignScale)));
}

void KVProfileForms::layoutAvatarHeader(platform::ui::View& header, platform::ui::View& avatarFrame,
                                        platform::ui::View& avatar, platform::ui::View& cameraFrame,
                                        platform::ui::View& camera) {
  // The header must already have its width, since only its height is replaced here.
  const double width = header.bounds().size.width;
  const double height = headerLength(kHeaderHeight);
  header.setFrame(Rect::make(header.frame().origin.x, header.frame().origin.y, width, height));
  auto round = [](platform::ui::View& frame, platform::ui::View& inner, const Rect& at) {
    frame.setFrame(at);
    frame.layer()->setCornerRadius(at.size.width / 2);
    frame.setClipsToBounds(true);
    // The inner view is inset by the rim on every side, which leaves a ring of the frame's own
    // colour. A frame 100 wide has radius 50 and holds a view of 96 at (2, 2) with radius 48. Only
    // the width is used, so the rectangle has to be square.
    const double side = at.size.width - 2 * kRim;
    inner.setFrame(Rect::make(kRim, kRim, side, side));
    inner.layer()->setCornerRadius(side / 2);
    inner.setClipsToBounds(true);
  };
  const double side = headerLength(kAvatarHeight);
  round(avatarFrame, avatar, Rect::make(width / 2 - side / 2, height / 2 - side / 2, side, side));
  const double badge = headerLength(kCameraHeight);
  // Read after the avatar frame is placed, because the badge hangs on its lower right corner. In a
  // header 320 wide, an avatar of 100 ends at x = 210, so a badge of 30 starts at x = 180.
  const Rect icon = avatarFrame.frame();
  round(cameraFrame, camera, Rect::make(icon.maxX() - badge, icon.maxY() - badge, badge, badge));
}

void KVProfileForms::registerRowCells(platform::ui::TableView& table) {
  table.registerCellForReuseIdentifier(KVProfileDetailCell::kReuseIdentifier, [](const std::string& id) {
    return platform::ui::TableViewCell::make<KVProfileDetailCell>(platform::ui::TableViewCellStyle::plain, id);
  });
  for (const char* id : {KVProfileDetailRulerCell::kBirthdayIdentifier, KVProfileDetailRulerCell::kHeightIdentifier,
                         KVProfileDetailRulerCell::kWeightIdentifier, KVProfileDetailRulerCell::kTargetIdentifier}) {
    table.registerCellForReuseIdentifier(id, [](const std::string& identifier) {
      return platform::ui::TableViewCell::make<KVProfileDetailRulerCell>(platform::ui::TableViewCellStyle::plain,
                                                                         identifier);
    });
  }
}

std::shared_ptr<platform::ui::TableViewCell> KVProfileForms::rulerCell(
    platform::ui::TableView& table, const IndexPath& path, const KVProfileDetailCellModelPtr& model,
    const std::shared_ptr<KVProfileDetailForm>& form) {
  auto cell = std::static_pointer_cast<KVProfileDetailRulerCell>(table.dequeueReusableCellWithIdentifierForIndexPath(
      KVProfileDetailRulerCell::reuseIdentifierFor(model->itemType), path));
  // A cell that already has a model is returned untouched. Configuring it again would reload the
  // ruler at the label's value and report that position as a new pick.
  if (!cell->model) {
    // The form has to be set before configureWithModel, which reads the start from the form's
    // label and writes the first position back.
    cell->controller = form;
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
    cell->configureWithModel(model);
  }
  return cell;
}

std::shared_ptr<platform::ui::TableViewCell> KVProfileForms::rowCell(
    platform::ui::TableView& table, const IndexPath& path, const KVProfileDetailCellModelFactory::Rows& rows,
    const std::shared_ptr<KVProfileDetailForm>& form, std::weak_ptr<platform::ui::View>& lastBottomLine,
    const std::function<void(const KVProfileDetailCellModelPtr&, KVProfileDetailCell&)>& showValue) {
  // The path must lie within the rows, as nothing here checks it.
  const KVProfileDetailCellModelPtr& model = rows[path.row];
  if (model->accessoryType == KVProfileDetailAccessoryTypeRuler) return rulerCell(table, path, model, form);
  auto cell = std::static_pointer_cast<KVProfileDetailCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(KVProfileDetailCell::kReuseIdentifier, path));
  cell->controller = form;
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  cell->configureWithModel(model);
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  if (path.row + 1 == rows.size()) lastBottomLine = cell->bottomLineView();
  // Comes last so that the form's text and colours are applied over what configuring and styling
  // the cell set.
  showValue(model, *cell);
  return cell;
}

void KVProfileForms::toggleRulerUnder(KVProfileDetailCellModelFactory::Rows& rows,
                                      std::optional<IndexPath>& rulerIndexPath, size_t r,
                                      platform::ui::TableView& table) {
  if (r >= rows.size()) return;
  auto rulerRow = [&] {
    // The ruler row takes the item type of the tapped row, which is how its cell finds its scale
    // and the value label to update.
    return KVProfileDetailCellModel::initWithIconNameItemNameItemTypeAccessoryType("", "", rows[r]->itemType,
                                                                                   KVProfileDetailAccessoryTypeRuler);
  };
  const auto fade = platform::ui::TableViewRowAnimation::fade;
  if (!rulerIndexPath) {
    // The list grows before the table is told, so a row count the table asks for during the insert
    // already includes the ruler.
    rows.insert(rows.begin() + static_cast<long>(r + 1), rulerRow());
    rulerIndexPath = IndexPath{0, r + 1};
    table.insertRowsAtIndexPaths({*rulerIndexPath}, fade);
    return;
  }
  const size_t k = rulerIndexPath->row;
  // The ruler is directly under the tapped row, so this tap closes it.
  if (k == r + 1) {
    rows.erase(rows.begin() + static_cast<long>(k));
    rulerIndexPath.reset();
    table.deleteRowsAtIndexPaths({IndexPath{0, k}}, fade);
    return;
  }
  // The tap hit the ruler itself, which stays where it is.
  if (k == r) return;
  // Below the ruler the tapped row moves up one place once the ruler goes.
  const size_t at = k < r ? r : r + 1;
  // Made before the erase, because r indexes the old list. With the ruler at 2 and a tap on 4, the
  // tapped row sits at 3 once the ruler is gone, and rows[4] would be another row or past the end.
  auto made = rulerRow();
  table.beginUpdates();
  rows.erase(rows.begin() + static_cast<long>(k));
  rows.insert(rows.begin() + static_cast<long>(at), made);
  // The deleted path counts in the old list and the inserted one in the new list. With the ruler
  // at 2, a tap on 4 deletes 2 and inserts at 4, while a tap on 0 deletes 2 and inserts at 1.
  table.deleteRowsAtIndexPaths({IndexPath{0, k}}, fade);
  table.insertRowsAtIndexPaths({IndexPath{0, at}}, fade);
  table.endUpdates();
  rulerIndexPath = IndexPath{0, at};
}

void KVProfileForms::scrollToShowRuler(const KVProfileDetailCellModelFactory::Rows& rows,
                                       const std::optional<IndexPath>& rulerIndexPath, platform::ui::TableView& table,
                                       double rowHeight, double headerHeight, double visibleBottom) {
  if (!rulerIndexPath || rows.empty()) return;
  const size_t k = rulerIndexPath->row;
  // This is the lower edge of the row after the ruler, not of the ruler itself, measured from the
  // top of the table. With the ruler at 3, rows of 72, a header of 200 and no offset it is 5 * 72
  // + 200 = 560, which scrolls when 504 is visible.
  const double bottom = double(k + 2) * rowHeight + headerHeight - table.contentOffset().y;
  if (bottom <= visibleBottom) return;
  // Aims at the row after the ruler so that the next text row shows too, or at the ruler when it
  // is the last row.
  const size_t shown = std::min(k + 1, rows.size() - 1);
  table.scrollToRowAtIndexPath(IndexPath{0, shown}, platform::ui::TableViewScrollPosition::bottom, true);
}
