#pragma once

#include <memory>
#include <string>

#include "screens/common/KVNicknameScreen.h"

// Edits the signed-in user's nickname in one row (KVNicknameCell: at most 20
// UTF-16 units). With no nickname yet the save button starts disabled and
// the keyboard stays down; otherwise the field shows the nickname and takes
// the focus. Save hands the trimmed text to the profile, writes the profile
// file at once only when the form below is in edit mode, and pops; back pops
// and stores nothing. Main thread.
class KVNicknameViewController : public KVNicknameScreen {
 public:
  UI_CONTROLLER_CLASS(KVNicknameViewController, KVNicknameScreen)
  static constexpr const char* kSaveId = "nickname.save";
  static constexpr const char* kTableId = "nickname.table";

  const std::shared_ptr<platform::ui::Button>& btnBack() const { return btnBack_; }

  void saveNickname();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  std::string startingNickname() const override;
  bool focusWithoutNickname() const override { return false; }

 private:
  std::shared_ptr<platform::ui::Button> btnBack_;
};
