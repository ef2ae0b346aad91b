/*
 * Checks the country list screen and the telephone rule that strips and verifies dialling codes.
 * The fixture shows the list inside a navigation and records what its delegate hears; the tests
 * then go from the built-in data to the table and on to a choice, which must be reported before
 * the screen pops. Index titles, table sections and letter groups have to stay in step: section 0
 * holds the common countries, so the letter group at n - 1 belongs to section n. The telephone
 * tests need no screen and run over tables of typed texts.
 */
#include "screens/partner/ZRRVCountryListViewController.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "screens/partner/PartnerScreens.h"
#include "screens/partner/ZRRVTelephoneRule.h"
#include "support/ui/ScreenWorld.h"

namespace {

using platform::ui::IndexPath;
using tarlin::test::ScreenWorld;
using tarlin::test::UiDriver;
using List = ZRRVCountryListViewController;

class Chosen : public ZRRVCountryListViewControllerDelegate {
 public:
  void countryListViewControllerDidSelectedCountryNameCode(const std::string& name, const std::string& code) override {
    // Joins the two parts with one space, so a single string comparison covers both the name and
    // the code, as in "中国 +86".
    choices.push_back(name + " " + code);
  }
  std::vector<std::string> choices;
};

class ZRRVCountryListViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screens::partner::registerPartnerScreens().ok());
    list = std::make_shared<List>();
    // Set before the list is shown, so that no choice can be made without a listener.
    list->delegate = chosen;
    navigation = world.showInNavigation(list);
  }
  // Declared first and therefore destroyed last: the navigation, the delegate and the list are
  // released before the world that shows them.
  ScreenWorld world;
  std::shared_ptr<List> list;
  std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
  std::shared_ptr<platform::ui::NavigationController> navigation;
};

TEST_F(ZRRVCountryListViewControllerTest, TheDataAsBuiltIn) {
  // The letter counts below also add up to 233, so the letter groups hold as many entries as there
  // are texts, and the seven common countries come on top of them.
  EXPECT_EQ(List::allCountryTexts().size(), 233u);
  ASSERT_EQ(list->commonCountryArray().size(), 7u);
  EXPECT_EQ(list->commonCountryArray()[0], (ZRRVCountry{"中国", "+86"}));
  EXPECT_EQ(list->commonCountryArray()[2], (ZRRVCountry{"中國香港", "+852"}));
  ASSERT_EQ(List::sectionIndexTitles().size(), 26u);
  ASSERT_EQ(list->otherCountryArray().size(), 25u);
  // Rows per letter, A to Z without X.
  const std::map<std::string, size_t> counts = {
      {"A", 15}, {"B", 20}, {"C", 19}, {"D", 5},  {"E", 7},  {"F", 6}, {"G", 15}, {"H", 5}, {"I", 10},
      {"J", 3},  {"K", 6},  {"L", 9},  {"M", 21}, {"N", 15}, {"O", 1}, {"P", 11}, {"Q", 1}, {"R", 4},
      {"S", 30}, {"T", 14}, {"U", 8},  {"V", 3},  {"W", 2},  {"Y", 1}, {"Z", 2}};
  // Starts at 1 because title 0 is the empty one of the common section. Title 1, "A", then pairs
  // with group 0; a letter without an entry in the counts makes at() throw.
  for (size_t n = 1; n < List::sectionIndexTitles().size(); ++n) {
    const std::string& letter = List::sectionIndexTitles()[n];
    const auto& group = list->otherCountryArray()[n - 1];
    EXPECT_EQ(group.size(), counts.at(letter)) << letter;
    for (const ZRRVCountry& country : group) EXPECT_EQ(country.name.substr(0, 1), letter) << country.name;
  }
  struct Case {
    const char* text;
    ZRRVCountry country;
  };
  // Only the part with the dialling code is cut off: the brackets of "(Vatican City)" stay in the
  // name, and the space before "(+33)" goes. Without a code the whole text is the name, and a
  // missing closing bracket still gives "+1".
  for (const Case& c : {Case{"Holy See (Vatican City)(+39)", {"Holy See (Vatican City)", "+39"}},
                        Case{"France (+33)", {"France", "+33"}}, Case{"Nowhere", {"Nowhere", ""}},
                        Case{"Broken(+1", {"Broken", "+1"}}, Case{"", {"", ""}}}) {
    EXPECT_EQ(List::processOriginCountryString(c.text), c.country) << c.text;
  }
}

TEST_F(ZRRVCountryListViewControllerTest, TheTableShowsSectionsAndTheIndexLeadsToThem) {
  // The controller keeps only a weak reference to its table, which has to be locked before use.
  auto table = list->myTableView.lock();
  ASSERT_TRUE(table);
  EXPECT_EQ(list->title(), "国家或地区");
  EXPECT_EQ(table->numberOfSections(), 26u);
  EXPECT_EQ(table->numberOfRowsInSection(0), 7u);
  // Section 2 is "B", after the common countries and "A", hence the 20 rows of the letter count.
  EXPECT_EQ(table->numberOfRowsInSection(2), 20u);
  EXPECT_EQ(table->sectionIndexTitles().front(), "");
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).size.height, 36);
  auto header = table->headerViewForSection(0);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->frame().size.height, 20);
  EXPECT_EQ(std::dynamic_pointer_cast<platform::ui::Label>(header->subviews()[1])->text(), "常用");

  table->scrollToSectionAtIndexTitleIndex(2);
  world.settle();
  // Compared with the header's top and not with the first row's, so the letter itself must be in
  // view after the jump.
  EXPECT_EQ(table->contentOffset().y, table->rectForHeaderInSection(2).minY()) << "B at the top";
  auto cell = table->cellForRowAtIndexPath({2, 3});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "Barbados");
}

