/*
 * Builds and runs the table that the profile forms share. makeRowsTable assembles the unlaid-out
 * views, and setUpRowsTable then makes the form the table's data source and delegate. Cells are
 * made from profileModels_ through KVProfileForms::rowCell, which hands each text row back so its
 * value label can be remembered by item type. Later picks find that label again through
 * valueLabel. A tap either calls one of the form's own hooks or changes profileModels_ and
 * rulerIndexPath_ together, and those two must stay in step because the row count and the
 * separator both depend on them.
 */
#include "screens/common/KVProfileFormScreen.h"

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "screens/common/KVProfileDetailCell.h"
#include "screens/common/KVProfileForms.h"

using platform::ui::IndexPath;
using platform::ui::Rect;

namespace {
// Takes back the gap a grouped table leaves above its first section.
constexpr double kRowsTableTopInset = -20;
}  // namespace

KVProfileFormScreen::RowsTable KVProfileFormScreen::makeRowsTable(const Rect& screen, const char* tableId,
                                                                  double headerHeight, const char* cameraId,
                                                                  const char* avatarId) {
  const double width = screen.size.width;
  RowsTable made;
  // The returned struct owns these views at first. The form's own members are weak, so the caller
  // has to put the table into its view tree or the views die with the struct.
  made.table = platform::ui::TableView::create(
      Rect::make(0, kNavigationBarHeight, width, screen.size.height - kNavigationBarHeight));
  made.table->setAccessibilityIdentifier(tableId);
  made.header = platform::ui::View::create(Rect::make(0, 0, width, headerHeight));
  made.avatarFrame = platform::ui::View::create();
  made.avatarFrame->setBackgroundColor(platform::ui::Color::white());
  made.avatar = platform::ui::ImageView::create();
  if (avatarId) made.avatar->setAccessibilityIdentifier(avatarId);
  // A camera's photo is not square: it fills the round frame undistorted.
  made.avatar->setContentMode(platform::ui::ContentsGravity::resizeAspectFill);
  made.avatarFrame->addSubview(made.avatar);
  made.cameraFrame = platform::ui::View::create();
  made.cameraFrame->setBackgroundColor(platform::ui::Color::white());
  made.camera = platform::ui::Button::create();
  made.camera->setBackgroundColor(KVAppColor::kvAppTintColor());
  made.camera->setImage(
      platform::graphics::ImageCatalog::shared().named("profile_camera", platform::ui::Screen::main().scale()),
      platform::ui::ControlState::normal);
  made.camera->setAccessibilityIdentifier(cameraId);
  made.cameraFrame->addSubview(made.camera);
  // The avatar frame goes in first so that the camera frame, which overlaps its lower right
  // corner, is drawn on top of it.
  made.header->addSubview(made.avatarFrame);
  made.header->addSubview(made.cameraFrame);
  made.table->setTableHeaderView(made.header);
  return made;
}

void KVProfileFormScreen::setUpRowsTable(platform::ui::TableView& table) {
  KVProfileForms::registerRowCells(table);
  table.setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // Only a header already set on the table gets the background, so this has to run after the
  // header is attached, as makeRowsTable does.
  if (const auto& header = table.tableHeaderView())
    header->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  table.setContentInset(platform::ui::EdgeInsets{kRowsTableTopInset, 0, 0, 0});
  table.scrollIndicatorInsets = platform::ui::EdgeInsets{kRowsTableTopInset, 0, 0, 0};
  auto self = selfAs<KVProfileFormScreen>();
  table.dataSource = self;
  table.delegate = self;
}

std::shared_ptr<platform::ui::Label> KVProfileFormScreen::valueLabel(int64_t itemType) const {
  auto found = valueLabels_.find(itemType);
  // The map holds weak pointers, so a label whose cell is gone gives null just like a row that was
  // never made. Callers must test the result.
  return found == valueLabels_.end() ? nullptr : found->second.lock();
}

void KVProfileFormScreen::showChosen(int64_t itemType, const std::string& text) {
  if (auto label = valueLabel(itemType)) {
    label->setText(text);
    label->setTextColor(yellowColor_);
  }
}

