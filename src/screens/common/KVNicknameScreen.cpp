/*
 * Answers the table from dataSource_, which showNicknameRow fills before it makes the screen the
 * data source. Making the row asks the subclass for the starting nickname and the focus choice,
 * and keeps the row's text field.
 */
#include "screens/common/KVNicknameScreen.h"

#include "base/Localization.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "ui/navigation/OwnTitleBar.h"

void KVNicknameScreen::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  // The screen draws its own bar.
  ui::hidePlatformBar(*this, animated);
}

void KVNicknameScreen::showNicknameRow(platform::ui::TableView& table, double topInset) {
  KVNicknameCell::setUpTable(table, topInset);
  dataSource_ = {{KVNicknameCellModel::initWithIconNameItemName("me_icon_device", base::localized("nickName_title"))}};
  auto self = selfAs<KVNicknameScreen>();
  table.dataSource = self;
  table.delegate = self;
}

std::optional<size_t> KVNicknameScreen::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

size_t KVNicknameScreen::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  // A section past the end counts as empty instead of reading outside dataSource_.
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::optional<double> KVNicknameScreen::tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                                         const platform::ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> KVNicknameScreen::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  // An empty starting nickname disables btnSave() in this call, so the subclass has to set
  // btnSave_ before the table asks for its row.
  auto cell = KVNicknameCell::rowCell(table, path, dataSource_,
                                      std::static_pointer_cast<KVNicknameCellController>(selfAs<KVNicknameScreen>()),
                                      startingNickname(), focusWithoutNickname());
  // Replaced each time the table asks for the row, so it refers to the field of the latest cell.
  textFieldNickname_ = cell->textFieldNickname();
  return cell;
}

void KVNicknameScreen::back() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
