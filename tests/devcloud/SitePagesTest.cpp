/*
 * Checks the pages SitePages adds to the development cloud: that their links lead somewhere, that
 * the help centre follows the request's language, and that the mall's markup, the style sheet and
 * the pictures have the expected form. The fixture installs the page service and then the pages
 * before each test, and requests go through one helper that can name a language. The link test
 * walks the site breadth first: addresses pulled out of each HTML answer join a queue unless they
 * were seen before.
 */
#include "devcloud/SitePages.h"

#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <set>
#include <string>

#include "CloudFixture.h"
#include "devcloud/WebPageService.h"

namespace tarlin::test {
namespace {

class SitePagesTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    devcloud::SitePages::install(cloud, *devcloud::WebPageService::install(cloud));
  }
  // An empty lang sends no header at all, so a test can ask what a page shows when the request
  // names no language.
  HttpAnswer get(const std::string& path, const std::string& lang = "") {
    std::vector<std::string> headers;
    if (!lang.empty()) headers.push_back("lang: " + lang);
    return send({"GET", url(path), headers, std::nullopt});
  }
};

// The addresses a page refers to: links, pictures and style sheets.
std::vector<std::string> referencesIn(const std::string& html) {
  std::vector<std::string> out;
  // Group 1 is the text between the double quotes, so an attribute written with single quotes
  // would go unnoticed. Static, so the pattern is compiled once.
  static const std::regex reference("(?:href|src)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), reference); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}

// Every page reached from the roads' first pages answers, and so does
// everything it refers to: no link of the development cloud leads nowhere.
TEST_F(SitePagesTest, EveryLinkOfEveryPageLeadsToAPageThatAnswers) {
  std::deque<std::string> pending = {devcloud::SitePages::kHelpCenterPath,
                                     "/web/discover/banner-101",
                                     "/web/discover/shop-501",
                                     "/web/discover/campaign-301",
                                     "/web/discover/service-201",
                                     "/web/shop/zentrix-band",
                                     "/res/doc/eula/cn.html",
                                     "/res/doc/eula/en.html",
                                     "/v1/agreement.json",
                                     "/web/mall/item-1"};
  // Starts with the first pages in it, so a link back to one of them does not queue it again.
  std::set<std::string> seen(pending.begin(), pending.end());
  std::set<std::string> commands;
  int pages = 0;
  while (!pending.empty()) {
    const std::string path = pending.front();
    pending.pop_front();
    const HttpAnswer answer = get(path);
    // Stops the walk at the first address that fails; the message names it.
    ASSERT_EQ(answer.status, 200) << path;
    const std::string type = answer.header("Content-Type").value_or("");
    // A prefix test, so a charset after the type is accepted. Pictures, style sheets and JSON have
    // to answer 200 but are not searched for links.
    if (type.rfind("text/html", 0) != 0) continue;
    ++pages;
    EXPECT_NE(answer.body.find("<title>"), std::string::npos) << path;
    EXPECT_NE(answer.body.find(devcloud::SitePages::kStyleSheetPath), std::string::npos) << path;
    // Taken by value because the query is cut off below.
    for (std::string reference : referencesIn(answer.body)) {
      if (reference.rfind("bracelet://", 0) == 0) {
        // Commands are gathered without their parameters: ".../share?a=1" counts as ".../share".
        // With no '?' find() gives npos and the whole address is kept.
        commands.insert(reference.substr(0, reference.find('?')));
        continue;
      }
      // A relative or absolute address fails here, since get() needs a path from the root.
      ASSERT_EQ(reference.rfind("/", 0), 0u) << path << " refers to " << reference;
      // A mall command's address loads without its query.
      reference = reference.substr(0, reference.find('?'));
      if (reference == "/web/mall/") continue;  // the command only, never loaded
      // insert() reports whether the address is new, so pages that link to each other are loaded
      // once and the walk ends.
      if (seen.insert(reference).second) pending.push_back(reference);
    }
  }
  EXPECT_GE(pages, 20);
  for (const char* page : {"/web/helpcenter/sync", "/web/discover/campaign-301/rules", "/web/mall/item-3",
                           "/web/mall/exchanged-2", "/res/doc/privacy/cn.html", "/web/discover/banner-102"}) {
    EXPECT_TRUE(seen.contains(page)) << page << " is reached by a link";
  }
  // Compared as a whole set: a command no page uses any more fails the test just as a new one
  // does.
  EXPECT_EQ(commands, (std::set<std::string>{
                          "bracelet://za.zev.iv.adivor/exit", "bracelet://za.zev.iv.adivor/run",
                          "bracelet://za.zev.iv.adivor/set_back_button", "bracelet://za.zev.iv.adivor/set_right_button",
                          "bracelet://za.zev.iv.adivor/set_title_content", "bracelet://za.zev.iv.adivor/share"}));
}

TEST_F(SitePagesTest, TheHelpCentreSpeaksThePagesLanguage) {
  EXPECT_NE(get(devcloud::SitePages::kHelpCenterPath, "zh_CN").body.find("<h2>数据同步</h2>"), std::string::npos);
  EXPECT_NE(get(devcloud::SitePages::kHelpCenterPath).body.find("<h2>数据同步</h2>"), std::string::npos)
      << "Chinese unless English is asked for";
  const HttpAnswer english = get("/web/helpcenter/sync", "en");
  EXPECT_NE(english.body.find("<h1>When syncing fails</h1>"), std::string::npos);
  EXPECT_NE(english.body.find("Back to the help centre"), std::string::npos);
}

TEST_F(SitePagesTest, TheMallsPagesCarryTheShareElementAndTheCommandWords) {
  // The entry page is built by a direct call, not fetched; its third argument, 128, has to appear
  // in the "total" element.
  const std::string entry = devcloud::SitePages::mallEntryPage("积分商城", "用积分兑换好礼", 128);
  EXPECT_NE(entry.find("id=\"total\">128</p>"), std::string::npos);
  EXPECT_NE(entry.find("href=\"/web/mall/item-2?dbnewopen\""), std::string::npos);
  const HttpAnswer item = get("/web/mall/item-1");
  // The share element packs address, picture, title and description into one attribute, parted by
  // '|', so the order counts.
  EXPECT_NE(
      item.body.find("<meta id=\"duiba-share-url\" content=\"/web/mall/item-1|/web/images/mall-item-1.png|运动腕带|"
                     "300 积分兑换\">"),
      std::string::npos);
  EXPECT_NE(item.body.find("?dbbackroot"), std::string::npos);
}

TEST_F(SitePagesTest, StyleSheetAndPicturesAreServedAsSuch) {
  const HttpAnswer css = get(devcloud::SitePages::kStyleSheetPath);
  EXPECT_EQ(css.header("Content-Type").value_or("").rfind("text/css", 0), 0u);
  const HttpAnswer png = get(devcloud::SitePages::imagePath("help-band"));
  EXPECT_EQ(png.header("Content-Type"), "image/png");
  // A PNG file starts with the byte 0x89 and then the letters, hence the offset of 1.
  EXPECT_EQ(png.body.substr(1, 3), "PNG");
  // The bare folder of the pictures, like that of the licence pages, is not an address that
  // answers.
  EXPECT_EQ(get("/web/images/").status, 404);
  EXPECT_EQ(get("/res/doc/eula/").status, 404);
}

}  // namespace
}  // namespace tarlin::test
