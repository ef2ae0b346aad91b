/*
 * Builds the nickname row and holds its text to the limit with two checks. The delegate method
 * judges a keyboard edit before it lands; the editing-changed action judges the resulting text and
 * puts preTextFieldText back when it fails, then sets the save button. Lengths are counted in
 * UTF-16 units, while trimming walks UTF-8 bytes one code point at a time. rowCell dequeues the
 * cell, so setUpTable must have registered it first, and then applies model, style and nickname in
 * that order.
 */
#include "screens/common/KVNicknameCell.h"

#include "base/Localization.h"
#include "base/TextChecks.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::Rect;

namespace {

constexpr double kMargin = 16;
constexpr double kTitleWidth = 90;

// The code point starting at `i` and its length in bytes (valid UTF-8).
char32_t decodeAt(const std::string& text, size_t i, size_t& length) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return length = 1, c;
  length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  // The mask keeps the payload bits of the lead byte. U+3000 is E3 80 80: length 3, mask 0x0F
  // leaves 3, and two steps of six bits give 0xC0 and then 0x3000.
  char32_t code = c & (0xFF >> (length + 1));
  for (size_t k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3F);
  return code;
}

// White space and line breaks as the platform's set holds them.
bool isSpaceOrBreak(char32_t c) {
  // U+200B lies just outside the 0x2000 to 0x200A range, so trimming does not remove a zero width
  // space.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// In UTF-8 the bytes after a lead byte have the form 10xxxxxx, which lets trimmed find the start
// of a character from its end.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::shared_ptr<KVNicknameCellModel> KVNicknameCellModel::initWithIconNameItemName(std::string iconName,
                                                                                   std::string itemName) {
  auto model = std::make_shared<KVNicknameCellModel>();
  model->iconName = std::move(iconName);
  model->itemName = std::move(itemName);
  return model;
}

void KVNicknameCell::build() {
  KVMDTableViewCell::build();
  imageViewAvatar_ = platform::ui::ImageView::create();
  imageViewAvatar_->setHidden(true);
  imageViewArrow_ = platform::ui::ImageView::create();
  labelItemName_ = platform::ui::Label::create();
  labelItemName_->setFont(KVAppFonts::systemFontOfSize(16));
  labelItemName_->setTextColor(KVAppColor::kvDarkTextColor());
  textFieldNickname_ = platform::ui::TextField::create();
  textFieldNickname_->setFont(KVAppFonts::systemFontOfSize(16));
  textFieldNickname_->setTextColor(KVAppColor::kvAppTintColor());
  textFieldNickname_->setTextAlignment(platform::ui::TextAlignment::right);
  textFieldNickname_->setPlaceholder(base::localized("placeholder_nickName"));
  textFieldNickname_->setAccessibilityIdentifier(kFieldId);
  textFieldNickname_->delegate = selfAs<KVNicknameCell>();
  // The cell holds the field and the field holds this action, so a strong capture would keep both
  // alive for good.
  auto weak = weakSelfAs<KVNicknameCell>();
  textFieldNickname_->addAction(
      [weak](platform::ui::Control&) {
        if (auto self = weak.lock()) self->textFieldDidChange(*self->textFieldNickname_);
      },
      platform::ui::kEditingChanged);
  for (const auto& part : std::initializer_list<std::shared_ptr<platform::ui::View>>{
           imageViewAvatar_, imageViewArrow_, labelItemName_, textFieldNickname_}) {
    contentView()->addSubview(part);
  }
}

void KVNicknameCell::layoutSubviews() {
  KVMDTableViewCell::layoutSubviews();
  const Rect box = contentView()->bounds();
  labelItemName_->setFrame(Rect::make(kMargin, 0, kTitleWidth, box.size.height));
  const double fieldX = kMargin + kTitleWidth;
  // The field takes what the title and the margins leave: in a 320 wide row it starts at 106 and
  // is 198 wide.
  textFieldNickname_->setFrame(Rect::make(fieldX, 0, box.size.width - fieldX - kMargin, box.size.height));
}

void KVNicknameCell::configureWithModel(const std::shared_ptr<KVNicknameCellModel>& model) {
  labelItemName_->setText(model ? model->itemName : std::string());
}

