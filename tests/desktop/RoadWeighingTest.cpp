// The weighing road: the weight screen (from the about page's debug menu,
// the one way to it in this build), the owner's latest weighing on the
// member's card as the development world stored it, the owner stepping onto
// the simulated scale (F2), the measuring pop-up, and the new weighing on the
// card and selected in the history.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Road.h"
#include "devworld/Steps.h"

#include <X11/keysym.h>

namespace desktoptest {
namespace {

// Kilograms as the card shows them, in jin: "136.8 斤".
std::string jin(double kilograms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f 斤", kilograms * 2);
  return text;
}

// The first number after `after` in the story line.
double numberAfter(const std::string& line, const std::string& after) {
  const size_t at = line.find(after);
  return at == std::string::npos ? 0 : std::atof(line.c_str() + at + after.size());
}

std::string textAfter(const std::vector<std::string>& texts, const std::string& label) {
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    if (texts[i] == label) return texts[i + 1];
  }
  return "(no " + label + ")";
}

TEST_F(Road, Weighing) {
  ASSERT_TRUE(begin());
  // The world: the owner stepped on while binding the scale (the newest
  // weighing), after two the scale had kept, the newest of them 69.3 kg.
  const double bound = numberAfter(storyLine("Scale: someone steps on it"), "steps on it, ");
  const double kept = numberAfter(storyLine("Scale: the facade shows"), "kept for the owner (");
  ASSERT_GT(bound, 0) << storyLine("Scale: someone steps on it");
  ASSERT_GT(kept, 0) << storyLine("Scale: the facade shows");

  ASSERT_TRUE(walk({{"status.avatarButton", "KVProfileViewController", "我的目标"}}));
  window().drag(kPointsWide / 2.0, 500, kPointsWide / 2.0, 300);
  ASSERT_TRUE(walk({{"关于", "KVAboutViewController", "隐私政策"}}));
  window().press(kPointsWide / 2.0, 400, 1.2);
  ASSERT_TRUE(walk({{"weightScreen", "KVWeightViewController", "历史"}}));
  auto shown = texts();
  EXPECT_EQ(textAfter(shown, "Demo"), jin(bound)) << "the newest weighing" << textsShown();
  EXPECT_TRUE(showsText(jin(kept - bound), 0)) << "less than the one before by " << jin(kept - bound) << textsShown();
  look("the weight screen");

  // The owner steps on: the dial follows, the weighing is kept and shown.
  window().pressKey(XK_F2);
  ASSERT_TRUE(app().waitFor("tarlin app: someone steps onto the simulated scale at", kStepSeconds));
  EXPECT_TRUE(waitForView("正在测量…")) << "the measuring pop-up" << app().recentLines();
  const double live = devworld::kOwnerLiveKg;
  ASSERT_TRUE(showsText(jin(live))) << "the card shows the new weighing" << textsShown();
  EXPECT_TRUE(waitUntilGone("正在测量…")) << "the pop-up closed";
  ASSERT_TRUE(showsScreen(app(), "KVWeightViewController", jin(live)));
  EXPECT_TRUE(showsText(jin(live - bound), 0)) << "more than the one before by " << jin(live - bound) << textsShown();
  look("the weight screen after the weighing");

  // The history opens on the new weighing.
  ASSERT_TRUE(tapOn(app(), window(), "历史"));
  ASSERT_TRUE(settle(app()));
  ASSERT_EQ(shownController(app()), "KVWeightHistoryViewController") << textsShown();
  EXPECT_TRUE(showsText(jin(live), 5)) << "the new weighing selected" << textsShown();
  look("the weighing history");
  end();
}

}  // namespace
}  // namespace desktoptest
