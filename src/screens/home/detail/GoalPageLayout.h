#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace screens::home::detail {

// The goal page's container: from its bottom up, the target line, the count
// with its unit to the right on the count's baseline, and the title, each
// centred and as large as its text.
class GoalPageContainer : public platform::ui::View {
 public:
  UI_VIEW_CLASS(GoalPageContainer, View)
  std::weak_ptr<platform::ui::Label> title, count, unit, target;

 protected:
  void layoutSubviews() override;
};

// The count, whose text the home screen changes on every frame of the
// circle: each change lays the container out again, so the count and its
// unit stay centred.
class GoalCountLabel : public platform::ui::Label {
 public:
  UI_VIEW_CLASS(GoalCountLabel, Label)
  void setText(std::string text) override;
};

}  // namespace screens::home::detail