TEST_F(ZRRVCountryListViewControllerTest, AChoiceReportsNameAndCodeThenCloses) {
  struct Case {
    IndexPath path;
    const char* choice;
  };
  // Paths are section and row: 23 is "W", since "X" has no section, and 8 is "H". The last case
  // shows that brackets inside a name survive into the report.
  for (const Case& c :
       {Case{{0, 0}, "中国 +86"}, Case{{23, 1}, "West Bank +970"}, Case{{8, 1}, "Holy See (Vatican City) +39"}}) {
    // A choice pops its list, so each round pushes a fresh one onto the same navigation.
    list = std::make_shared<List>();
    list->delegate = chosen;
    navigation->pushViewController(list, false);
    world.settle();
    // Read after the push, so one less is the stack as it was before this round.
    const size_t depth = navigation->viewControllers().size();
    ASSERT_TRUE(world.driver().selectRow(list->myTableView.lock(), c.path));
    world.advance(1);
    EXPECT_EQ(chosen->choices.back(), c.choice);
    EXPECT_EQ(navigation->viewControllers().size(), depth - 1) << "popped";
  }
}

TEST(ZRRVTelephoneRuleTest, TheDefaultRuleFormatsAndChecks) {
  const ZRRVTelephoneRule rule = ZRRVTelephoneRule::initWithDefaultRule();
  EXPECT_EQ(rule.plus_ic(), "+86");
  EXPECT_EQ(rule.num_ic(), "0086");
  struct Case {
    const char* typed;
    const char* national;
    std::optional<std::string> matched;
  };
  // A leading "+86", "0086" or single "0" is removed before the check, so four spellings give the
  // same number. Ten characters are refused, and so is "168..." despite its eleven. Full-width
  // digits and inner spaces are left as typed and do not match.
  for (const Case& c : std::vector<Case>{{"13800138000", "13800138000", "13800138000"},
                                         {"+8613800138000", "13800138000", "13800138000"},
                                         {"008613800138000", "13800138000", "13800138000"},
                                         {"013800138000", "13800138000", "13800138000"},
                                         {"1380013800", "1380013800", std::nullopt},
                                         {"16800138000", "16800138000", std::nullopt},
                                         {"１３８００１３８０００", "１３８００１３８０００", std::nullopt},
                                         {"138 0013 8000", "138 0013 8000", std::nullopt},
                                         {"1380013800a", "1380013800a", "1380013800a"},
                                         {"😀3800138000", "😀3800138000", std::nullopt},
                                         {"", "", std::nullopt}}) {
    EXPECT_EQ(rule.formatPhoneNum(c.typed), c.national) << c.typed;
    EXPECT_EQ(rule.matchAndReturn(c.typed), c.matched) << c.typed;
  }
  EXPECT_TRUE(rule.matchIC("+8613800138000"));
  EXPECT_TRUE(rule.matchIC("0086138"));
  EXPECT_FALSE(rule.matchIC("138"));
  // Blanks and line breaks disappear inside the text as well as at its ends.
  EXPECT_EQ(ZRRVTelephoneRule::removeSpaceAndNewline(" 138 0013\r\n8000 "), "13800138000");
  EXPECT_EQ(rule.matchAndReturn(std::string(40, '1')), std::nullopt);
}

TEST(ZRRVTelephoneRuleTest, OtherRulesAndTheMobilePatterns) {
  const ZRRVTelephoneRule any = ZRRVTelephoneRule::initWithDic({{"cn", "United Kingdom"}, {"ic", "44"}});
  // The "+44" is removed first, then the leading 0, and the code is put back in front:
  // "+4407700900123" becomes "7700900123" and then "+447700900123". The default rule above returns
  // the number without its code.
  EXPECT_EQ(any.matchAndReturn("+4407700900123"), "+447700900123") << "any length and start; the code before it";
  EXPECT_EQ(any.matchAndReturn("x"), "+44x");
  // An empty length list is not the same as a missing one: the rule above has no "len" and accepts
  // any length.
  const ZRRVTelephoneRule none = ZRRVTelephoneRule::initWithDic({{"ic", "1"}, {"len", base::json::array()}});
  EXPECT_EQ(none.matchAndReturn("2025550123"), std::nullopt) << "an empty length list refuses everything";
  // Without an "ic" there is nothing to put in front, so the number comes back bare.
  const ZRRVTelephoneRule noCode = ZRRVTelephoneRule::initWithDic({{"len", {"3"}}});
  EXPECT_EQ(noCode.matchAndReturn("123"), "123");

  struct Case {
    const char* number;
    bool mobile;
  };
  // Eleven ASCII digits with an accepted start are needed: 147 and 238 fail by their start, the
  // next two by having twelve and ten digits. The whole text must match, so a leading space fails
  // too, as do Arabic-Indic digits.
  for (const Case& c :
       {Case{"13812345678", true}, Case{"15012345678", true}, Case{"18812345678", true}, Case{"13412345678", true},
        Case{"14712345678", false}, Case{"23812345678", false}, Case{"138123456789", false}, Case{"1381234567", false},
        Case{" 13812345678", false}, Case{"١٣٨١٢٣٤٥٦٧٨", false}}) {
    EXPECT_EQ(ZRRVTelephoneRule::isMobileNumber(c.number), c.mobile) << c.number;
  }
}

}  // namespace
