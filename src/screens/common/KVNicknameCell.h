#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "ui/lists/KVMDTableViewCell.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

// The one row of a nickname screen. `itemName` is its title; the icon name
// is kept, not shown. A plain value.
class KVNicknameCellModel {
 public:
  static std::shared_ptr<KVNicknameCellModel> initWithIconNameItemName(std::string iconName, std::string itemName);
  std::string iconName;
  std::string itemName;
};

// The screen a nickname row enables the save button of.
class KVNicknameCellController {
 public:
  virtual ~KVNicknameCellController() = default;
  virtual std::shared_ptr<platform::ui::Button> btnSave() const = 0;
};

// The nickname row: a title and a text field of at most 20 UTF-16 units,
// none of them a control or invisible formatting character. A keyboard edit
// that would pass the limit or bring such a character is refused whole
// (deletions always pass); a change that does anyway (composed input) puts
// the last accepted text back. After each change the controller's save button
// is enabled exactly when the text trimmed of white space and line breaks
// (U+00A0 and U+3000 included) is not empty. Make it with
// TableViewCell::make<KVNicknameCell>(style, "KVNicknameCell"). Main thread.
class KVNicknameCell : public KVMDTableViewCell, public platform::ui::TextFieldDelegate {
 public:
  UI_VIEW_CLASS(KVNicknameCell, KVMDTableViewCell)
  static constexpr const char* kReuseIdentifier = "KVNicknameCell";
  static constexpr size_t kMaxLength = 20;
  static constexpr const char* kFieldId = "nickname.field";
  using KVMDTableViewCell::KVMDTableViewCell;

  std::weak_ptr<KVNicknameCellController> controller;
  std::string preTextFieldText;
  const std::shared_ptr<platform::ui::ImageView>& imageViewAvatar() const { return imageViewAvatar_; }
  const std::shared_ptr<platform::ui::ImageView>& imageViewArrow() const { return imageViewArrow_; }
  const std::shared_ptr<platform::ui::Label>& labelItemName() const { return labelItemName_; }
  const std::shared_ptr<platform::ui::TextField>& textFieldNickname() const { return textFieldNickname_; }

  void configureWithModel(const std::shared_ptr<KVNicknameCellModel>& model);
  // The row as a nickname screen shows it: no selection highlight, the
  // screen as its controller, the clear button while editing, no arrow, and
  // the starting nickname in the field (none: the screen's save button off).
  // The field takes the focus with a nickname, and without one when asked.
  void showNickname(const std::shared_ptr<KVNicknameCellController>& screen, const std::string& nickname,
                    bool focusWithoutNickname);
  std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(platform::ui::TextField& field,
                                                                              const platform::ui::TextRange& range,
                                                                              const std::string& string) override;
  void textFieldDidChange(platform::ui::TextField& field);

  // The text without white space and line breaks at both ends.
  static std::string trimmed(const std::string& text);

  using Sections = std::vector<std::vector<std::shared_ptr<KVNicknameCellModel>>>;
  // A nickname screen's table: this cell under its name, the light background
  // behind the table and its header, and a top inset of `topInset` (the
  // indicator's too) with the table scrolled to it.
  static void setUpTable(platform::ui::TableView& table, double topInset);
  // The cell of row `path` of `sections`: its model, the look of its place and
  // `nickname` shown for `screen` as showNickname does.
  static std::shared_ptr<KVNicknameCell> rowCell(platform::ui::TableView& table, const platform::ui::IndexPath& path,
                                                 const Sections& sections,
                                                 const std::shared_ptr<KVNicknameCellController>& screen,
                                                 const std::string& nickname, bool focusWithoutNickname);

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::ImageView> imageViewAvatar_;
  std::shared_ptr<platform::ui::ImageView> imageViewArrow_;
  std::shared_ptr<platform::ui::Label> labelItemName_;
  std::shared_ptr<platform::ui::TextField> textFieldNickname_;
};
