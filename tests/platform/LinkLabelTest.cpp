/*
 * Checks how a label finds the character under a point and turns a tap on a link into a call to
 * its delegate. A point is matched against the lines as they are laid out, with wrapping,
 * alignment and vertical centring; the character found then decides which link, if any, was hit.
 * Links are ranges in the current text, so the text has to be set before they are added and
 * setting a new one drops them. Taps go through a window, while the state between touch down and
 * lift is tested by calling the touch methods directly.
 */
#include "platform/ui/LinkLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Window.h"
#include "support/FixedMetricsMeasurer.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using namespace platform::ui;
using platform::graphics::AttributedString;
using platform::graphics::ParagraphStyle;
using platform::graphics::TextAttributes;
using Names = std::vector<std::string>;

// Keeps the addresses in the order of the calls, so a tap that should do nothing shows as a
// missing entry.
class Recorder : public LinkLabelDelegate {
 public:
  void attributedLabelDidSelectLinkWithURL(LinkLabel&, const std::string& url) override { urls.push_back(url); }
  Names urls;
};

// Fixed metrics: a character of the 10-point font is 5 wide, a line 12 high.
class LinkLabelTest : public ::testing::Test {
 protected:
  std::shared_ptr<LinkLabel> label(
      const std::string& text, double width, double height,
      platform::graphics::TextAlignment alignment = platform::graphics::TextAlignment::natural) {
    auto made = LinkLabel::create(Rect::make(0, 0, width, height));
    made->setFont(Font::systemFontOfSize(10));
    // Without a line limit the text wraps in the width, which the two-line cases need.
    made->setNumberOfLines(0);
    ParagraphStyle paragraph;
    paragraph.alignment = alignment;
    made->setAttributedText(AttributedString(text, {.paragraphStyle = paragraph}));
    return made;
  }

  tarlin::test::ScopedFixedMetrics metrics;
};

TEST_F(LinkLabelTest, FindsTheCharacterUnderAPointAsTheLinesAreDrawn) {
  // "abcdefghij" wraps after 8 characters in 40 points: two lines of 12,
  // centred in a height of 40 from y 8.
  auto wrapped = label("abcdefghij", 40, 40);
  auto centred = label("abcd", 40, 12, platform::graphics::TextAlignment::center);
  struct Case {
    const char* name;
    const LinkLabel* shown;
    Point point;
    std::optional<size_t> index;
  };
  // The second line runs from y 20 to 32, so {6, 21} is its second character: 8 + 1 = 9. Its two
  // characters end at x 10, which leaves 12 outside, and y 32 is already below the text. The
  // centred text is 20 wide and starts at x 10, so x 29 falls on (29 - 10) / 5, rounded down to 3.
  const Case cases[] = {
      {"first character", wrapped.get(), {1, 9}, 0},
      {"last of the first line", wrapped.get(), {39, 19}, 7},
      {"second line", wrapped.get(), {6, 21}, 9},
      {"past the second line's end", wrapped.get(), {12, 21}, std::nullopt},
      {"above the text", wrapped.get(), {1, 7}, std::nullopt},
      {"below the text", wrapped.get(), {1, 32}, std::nullopt},
      {"left of a centred line", centred.get(), {9, 6}, std::nullopt},
      {"a centred line's first", centred.get(), {10, 6}, 0},
      {"a centred line's last", centred.get(), {29, 6}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown->characterIndexAtPoint(c.point), c.index) << c.name;
}

TEST_F(LinkLabelTest, ATapOnALinkTellsItsAddressAndItShowsActiveMeanwhile) {
  // The world gets the same fixed metrics as the fixture, since the tap positions below are worked
  // out from them.
  tarlin::test::UiWorld world(DeviceProfile::phone4Point7Inch(),
                              std::make_shared<tarlin::test::FixedMetricsMeasurer>());
  tarlin::test::UiDriver driver(world.keyWindow());
  auto shown = label("see terms or privacy", 200, 12);
  // One line of 12 from y 100 puts the taps at y 106 in the middle of the text.
  shown->setFrame(Rect::make(0, 100, 200, 12));
  // Ranges are a location and a length. "terms" covers x 20 to 45 and "privacy" x 65 to 100, so
  // taps at 30 and 80 hit them and one at 5 hits neither.
  shown->addLinkToURLWithRange("https://h/terms", {4, 5});
  shown->addLinkToURLWithRange("https://h/privacy", {13, 7});
  auto recorder = std::make_shared<Recorder>();
  shown->delegate = recorder;
  world.keyWindow()->addSubview(shown);
  world.settle();

  // The label receives the tap whether or not a link lies there, so the recorded addresses, not
  // the view returned, show which taps counted.
  EXPECT_EQ(driver.tapAt({30, 106}), shown);  // "terms"
  EXPECT_EQ(driver.tapAt({5, 106}), shown);   // "see": no link
  EXPECT_EQ(driver.tapAt({80, 106}), shown);  // "privacy"
  EXPECT_EQ(recorder->urls, (Names{"https://h/terms", "https://h/privacy"}));

  // Down on a link: drawn with the active attributes until the finger lifts.
  auto touch = [&](TouchPhase phase, Point at) {
    Touch made;
    made.phase = phase;
    made.locationInWindow = at;
    made.view = shown;
    return std::vector<Touch>{made};
  };
  // A driver tap includes the lift, after which the active link is gone again; sending the phases
  // one by one makes the state in between visible.
  shown->touchesBegan(touch(TouchPhase::began, {30, 106}));
  ASSERT_TRUE(shown->activeLink());
  EXPECT_EQ(shown->activeLink()->url, "https://h/terms");
  // Where the finger lifts matters: x 5 lies on "see", so the link is let go without a call to the
  // delegate.
  shown->touchesEnded(touch(TouchPhase::ended, {5, 106}));
  EXPECT_FALSE(shown->activeLink());
  EXPECT_EQ(recorder->urls.size(), 2u) << "lifted off the link: nothing";
}

TEST_F(LinkLabelTest, RefusesARangeOutsideTheTextAndNewTextDropsTheLinks) {
  auto shown = label("abc", 100, 12);
  auto console = platform::Console::capture();
  // Starting at 2 with a length of 5 would end at 7 in a text of three characters. The link is
  // refused as a whole, not shortened.
  shown->addLinkToURLWithRange("https://h", {2, 5});
  EXPECT_TRUE(shown->links().empty());
  EXPECT_EQ(console.lines().size(), 1u);
  shown->addLinkToURLWithRange("https://h", {0, 3});
  EXPECT_EQ(shown->links().size(), 1u);
  // The old range could point at other words or past the end of the new text.
  shown->setText("other");
  EXPECT_TRUE(shown->links().empty());
}

}  // namespace