std::shared_ptr<platform::ui::Label> KVProfileFormScreen::valueLabelForItemType(int64_t itemType) {
  // Only the kinds that can open a ruler give up their label here. A nickname, sex or activity row
  // gives null even while its label is on screen.
  switch (itemType) {
    case KVProfileDetailItemTypeBirthday:
    case KVProfileDetailItemTypeHeight:
    case KVProfileDetailItemTypeWeight:
    case KVProfileDetailItemTypeStepTarget:
    case KVProfileDetailItemTypeTargetWeight:
      return valueLabel(itemType);
    default:
      return nullptr;
  }
}

size_t KVProfileFormScreen::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t) {
  // An open ruler is an entry of its own in this list, so five text rows with one ruler open count
  // as six.
  return profileModels_.size();
}

std::optional<double> KVProfileFormScreen::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                            const IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> KVProfileFormScreen::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const IndexPath& path) {
  // rowCell indexes the rows without a check, so a path past the end gets a bare cell here
  // instead.
  if (path.row >= profileModels_.size()) return std::make_shared<platform::ui::TableViewCell>();
  return KVProfileForms::rowCell(
      table, path, profileModels_, std::static_pointer_cast<KVProfileDetailForm>(selfAs<KVProfileFormScreen>()),
      lastBottomLineView_, [this](const KVProfileDetailCellModelPtr& model, KVProfileDetailCell& cell) {
        platform::ui::Label& label = *cell.labelItemDetailName();
        // Stored before showValue runs, so a form that looks its label up by item type from there
        // already finds it. A cell made again for the same kind replaces the entry. Ruler rows
        // never reach this callback, so they cannot overwrite the label of the row above, whose
        // item type they share.
        valueLabels_[model->itemType] = std::static_pointer_cast<platform::ui::Label>(label.shared_from_this());
        showValue(model->itemType, label, cell);
      });
}

void KVProfileFormScreen::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const IndexPath& path) {
  // A tap outside the rows changes nothing, and the finish button is not refreshed either.
  if (path.row >= profileModels_.size()) return;
  const KVProfileDetailCellModelPtr model = profileModels_[path.row];
  switch (model->itemType) {
    case KVProfileDetailItemTypeSex:
      table.deselectRowAtIndexPath(path, false);
      showSexSheet();
      break;
    case KVProfileDetailItemTypeNickname:
      table.deselectRowAtIndexPath(path, true);
      pushNicknameScreen();
      break;
    case KVProfileDetailItemTypeCareer:
      table.deselectRowAtIndexPath(path, false);
      showCareerSheet();
      break;
    case KVProfileDetailItemTypeBirthday:
    case KVProfileDetailItemTypeHeight:
    case KVProfileDetailItemTypeWeight:
    case KVProfileDetailItemTypeStepTarget:
    case KVProfileDetailItemTypeTargetWeight: {
      // The break leaves only the switch, so the separator and the finish button below are still
      // brought up to date. When the form does allow the scroll, the toggle finds the ruler on the
      // tapped row and leaves it open, and only the scroll takes effect.
      if (model->accessoryType == KVProfileDetailAccessoryTypeRuler && !rulerRowTapScrolls()) break;
      KVProfileForms::toggleRulerUnder(profileModels_, rulerIndexPath_, path.row, table);
      const auto& header = table.tableHeaderView();
      // The toggle may just have closed the ruler, and then rulerIndexPath_ is empty and this call
      // returns at once. The last argument is the height left under the navigation bar, for
      // example 568 - 64 = 504.
      KVProfileForms::scrollToShowRuler(profileModels_, rulerIndexPath_, table, kRowHeight,
                                        header ? header->bounds().size.height : 0,
                                        view()->bounds().size.height - kNavigationBarHeight);
      break;
    }
    default:
      break;
  }
  // Every form has more than one row, so with no ruler open the line shows.
  if (auto line = lastBottomLineView()) {
    // Read after the toggle, so the size already counts the ruler. With a ruler at row 5 of 6
    // rows, 5 + 1 == 6 hides the line, and with it at row 3 the line shows.
    line->setHidden(rulerIndexPath_ && rulerIndexPath_->row + 1 == profileModels_.size());
  }
  updateBtnFinishedEnabled();
}
