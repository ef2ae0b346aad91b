#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Color.h"

namespace platform::ui {
class Label;
}

// What the rows of a profile form ask of the form that shows them: the
// profile form and the family member editor. Main thread.
class KVProfileDetailForm {
 public:
  virtual ~KVProfileDetailForm() = default;
  // The value label a ruler row of that item type reads its start from and
  // shows its picks in (labelBirthday, labelHeight, labelWeight,
  // labelTarget; the target-weight row's label is the form's choice); null
  // while the row above has not been configured.
  virtual std::shared_ptr<platform::ui::Label> valueLabelForItemType(int64_t itemType) = 0;
  // recordDict: the row of this item type was given a value in this form.
  virtual void recordItemType(int64_t itemType) = 0;
  virtual platform::ui::Color yellowColor() const = 0;
  virtual bool isViewTypeEdit() const = 0;
  virtual void updateBtnFinishedEnabled() = 0;
  // The family member editor: picks go to the member buffer, and also to the
  // profile (birthday and height) when the member is the account owner.
  virtual bool editsFamilyMember() const { return false; }
  virtual bool memberIsAccountOwner() const { return false; }
};
