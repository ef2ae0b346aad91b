/*
 * Checks the JSON that statistics items, categories, packages and the root build together. Items
 * go into categories, categories into a package, and the root returns one object whose
 * "stat_value" holds the list of packages as JSON text. The tests either read that text back
 * through documentOf or ask a single part for its getSource(). Parts with nothing to say give no
 * source at all, which is why so many results are optional. Session items also read the network
 * status of Reachability while they are written out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Reachability.h"
#include "stats/RvASMJCategory.h"
#include "stats/RvASMJPackage.h"
#include "stats/RvASMJStatItem.h"
#include "support/TestSupport.h"

namespace {

using platform::Reachability;

// The document text of a root holding `packages`, parsed back; null when the
// root gives no "stat_value".
base::json documentOf(std::initializer_list<const RvASMJPackage*> packages) {
  RvASMJRoot root;
  for (const RvASMJPackage* package : packages) root.addPackage(package);
  // A root without a document turns into a JSON null here, so callers can compare the result with
  // nullptr.
  std::optional<base::json> source = root.getSource();
  if (!source) return nullptr;
  // A second key beside "stat_value" would go unnoticed by the at() below, so the size is checked
  // as well. This is an EXPECT because the ASSERT macros work only in functions that return void.
  EXPECT_EQ(source->size(), 1u);
  return base::json::parse(source->at("stat_value").get<std::string>());
}

class RvASMJDocumentTest : public tarlin::test::TempHome {};

TEST_F(RvASMJDocumentTest, BuildsEveryKindOfCategoryIntoOneDocument) {
  RvASMJPackage package;
  package.setTsWithStartEnd(1772409600, 1772409600 + 86399.9996);

  auto basic = std::make_shared<RvASMJBasicCategory>();
  basic->addItem(RvASMJCustomStatItem("new", "event", "1", nullptr));
  package.addCategory(basic);

  auto sessions = std::make_shared<RvASMJTimeCategory>();
  // Without parameters the item gets an "env" entry. The half second shows in the milliseconds:
  // 1772409600.5 becomes "1772409600500".
  sessions->addItem(RvASMJTimeStatItem(1772409600.5, 1772409660.25));
  RvASMJTimeStatItem withParams(1772409700, 1772409760);
  withParams.addParam({{"page", "home"}});
  // Parameters are merged over what the item holds. "run log" replaces the earlier "home", and
  // "end" replaces the item's own end time, so the document has "9" there and no "env".
  withParams.addParam({{"page", "run log"}, {"end", "9"}});
  sessions->addItem(withParams);
  package.addCategory(sessions);

  auto pages = std::make_shared<RvASMJPVCategory>();
  pages->addIndex("home");
  pages->addIndex("run log");
  // Positions count from zero here but from one in the document, so {0, 1} is written as "1,2".
  // The -1 below is dropped and leaves an empty text in its place.
  pages->addValue({0, 1});
  pages->addValue({-1});
  package.addCategory(pages);

  package.getCustomCategory("shop")->addItem(
      RvASMJCustomStatItem("buy", "count", "3", {{"item", "blue shoes"}, {"price", 12}}));
  package.getCustomCategory(std::nullopt)->addItem(RvASMJCustomStatItem("theme", "property", "dark mode", nullptr));

  // The end lies at 1772495999.9996 seconds and rounds up to 1772496000000 milliseconds. The
  // categories stand in the order in which they were added to the package, and the one asked for
  // without a name is called "user_defined".
  EXPECT_EQ(documentOf({&package}), base::json::parse(R"([{
              "startTS": "1772409600000", "endTS": "1772496000000",
              "content": [
                {"category": "rvstat_basic", "values": [{"key": "new", "type": "event", "value": "1"}]},
                {"category": "rvstat_session", "values": [
                  {"start": "1772409600500", "end": "1772409660250", "env": "WIFI"},
                  {"start": "1772409700000", "end": "9", "page": "run log"}]},
                {"category": "rvstat_pv", "index": "home,run log", "values": ["1,2", ""]},
                {"category": "shop", "values": [
                  {"key": "buy", "type": "count", "value": "3", "params": {"item": "blue shoes", "price": 12}}]},
                {"category": "user_defined", "values": [{"key": "theme", "type": "property", "value": "dark mode"}]}
              ]}])"));
}

TEST_F(RvASMJDocumentTest, TheDocumentTextIsCompactAndKeepsSpacesInNames) {
  RvASMJPackage package;
  auto pages = std::make_shared<RvASMJPVCategory>();
  pages->addIndex("run log");
  pages->addValue({0});
  package.addCategory(pages);
  RvASMJRoot root;
  root.addPackage(&package);
  // This compares text, not parsed JSON, so blanks and key order count. The keys come out sorted
  // by name, which puts "content" before "endTS" and "startTS". A package whose times were not set
  // writes "0" for both.
  EXPECT_EQ(root.getSource(),
            (base::json{{"stat_value", R"([{"content":[{"category":"rvstat_pv","index":"run log","values":["1"]}],)"
                                       R"("endTS":"0","startTS":"0"}])"}}));
}

TEST_F(RvASMJDocumentTest, EmptyPartsVanish) {
  EXPECT_EQ(documentOf({}), nullptr) << "no packages";
  // A null package is skipped, which leaves the root as empty as with no packages.
  EXPECT_EQ(documentOf({nullptr}), nullptr);
  RvASMJPackage bare;
  EXPECT_EQ(documentOf({&bare}), nullptr) << "a package without categories";

  // Categories that are all empty still give the package, with its times.
  RvASMJPackage hollow;
  hollow.addCategory(std::make_shared<RvASMJBasicCategory>());
  hollow.addCategory(std::make_shared<RvASMJPVCategory>());
  hollow.addCategory(nullptr);
  // An empty value or, as in the next line, an empty key is enough to keep an item out of the
  // document. The "shop" category is left with nothing and disappears.
  hollow.getCustomCategory("shop")->addItem(RvASMJCustomStatItem("buy", "event", "", nullptr));
  hollow.getCustomCategory("shop")->addItem(RvASMJCustomStatItem("", "event", "1", nullptr));
  auto sessions = std::make_shared<RvASMJTimeCategory>();
  // A session item needs both of its times. One missing its start and one missing its end leave
  // this category empty too.
  sessions->addItem(RvASMJTimeStatItem(std::nullopt, 5));
  sessions->addItem(RvASMJTimeStatItem(5, std::nullopt));
  hollow.addCategory(sessions);
  // The outer braces make a list of one package. The bare package drops out because it has no
  // categories, while the hollow one stays because it was given some, even though none of them has
  // content.
  EXPECT_EQ(documentOf({&bare, &hollow}),
            (base::json{{{"content", base::json::array()}, {"startTS", "0"}, {"endTS", "0"}}}));
}

TEST_F(RvASMJDocumentTest, TimesAreRoundedToWholeMilliseconds) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Rounding goes to the nearest millisecond, also below zero: -1.0006 seconds is -1000.6
  // milliseconds and gives "-1001", where cutting would give "-1000".
  const Case cases[] = {
      {1.0004, "1000"}, {1.0006, "1001"}, {0, "0"}, {1772409600.0015, "1772409600002"}, {-1.0006, "-1001"}};
  for (const Case& c : cases) {
    RvASMJTimeStatItem item(c.seconds, c.seconds);
    EXPECT_EQ(item.getSource()->at("start"), c.text) << c.seconds;
    // The package needs a category, even an empty one, or getSource() would be empty and there
    // would be no "endTS" to read.
    RvASMJPackage package;
    package.setTsWithStartEnd(c.seconds, c.seconds);
    package.addCategory(std::make_shared<RvASMJBasicCategory>());
    EXPECT_EQ(package.getSource()->at("endTS"), c.text) << c.seconds;
  }
}

TEST_F(RvASMJDocumentTest, CustomCategoriesAreOnePerNameInTheOrderOfTheirFirstItem) {
  RvASMJPackage package;
  // Asking for a category creates it when there is none of that name. No name, an empty name and
  // "user_defined" lead to the same category.
  auto unnamed = package.getCustomCategory(std::nullopt);
  EXPECT_EQ(unnamed->strCategory(), "user_defined");
  EXPECT_EQ(package.getCustomCategory(""), unnamed);
  EXPECT_EQ(package.getCustomCategory("user_defined"), unnamed);
  auto shop = package.getCustomCategory("shop");
  EXPECT_NE(shop, unnamed);
  EXPECT_EQ(package.getCustomCategory("shop"), shop);
  EXPECT_EQ(package.getCustomCategory("Shop")->strCategory(), "Shop") << "names compare with case";
  // The three are "user_defined", "shop" and "Shop". The repeated requests above added nothing.
  ASSERT_EQ(package.arrContent().size(), 3u);

  // A basic or session category never stands for a custom one of its name.
  RvASMJPackage other;
  other.addCategory(std::make_shared<RvASMJBasicCategory>());
  // The basic category is written under this same name, yet the lookup passes over it and appends
  // a custom category as the second entry.
  auto custom = other.getCustomCategory("rvstat_basic");
  EXPECT_EQ(other.arrContent().size(), 2u);
  EXPECT_EQ(other.arrContent()[1], custom);
}

TEST_F(RvASMJDocumentTest, PackagesReadTheirCategoriesLateAndTheRootReadsPackagesAtOnce) {
  RvASMJPackage package;
  auto shop = package.getCustomCategory("shop");
  shop->addItem(RvASMJCustomStatItem("a", "event", "1", nullptr));
  RvASMJRoot root;
  // The root takes its copy of the package at this point. The item added next reaches the package
  // through the shared category, but not the copy.
  root.addPackage(&package);
  shop->addItem(RvASMJCustomStatItem("b", "event", "1", nullptr));
  EXPECT_EQ(package.getSource()->at("content")[0]["values"].size(), 2u) << "the package sees the later item";
  ASSERT_EQ(root.arrLists().size(), 1u);
  EXPECT_EQ(root.arrLists()[0]["content"][0]["values"].size(), 1u) << "the root kept what the package held";
}

TEST_F(RvASMJDocumentTest, EventItemsCarryParamsOnlyWhenThereAreSome) {
  struct Case {
    base::json param;
    bool hasParams;
  };
  // Params must be an object with at least one entry. Null, an empty object and a list are left
  // out without spoiling the item, which still has a source.
  const Case cases[] = {
      {nullptr, false}, {base::json::object(), false}, {base::json::array({1}), false}, {{{"k", "v"}}, true}};
  for (const Case& c : cases) {
    std::optional<base::json> source = RvASMJCustomStatItem("k", "event", "1", c.param).getSource();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->contains("params"), c.hasParams) << c.param.dump();
  }
  // The type is written as given and is not checked against a set of known kinds.
  EXPECT_EQ(RvASMJCustomStatItem("k", "whatever", "1", nullptr).getSource()->at("type"), "whatever");
}

TEST_F(RvASMJDocumentTest, SessionItemsTellTheNetworkOnlyWithoutParameters) {
  Reachability::sharedManager().setStatus(Reachability::kStatusNotReachable);
  RvASMJTimeStatItem plain(1, 2);
  EXPECT_EQ(plain.getSource(), (base::json{{"start", "1000"}, {"end", "2000"}, {"env", "NULL"}}));
  // The same item is asked again after the status changes, so a status remembered when the item
  // was made would fail here.
  Reachability::sharedManager().setStatus(Reachability::kStatusReachableViaWiFi);
  EXPECT_EQ(plain.getSource()->at("env"), "WIFI") << "the network when the document is built";

  RvASMJTimeStatItem item(1, 2);
  EXPECT_EQ(item.dicParam(), nullptr);
  item.addParam(base::json::object());
  EXPECT_EQ(item.getSource()->at("env"), "WIFI") << "empty parameters are none";
  // A parameter may replace the item's own "start", so the computed "1000" gives way to "0". The
  // next call then replaces "a" and leaves "start" alone.
  item.addParam({{"start", "0"}, {"a", 1}});
  item.addParam({{"a", 2}});
  EXPECT_EQ(item.getSource(), (base::json{{"start", "0"}, {"end", "2000"}, {"a", 2}}));
}

TEST_F(RvASMJDocumentTest, PageViewListsAreOneBasedPositionsInTheIndex) {
  struct Case {
    std::vector<std::string> index;
    std::vector<std::vector<int64_t>> values;
    std::optional<base::json> source;
  };
  // An empty page name takes no place in the index, so in the second case "b" is page 2. An empty
  // list of positions adds no value, unlike {-1}, which adds an empty text. Without a page or
  // without a value there is no category at all.
  const Case cases[] = {
      {{"a", "b"},
       {{0, 1}, {1}, {-1}},
       base::json{{"category", "rvstat_pv"}, {"index", "a,b"}, {"values", {"1,2", "2", ""}}}},
      {{"a", "", "b"}, {{-1, 1}}, base::json{{"category", "rvstat_pv"}, {"index", "a,b"}, {"values", {"2"}}}},
      {{"a"}, {{}, {0}}, base::json{{"category", "rvstat_pv"}, {"index", "a"}, {"values", {"1"}}}},
      {{}, {{0}}, std::nullopt},
      {{"a"}, {}, std::nullopt},
      {{"a"}, {{}}, std::nullopt},
  };
  for (const Case& c : cases) {
    RvASMJPVCategory pages;
    for (const auto& page : c.index) pages.addIndex(page);
    for (const auto& positions : c.values) pages.addValue(positions);
    EXPECT_EQ(pages.getSource(), c.source) << testing::PrintToString(c.index) << testing::PrintToString(c.values);
  }
}

}  // namespace
