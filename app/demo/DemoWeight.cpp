#include "DemoSteps.h"

#include <string>
#include <vector>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/weight/KVWeightTableViewCell.h"
#include "ui/style/KVAppColor.h"

namespace demo {
namespace {

std::string colourName(const platform::ui::Color& colour) {
  if (colour == KVAppColor::kvWeightStandardLowColor()) return "blue";
  if (colour == KVAppColor::kvWeightStandardHightColor()) return "red";
  return "grey";
}

// "Lin 69.1 kg: BMI 22.6 Normal/grey, body fat 21.1 % Normal/grey, ...": the
// member card's texts as it shows them, each index with its band and colour.
std::string cardText(const KVWeightModel& model) {
  auto cell = KVWeightTableViewCell::fromNib(!model.allWeightRecords.empty());
  if (!cell) return model.memberName + ": no card";
  cell->setFrame({{0, 0}, {platform::ui::Screen::main().bounds().size.width, KVWeightTableViewCell::kBodyHeight}});
  cell->configWithModel(model);
  if (!cell->withRecords()) return model.memberName + ": no weighings";
  const char* names[] = {"BMI", "fat", "muscle", "bone", "water", "visceral"};
  std::string text = cell->nameLabel->text() + " " + cell->weightLabel->text() + ":";
  for (int i = 0; i < KVWeightTableViewCell::kIndexCount; ++i) {
    const auto state = cell->stateLabels()[i];
    std::string value = cell->contentLabels()[i]->text();
    while (!value.empty() && value.back() == ' ') value.pop_back();  // a unitless value keeps its blank
    text += base::stringWithFormat(" %s %@ %@/%@,", names[i], value, state->text(),
                                   colourName(state->textColor()));
  }
  text.pop_back();
  return text;
}

}  // namespace

// The members' cards as the weight screen's pages would show them, one log
// line each (weight and the six indices with band and colour). The story
// stays as it is: it is at its length limit.
bool showWeightCards(Stage& stage) {
  std::vector<std::string> cards;
  platform::mainQueue().sync([&cards] {
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      cards.push_back(cardText(KVWeightModel::initWithMemberId(member.memberid())));
    }
  });
  if (cards.empty()) {
    stage.story.say("Weight cards: no family member");
    return false;
  }
  for (const std::string& card : cards) KVLOG("[Demo] weight card " + card);
  return true;
}

}  // namespace demo
