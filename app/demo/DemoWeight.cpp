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

constexpr size_t kLineLimit = 140;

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
    text += base::stringWithFormat(" %s %@ %@/%@,", names[i], cell->contentLabels()[i]->text(), state->text(),
                                   colourName(state->textColor()));
  }
  text.pop_back();
  return text;
}

}  // namespace

// The members' cards as the weight screen's pages would show them: each in
// full to the log, and one story line with each card's weight, BMI and body
// fat (value, band, colour) as far as the line allows.
bool showWeightCards(Stage& stage) {
  std::vector<std::string> cards;
  std::vector<std::string> shortCards;
  platform::mainQueue().sync([&cards, &shortCards] {
    for (const KVFamilyMember& member : KVFamilyMemberHandler::allFamilyMembers()) {
      const std::string card = cardText(KVWeightModel::initWithMemberId(member.memberid()));
      cards.push_back(card);
      // Name, weight and the first two indices.
      size_t cut = card.find(',');
      if (cut != std::string::npos) cut = card.find(',', cut + 1);
      shortCards.push_back(card.substr(0, cut));
    }
  });
  if (cards.empty()) {
    stage.story.say("Weight cards: no family member");
    return false;
  }
  for (const std::string& card : cards) KVLOG("[Demo] weight card " + card);
  std::string line = "Weight cards:";
  for (size_t i = 0; i < shortCards.size(); ++i) {
    const std::string piece = (i == 0 ? " " : "; ") + shortCards[i];
    if (line.size() + piece.size() > kLineLimit) break;
    line += piece;
  }
  stage.story.say(line);
  return true;
}

}  // namespace demo
