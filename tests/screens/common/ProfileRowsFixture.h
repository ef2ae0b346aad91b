#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/Localization.h"
#include "platform/ui/Label.h"
#include "screens/common/KVProfileDetailForm.h"
#include "support/TestSupport.h"

namespace tarlin::test {

// A form as the rows see it: a value label per item type, the record of
// given rows and the finish rule's runs.
class FakeProfileForm : public KVProfileDetailForm {
 public:
  std::map<int64_t, std::shared_ptr<platform::ui::Label>> labels;
  std::map<int64_t, int> record;
  int finishRuleRuns = 0;
  bool edit = false;
  bool member = false;
  bool owner = false;

  std::shared_ptr<platform::ui::Label> valueLabelForItemType(int64_t itemType) override {
    auto& label = labels[itemType];
    if (!label) label = platform::ui::Label::create();
    return label;
  }
  void recordItemType(int64_t itemType) override { record[itemType] = 1; }
  platform::ui::Color yellowColor() const override { return platform::ui::Color{1, 0.5, 0, 1}; }
  bool isViewTypeEdit() const override { return edit; }
  void updateBtnFinishedEnabled() override { ++finishRuleRuns; }
  bool editsFamilyMember() const override { return member; }
  bool memberIsAccountOwner() const override { return owner; }

  std::string shown(int64_t itemType) {
    auto label = valueLabelForItemType(itemType);
    return label->attributedText() ? label->attributedText()->string() : label->text();
  }
};

// The shipped English string tables instead of the test world's keys.
inline void useShippedStrings() { base::setLocalizationRoot(sourceDirectory() + "/resources"); }

}  // namespace tarlin::test
