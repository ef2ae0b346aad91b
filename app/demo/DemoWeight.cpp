#include "DemoSteps.h"

#include <string>
#include <vector>

#include "base/Format.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/ui/Screen.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/weight/KVWeightTableViewCell.h"
#include "ui/style/KVAppColor.h"

namespace demo {
namespace {

// The band's colour where it is not the plain grey.
std::string colourMark(const platform::ui::Color& colour) {
  if (colour == KVAppColor::kvWeightStandardLowColor()) return " (blue)";
  if (colour == KVAppColor::kvWeightStandardHightColor()) return " (red)";
  return "";
}

// The member card's texts as it shows them, each index with its band and
// its colour unless grey, in two lines (a whole card is longer than a line
// of the story): "Owner 70.2 kg: BMI 22.9 正常, fat 21.1 % Normal, muscle
// 41.6 % Normal" and "bone 2.9 kg Low (blue), water 55.4 % Normal, visceral
// 6 Normal". The owner's name stays out of the story.
std::vector<std::string> cardLines(const KVWeightModel& model, const std::string& name) {
  auto cell = KVWeightTableViewCell::fromNib(!model.allWeightRecords.empty());
  if (!cell) return {name + ": no card"};
  cell->setFrame({{0, 0}, {platform::ui::Screen::main().bounds().size.width, KVWeightTableViewCell::kBodyHeight}});
  cell->configWithModel(model);
  if (!cell->withRecords()) return {name + ": no weighings"};
  const char* names[] = {"BMI", "fat", "muscle", "bone", "water", "visceral"};
  std::vector<std::string> lines = {name + " " + cell->weightLabel->text() + ": ", ""};
  for (int i = 0; i < KVWeightTableViewCell::kIndexCount; ++i) {
    const auto state = cell->stateLabels()[i];
    std::string value = cell->contentLabels()[i]->text();
    while (!value.empty() && value.back() == ' ') value.pop_back();  // a unitless value keeps its blank
    const bool opensLine = i % (KVWeightTableViewCell::kIndexCount / 2) == 0;
    lines[i < KVWeightTableViewCell::kIndexCount / 2 ? 0 : 1] += base::stringWithFormat(
        "%@%s %@ %@%@", opensLine ? "" : ", ", names[i], value, state->text(), colourMark(state->textColor()));
  }
  return lines;
}

}  // namespace

// The members' cards as the weight screen's pages show them (weight and the
// six indices with band and colour).
bool showWeightCards(Stage& stage) {
  std::vector<std::vector<std::string>> cards;
  const std::string ownerId = KVUserInfo::defaultUserInfo()->getUserId();
  platform::mainQueue().sync([&cards, &ownerId] {
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      const KVWeightModel model = KVWeightModel::initWithMemberId(member.memberid());
      cards.push_back(cardLines(model, member.memberid() == ownerId ? std::string("Owner") : model.memberName));
    }
  });
  if (cards.empty()) {
    stage.story.say("Weight cards: no family member");
    return false;
  }
  // A card of two lines: the weight and three indices, the other three; a
  // member with no weighing closes the last line.
  std::vector<std::string> lines;
  std::string empty;
  for (const auto& card : cards) {
    if (card.size() == 1) {
      empty += "; " + card.front();
      continue;
    }
    lines.push_back((lines.empty() ? "Weight cards (bands grey unless marked): " : "  ") + card.front());
    lines.push_back("    " + card.back());
  }
  if (lines.empty())
    lines.push_back("Weight cards:" + empty.substr(1));
  else
    lines.back() += empty;
  for (const std::string& line : lines) stage.story.say(line);
  return true;
}

}  // namespace demo
