#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "screens/common/KVNicknameScreen.h"

// The family member's nickname in one row (KVNicknameCell: at most 20
// UTF-16 units, save enabled only while the trimmed text is not empty). It
// starts from the nickname it is given (none or empty: an empty field, save
// disabled); the field takes the focus at once. Save hands the text trimmed
// of white space and line breaks to the callback and pops; back pops and
// hands nothing. It stores nothing and sends nothing itself. From the
// interface file "KVFamilyNickNameViewController". Main thread.
class KVFamilyNickNameViewController : public KVNicknameScreen {
 public:
  UI_CONTROLLER_CLASS(KVFamilyNickNameViewController, KVNicknameScreen)
  static constexpr const char* kNibName = "KVFamilyNickNameViewController";
  static constexpr const char* kTableId = "familyNickname.table";
  static constexpr const char* kSaveId = "familyNickname.save";
  static constexpr const char* kBackId = "familyNickname.back";
  static constexpr const char* kTitleId = "familyNickname.title";
  static constexpr double kTopInset = -40;
  using Callback = std::function<void(const std::string& nickname)>;

  static std::shared_ptr<KVFamilyNickNameViewController> initWithMemberNickName(std::optional<std::string> nickName);
  KVFamilyNickNameViewController() : KVNicknameScreen(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  void nickNameCallBack(Callback block) { block_ = std::move(block); }
  const std::optional<std::string>& nickName() const { return nickName_; }

  void saveNickname();

  void viewDidLoad() override;

 protected:
  std::string startingNickname() const override { return nickName_.value_or(""); }
  bool focusWithoutNickname() const override { return true; }

 private:
  std::optional<std::string> nickName_;
  Callback block_;
};