void KVNicknameCell::showNickname(const std::shared_ptr<KVNicknameCellController>& screen, const std::string& nickname,
                                  bool focusWithoutNickname) {
  controller = screen;
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::none);
  textFieldNickname_->setClearButtonMode(platform::ui::TextFieldViewMode::whileEditing);
  imageViewArrow_->setHidden(true);
  if (nickname.empty()) {
    // No edit has run textFieldDidChange yet, so the button's first state is set here; the screen
    // must already have its button for this to take effect.
    if (auto save = screen ? screen->btnSave() : nullptr) save->setEnabled(false);
    if (focusWithoutNickname) textFieldNickname_->becomeFirstResponder();
    return;
  }
  textFieldNickname_->setText(nickname);
  // The fallback text has to match the shown one, or a first change that is refused would put back
  // something else.
  preTextFieldText = nickname;
  textFieldNickname_->becomeFirstResponder();
}

std::optional<bool> KVNicknameCell::textFieldShouldChangeCharactersInRangeReplacementString(
    platform::ui::TextField& field, const platform::ui::TextRange& range, const std::string& string) {
  if (string.empty()) return true;
  if (base::hasControlOrInvisibleCharacter(string)) return false;
  const size_t current = platform::ui::utf16Length(field.text());
  const size_t inserted = platform::ui::utf16Length(string);
  // The replaced length is added on the right because subtracting unsigned sizes could wrap. With
  // 20 units in the field and 3 selected, inserting 3 passes (23 <= 23) and inserting 4 does not.
  return current + inserted <= kMaxLength + range.length;
}

void KVNicknameCell::textFieldDidChange(platform::ui::TextField& field) {
  if (platform::ui::utf16Length(field.text()) <= kMaxLength && !base::hasControlOrInvisibleCharacter(field.text())) {
    preTextFieldText = field.text();
  } else {
    // The field is read again below, so the button follows the restored text and not the refused
    // one.
    field.setText(preTextFieldText);
  }
  if (auto screen = controller.lock()) {
    if (auto save = screen->btnSave()) save->setEnabled(!trimmed(field.text()).empty());
  }
}

std::string KVNicknameCell::trimmed(const std::string& text) {
  // decodeAt and the backward walk rely on well-formed sequences, so both work on the validated
  // copy, and the result is cut from it.
  const std::string valid = platform::graphics::validUtf8(text);
  size_t start = 0;
  while (start < valid.size()) {
    size_t length = 0;
    if (!isSpaceOrBreak(decodeAt(valid, start, length))) break;
    start += length;
  }
  size_t end = valid.size();
  // Each round steps back to a lead byte and decodes forward from there. A space, "Ann" and U+3000
  // make 7 bytes: start is 1, the last character begins at 4, so end becomes 4 and "Ann" remains.
  // Text of white space alone leaves start at the end, and the result is empty.
  while (end > start) {
    size_t begin = end - 1;
    while (begin > start && isContinuation(valid[begin])) --begin;
    size_t length = 0;
    if (!isSpaceOrBreak(decodeAt(valid, begin, length))) break;
    end = begin;
  }
  return valid.substr(start, end - start);
}

void KVNicknameCell::setUpTable(platform::ui::TableView& table, double topInset) {
  table.registerCellForReuseIdentifier(kReuseIdentifier, [](const std::string& identifier) {
    return platform::ui::TableViewCell::make<KVNicknameCell>(platform::ui::TableViewCellStyle::plain, identifier);
  });
  table.setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  // The header view is used directly, so the table needs one before this call.
  table.tableHeaderView()->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  table.setContentInset(platform::ui::EdgeInsets{topInset, 0, 0, 0});
  table.scrollIndicatorInsets = platform::ui::EdgeInsets{topInset, 0, 0, 0};
  // With an inset at the top, the resting position is minus that inset; offset 0 would start the
  // content topInset points too high.
  table.setContentOffset(platform::ui::Point{0, -topInset});
}

std::shared_ptr<KVNicknameCell> KVNicknameCell::rowCell(platform::ui::TableView& table,
                                                        const platform::ui::IndexPath& path, const Sections& sections,
                                                        const std::shared_ptr<KVNicknameCellController>& screen,
                                                        const std::string& nickname, bool focusWithoutNickname) {
  // The cast holds because setUpTable registers a KVNicknameCell under this identifier.
  auto cell = std::static_pointer_cast<KVNicknameCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(kReuseIdentifier, path));
  // Neither index is checked, so the path must lie within sections.
  const auto& section = sections[path.section];
  cell->configureWithModel(section[path.row]);
  cell->applyStyleAtIndexPathInDataSource(path, section);
  cell->showNickname(screen, nickname, focusWithoutNickname);
  return cell;
}
